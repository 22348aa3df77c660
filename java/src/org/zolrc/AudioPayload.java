package org.zolrc;

/**
 * One lyrics payload of an audio file's tags: where it was found, its language and description,
 * its text (a SYLT frame's as the LRC the engine writes of it), and whether it is synced.
 */
public final class AudioPayload {
  /** Kinds, as the native library numbers them. */
  public static final int SYLT = 1, USLT = 2, VORBIS = 3, MP4 = 4, OTHER = 5;

  private final int kind;
  private final String key, lang, desc, text;
  private final boolean synced;
  final byte[] textBytes, sylt; // for the parse: the text's UTF-8, or a SYLT frame's body

  AudioPayload(int kind, String key, String lang, String desc, byte[] text, boolean synced, byte[] sylt) {
    this.kind = kind;
    this.key = key;
    this.lang = lang;
    this.desc = desc;
    this.textBytes = text;
    this.text = new String(text, java.nio.charset.StandardCharsets.UTF_8);
    this.synced = synced;
    this.sylt = sylt;
  }

  /** {@link #SYLT}, {@link #USLT}, {@link #VORBIS}, {@link #MP4} or {@link #OTHER}. */
  public int kind() {
    return kind;
  }

  /** The frame id ("SYLT", "USLT"; "SLT", "ULT" in ID3v2.2), comment name or item key. */
  public String key() {
    return key;
  }

  /** The language (ID3: three letters), "" when none. */
  public String lang() {
    return lang;
  }

  /** The description, "" when none. */
  public String desc() {
    return desc;
  }

  public String text() {
    return text;
  }

  /** A SYLT frame, or a text with time tags. */
  public boolean synced() {
    return synced;
  }

  @Override
  public String toString() {
    return key + (lang.isEmpty() ? "" : " " + lang) + (synced ? " synced" : "");
  }
}

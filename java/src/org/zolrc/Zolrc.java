package org.zolrc;

import com.sun.jna.IntegerType;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Pointer;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * Java binding of the zolrc lyrics engine (libzolrc_engine) through JNA.
 *
 * <p>The native library keeps one process-wide result and must be called one
 * call at a time; every method here holds one lock for the whole exchange and
 * copies the result out, so the binding is safe from any thread.
 */
public final class Zolrc {
  private Zolrc() {}

  /** size_t, whatever its width on this platform. */
  public static final class SizeT extends IntegerType {
    private static final long serialVersionUID = 1L;

    public SizeT() {
      this(0);
    }

    public SizeT(long value) {
      super(Native.SIZE_T_SIZE, value, true);
    }
  }

  interface Engine extends Library {
    int zolrc_parse(byte[] text, SizeT len);

    int zolrc_parse_file(byte[] path);

    int zolrc_detect(byte[] text, SizeT len);

    Pointer zolrc_guess_encoding(byte[] text, SizeT len);

    int zolrc_parse_as(byte[] text, SizeT len, byte[] encoding);

    int zolrc_parse_file_as(byte[] path, byte[] encoding);

    int zolrc_parse_as_ex(byte[] text, SizeT len, byte[] encoding, int flags);

    int zolrc_parse_file_ex(byte[] path, byte[] encoding, int flags);

    void zolrc_clear();

    int zolrc_line_count();

    int zolrc_line_start_ms(int index);

    int zolrc_line_end_ms(int index);

    Pointer zolrc_line_text(int index);

    int zolrc_line_word_count(int line);

    int zolrc_line_word_start_ms(int line, int word);

    int zolrc_line_word_end_ms(int line, int word);

    Pointer zolrc_line_word_text(int line, int word);

    Pointer zolrc_line_plain_text(int line);

    Pointer zolrc_meta(byte[] key);

    int zolrc_offset_ms();

    Pointer zolrc_last_error();

    int zolrc_warning_count();

    Pointer zolrc_warning(int index);

    int zolrc_other_tag_count();

    Pointer zolrc_other_tag(int index);

    Pointer zolrc_result_lrc(int flags);

    int zolrc_tag_parse_title(byte[] title);

    int zolrc_tag_artist_count();

    Pointer zolrc_tag_artist(int index);

    Pointer zolrc_tag_clean_title(byte[] title);
  }

  /**
   * A flag of {@link #parse(byte[], String, int)}: the lenient reading of [1:02:03.45],
   * [00:05:64], [offset: 500] and [Chorus] inside a line, each reported with a "lenient:"
   * warning.
   */
  public static final int LENIENT = 1;

  private static final Engine ENGINE = Native.load("zolrc_engine", Engine.class);
  private static final Object LOCK = new Object();
  private static final String[] KEYS = {"ti", "ar", "al", "by"};

  /** Parses LRC bytes (UTF-8; a byte-order mark is skipped). A null text gives status ERR_NULL. */
  public static Lyrics parse(byte[] text) {
    synchronized (LOCK) {
      int status = ENGINE.zolrc_parse(text, new SizeT(text == null ? 0 : text.length));
      return collect(status);
    }
  }

  /** Reads and parses a file (UTF-8, or UTF-16 with a byte-order mark). */
  public static Lyrics parseFile(String path) {
    synchronized (LOCK) {
      // A file that cannot be read leaves the previous result in place: start empty.
      ENGINE.zolrc_clear();
      int status = ENGINE.zolrc_parse_file(cString(path));
      return collect(status);
    }
  }

  /**
   * Parses LRC bytes converted from {@code encoding}: null or "" as {@link #parse(byte[])};
   * a name iconv knows ("GB18030", "Shift_JIS", ...); or "auto" (or "auto:NAME,NAME") to
   * guess, leaving UTF-8 as it is.
   */
  public static Lyrics parse(byte[] text, String encoding) {
    synchronized (LOCK) {
      // A failed conversion leaves the previous result in place: start empty.
      ENGINE.zolrc_clear();
      int status = ENGINE.zolrc_parse_as(text, new SizeT(text == null ? 0 : text.length), cString(encoding));
      return collect(status);
    }
  }

  /** {@link #parse(byte[], String)} with flags ({@link #LENIENT}); 0 is that call. */
  public static Lyrics parse(byte[] text, String encoding, int flags) {
    synchronized (LOCK) {
      ENGINE.zolrc_clear();
      int status = ENGINE.zolrc_parse_as_ex(text, new SizeT(text == null ? 0 : text.length), cString(encoding), flags);
      return collect(status);
    }
  }

  /** {@link #parseFile(String, String)} with flags ({@link #LENIENT}); 0 is that call. */
  public static Lyrics parseFile(String path, String encoding, int flags) {
    synchronized (LOCK) {
      ENGINE.zolrc_clear();
      int status = ENGINE.zolrc_parse_file_ex(cString(path), cString(encoding), flags);
      return collect(status);
    }
  }

  /** Reads and parses a file, its bytes treated as {@link #parse(byte[], String)} treats them. */
  public static Lyrics parseFile(String path, String encoding) {
    synchronized (LOCK) {
      ENGINE.zolrc_clear();
      int status = ENGINE.zolrc_parse_file_as(cString(path), cString(encoding));
      return collect(status);
    }
  }

  /**
   * The encoding the bytes are most likely in ("UTF-8", "UTF-16LE", "GB18030", "BIG5",
   * "SHIFT_JIS", "EUC-KR", "WINDOWS-1252", ...), a name {@link java.nio.charset.Charset}
   * knows; null when nothing fits.
   */
  public static String guessEncoding(byte[] text) {
    // Like detect, guessing keeps no state and needs no lock.
    return text == null ? null : string(ENGINE.zolrc_guess_encoding(text, new SizeT(text.length)));
  }

  /** Whether the start of the bytes looks like LRC (a time tag or a ti/ar/al/by/offset tag). */
  public static boolean detect(byte[] text) {
    // The one native call that needs no lock.
    return text != null && ENGINE.zolrc_detect(text, new SizeT(text.length)) == 1;
  }

  /** The title without track number, brackets, featuring part or web address; null for null. */
  public static String cleanTitle(String title) {
    if (title == null) return null;
    synchronized (LOCK) {
      return string(ENGINE.zolrc_tag_clean_title(cString(title)));
    }
  }

  /** The artist names after the title's featuring or joining separator. */
  public static List<String> artists(String title) {
    List<String> names = new ArrayList<>();
    if (title == null) return names;
    synchronized (LOCK) {
      int status = ENGINE.zolrc_tag_parse_title(cString(title));
      if (status == Lyrics.ERR_NOMEM) throw new OutOfMemoryError("zolrc: out of memory");
      for (int i = 0; i < ENGINE.zolrc_tag_artist_count(); i++) names.add(string(ENGINE.zolrc_tag_artist(i)));
    }
    return names;
  }

  private static Lyrics collect(int status) {
    List<Line> lines = new ArrayList<>();
    for (int i = 0; i < ENGINE.zolrc_line_count(); i++) {
      List<Word> words = new ArrayList<>();
      for (int w = 0; w < ENGINE.zolrc_line_word_count(i); w++) {
        words.add(new Word(ENGINE.zolrc_line_word_start_ms(i, w), ENGINE.zolrc_line_word_end_ms(i, w),
            string(ENGINE.zolrc_line_word_text(i, w))));
      }
      lines.add(new Line(ENGINE.zolrc_line_start_ms(i), ENGINE.zolrc_line_end_ms(i), string(ENGINE.zolrc_line_text(i)),
          string(ENGINE.zolrc_line_plain_text(i)), words));
    }
    Map<String, String> metadata = new LinkedHashMap<>();
    for (String key : KEYS) {
      Pointer value = ENGINE.zolrc_meta(cString(key));
      if (value != null) metadata.put(key, string(value));
    }
    List<String> warnings = new ArrayList<>();
    for (int i = 0; i < ENGINE.zolrc_warning_count(); i++) warnings.add(string(ENGINE.zolrc_warning(i)));
    List<String> otherTags = new ArrayList<>();
    for (int i = 0; i < ENGINE.zolrc_other_tag_count(); i++) otherTags.add(string(ENGINE.zolrc_other_tag(i)));
    return new Lyrics(status, string(ENGINE.zolrc_last_error()), lines, metadata, ENGINE.zolrc_offset_ms(), warnings,
        otherTags, string(ENGINE.zolrc_result_lrc(0)));
  }

  private static byte[] cString(String s) {
    if (s == null) return null;
    byte[] utf8 = s.getBytes(StandardCharsets.UTF_8);
    byte[] out = new byte[utf8.length + 1];
    System.arraycopy(utf8, 0, out, 0, utf8.length);
    return out;
  }

  // Text is UTF-8 by convention but not checked by the engine: bad bytes become U+FFFD.
  private static String string(Pointer p) {
    if (p == null) return null;
    long n = 0;
    while (p.getByte(n) != 0) n++;
    return new String(p.getByteArray(0, (int) n), StandardCharsets.UTF_8);
  }
}

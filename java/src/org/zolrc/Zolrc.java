package org.zolrc;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;

/**
 * Java binding of the zolrc lyrics engine through JNI (libzolrc_jni, which holds the engine).
 *
 * <p>Each parse is one native call that hands back the whole result as plain objects, which
 * stay valid whatever the library does next. The native library keeps one process-wide result
 * and must be called one call at a time: every method here holds one lock for the call, except
 * {@link #detect} and {@link #guessEncoding}, which touch no state, so the binding is safe from
 * any thread.
 */
public final class Zolrc {
  private Zolrc() {}

  /**
   * A flag of {@link #parse(byte[], String, int)}: the lenient reading of [1:02:03.45],
   * [00:05:64], [offset: 500] and [Chorus] inside a line, each reported with a "lenient:"
   * warning.
   */
  public static final int LENIENT = 1;

  /**
   * A flag of {@link #parse(byte[], String, int)}: the roles reading, voices ("v1: "), background
   * lines ([bg:...], or a line in brackets at the time of the one before it) and translations (a
   * line at the time of the one before it, or after [tr:LANG]), as {@link Line#role}, {@link
   * Line#parent}, {@link Line#voice}, {@link Line#lang} and {@link Lyrics#voices}.
   */
  public static final int ROLES = 2;

  /**
   * The formats for the flags of {@link #parse(byte[], String, int)} and {@link
   * #parseFile(String, String, int)}, in the field {@link #FORMAT_MASK}: LRC (0, the default);
   * TTML, Apple's syllable-timed lyrics with its voices, background vocals, translations and
   * transliterations; SubRip subtitles (SRT), each cue a line with its own end; or AUTO, by
   * {@link #detectFormat}. TTML and SRT results carry their roles whatever {@link #ROLES} says.
   * The word-timed dialects come after them ({@link #FORMAT_YRC} ... {@link #FORMAT_ESLRC});
   * values 9 to 14 are reserved and read as LRC.
   */
  public static final int FORMAT_LRC = 0, FORMAT_TTML = 1 << 8, FORMAT_SRT = 2 << 8, FORMAT_AUTO = 15 << 8,
      FORMAT_MASK = 15 << 8;

  /**
   * The word-timed dialects, for the same flags and for {@link Lyrics#toFormat(int)}: NetEase's
   * YRC, QQ Music's QRC (as it is once decrypted, also inside its QrcInfos container), Kugou's
   * KRC (decrypted; an encrypted file is ERR_INVALID), Lyricify Syllable (LYS) and Lyricify Lines
   * (LYL), and ESLyric's bracket form (ESLRC, LRC time tags between the words). Each is read into
   * the same lines, words and metadata as LRC; with {@link #ROLES}, the roles the format carries
   * (LYS's background lines and sides as voices v1 and v2, KRC's translations and romanizations
   * in its [language:] tag) and background lines in brackets where it has no field for them.
   * The header's "Word-timed dialects" gives every rule.
   */
  public static final int FORMAT_YRC = 3 << 8, FORMAT_QRC = 4 << 8, FORMAT_KRC = 5 << 8, FORMAT_LYS = 6 << 8,
      FORMAT_LYL = 7 << 8, FORMAT_ESLRC = 8 << 8;

  static {
    System.loadLibrary("zolrc_jni");
  }

  private static final Object LOCK = new Object();

  private static native Lyrics nativeParse(byte[] text, byte[] encoding, int flags);

  private static native Lyrics nativeParseFile(byte[] path, byte[] encoding, int flags);

  private static native Lyrics nativeParseSylt(byte[] body, int frameUs, int flags);

  private static native boolean nativeDetect(byte[] text);

  private static native int nativeDetectFormat(byte[] text);

  /**
   * For {@link Lyrics#toTtml(int)}: every translation and romanization inline, as an x-translation
   * or x-roman span in its line, none in the head, for the readers that know only that form
   * (zolrc_result_ttml's ZOLRC_TTML_INLINE). Reading either form back gives the same result.
   */
  public static final int TTML_INLINE = 1;

  private static native String nativeWrite(int kind, byte[] input, byte[] encoding, int flags, int frameUs, int format,
      int writeFlags);

  /** A result in the format `format` (a FORMAT_* value), from its parse made again, written with writeFlags. */
  static String write(Lyrics.Origin o, int format, int writeFlags) {
    synchronized (LOCK) {
      return nativeWrite(o.kind, o.input, o.encoding, o.flags, o.frameUs, format, writeFlags);
    }
  }

  /**
   * The format the bytes are in, as zolrc_detect_format tells it from their start: {@link
   * #FORMAT_TTML}, {@link #FORMAT_SRT}, one of the dialects ({@link #FORMAT_YRC} ... {@link
   * #FORMAT_ESLRC}), {@link #FORMAT_LRC} when they look like LRC, else -1 (also for null).
   */
  public static int detectFormat(byte[] text) {
    return nativeDetectFormat(text);
  }

  private static native int nativeDetectFormatNamed(byte[] text, byte[] fileName);

  /**
   * {@link #detectFormat(byte[])}, with the name of the file the bytes come from to turn to where
   * their content does not tell, as zolrc_detect_format_named does: a name that stands for a
   * word-timed dialect (".eslrc", ".krc", ...) decides when the content gives LRC or nothing (an
   * ESLRC file of mostly line-timed lines looks like LRC); TTML and SRT always carry their marks,
   * and a name never makes bytes LRC. A null name is {@link #detectFormat(byte[])}. Touches no
   * state.
   */
  public static int detectFormat(byte[] text, String fileName) {
    if (fileName == null) return nativeDetectFormat(text);
    return nativeDetectFormatNamed(text, fileName.getBytes(java.nio.charset.StandardCharsets.UTF_8));
  }

  private static native String nativeGuessEncoding(byte[] text);

  private static native String nativeCleanTitle(byte[] title);

  private static native String[] nativeArtists(byte[] title);

  static native long nativeTimeParse(byte[][] songs, int rounds);

  private static final int READ_FLAGS = LENIENT | ROLES | FORMAT_AUTO;

  /**
   * Reads lyrics as the zolrc program does by default, so that a file gives one result in the
   * program and here: UTF-8 and UTF-16 with a byte-order mark as they are, any other bytes from
   * the encoding guessed for them, the lenient reading and the roles reading, and TTML, SRT and
   * the dialects told by their content. The bytes of an audio file (told by its format's mark: "ID3", "fLaC",
   * "OggS", "ftyp", RIFF WAVE, an MPEG frame, ...) are read through its tags, as {@link
   * #parseAudio} reads a file. {@link #parse(byte[])} is the exact reading.
   */
  public static Lyrics read(byte[] text) {
    if (text != null && isAudio(text, text.length)) return readSong(null, text);
    return parse(text, "auto", READ_FLAGS);
  }

  /**
   * {@link #read(byte[])} of a file's bytes. A song (a file whose bytes have an audio format's
   * mark, or whose name ends in .mp3, .flac, .ogg, .opus, .m4a, .wav and the like) is read
   * through its tags by {@link #parseAudio} with the same flags: its best synced lyrics, or
   * ERR_EMPTY with "no synced lyrics", ERR_INVALID with "not an audio file TagLib reads" for a
   * file named as a song that is none. Where the tag reader's library is not installed, a song
   * gives ERR_INVALID with a reason that says so, and no attempt to read it as text.
   */
  public static Lyrics read(String path) {
    if (path != null && isSong(path)) return readSong(path, null);
    return parseFile(path, "auto", READ_FLAGS);
  }

  private static Lyrics readSong(String path, byte[] bytes) {
    AudioRead r;
    try {
      r = path != null ? readAudio(path) : readAudioBytes(bytes);
    } catch (UnsatisfiedLinkError e) {
      return Lyrics.failure(Lyrics.ERR_INVALID, (path != null ? path + ": " : "")
          + "an audio file, whose lyrics Zolrc.parseAudio reads from its tags; " + e.getMessage());
    }
    return parseBest(r, READ_FLAGS);
  }

  /**
   * Whether the first bytes are an audio file's, by the marks the zolrc program tells songs by:
   * ID3v2, FLAC, Ogg, MP4 (ftyp), RIFF WAVE, AIFF, APE, WavPack, ASF, or an MPEG frame with no tag
   * before it (FF FE and FF FF are UTF-16's byte-order mark, and no frame).
   */
  static boolean isAudio(byte[] b, int n) {
    return starts(b, n, 0, "ID3") || starts(b, n, 0, "fLaC") || starts(b, n, 0, "OggS") || starts(b, n, 4, "ftyp")
        || (starts(b, n, 0, "RIFF") && starts(b, n, 8, "WAVE"))
        || (starts(b, n, 0, "FORM") && (starts(b, n, 8, "AIFF") || starts(b, n, 8, "AIFC")))
        || starts(b, n, 0, "MAC ") || starts(b, n, 0, "wvpk")
        || (n >= 4 && b[0] == 0x30 && b[1] == 0x26 && (b[2] & 0xFF) == 0xB2 && b[3] == 0x75)
        || (n >= 2 && (b[0] & 0xFF) == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0xFF) < 0xFE);
  }

  private static boolean starts(byte[] b, int n, int at, String mark) {
    if (n < at + mark.length()) return false;
    for (int i = 0; i < mark.length(); i++) {
      if (b[at + i] != (byte) mark.charAt(i)) return false;
    }
    return true;
  }

  private static final String[] AUDIO_NAMES = {".mp3", ".flac", ".ogg", ".oga", ".opus", ".m4a", ".mp4", ".aac",
    ".wav", ".aif", ".aiff", ".ape", ".wv", ".wma"};

  /** Whether a file is a song by its name's ending (any case) or by the mark of its first bytes. */
  static boolean isSong(String path) {
    String name = path.toLowerCase(java.util.Locale.ROOT);
    for (String ending : AUDIO_NAMES) {
      if (name.endsWith(ending)) return true;
    }
    byte[] head = new byte[12];
    int n = 0;
    try (java.io.InputStream in = java.nio.file.Files.newInputStream(java.nio.file.Paths.get(path))) {
      for (int got; n < head.length && (got = in.read(head, n, head.length - n)) > 0;) n += got;
    } catch (IOException | RuntimeException e) {
      return false; // the engine's own reading says what is wrong with the file
    }
    return isAudio(head, n);
  }

  /** Parses LRC bytes (UTF-8; a byte-order mark is skipped). A null text gives status ERR_NULL. */
  public static Lyrics parse(byte[] text) {
    return parse(text, null, 0);
  }

  /**
   * Parses LRC bytes converted from {@code encoding}: null or "" as {@link #parse(byte[])};
   * a name iconv knows ("GB18030", "Shift_JIS", ...); or "auto" (or "auto:NAME,NAME") to
   * guess, leaving UTF-8 as it is.
   */
  public static Lyrics parse(byte[] text, String encoding) {
    return parse(text, encoding, 0);
  }

  /** {@link #parse(byte[], String)} with flags ({@link #LENIENT}, {@link #ROLES}); 0 is that call. */
  public static Lyrics parse(byte[] text, String encoding, int flags) {
    byte[] name = bytes(encoding);
    Lyrics l;
    synchronized (LOCK) {
      l = nativeParse(text, name, flags);
    }
    // Kept for toTtml and toSrt, which parse again: a copy, so that the caller may reuse the array.
    if (l != null) l.origin = new Lyrics.Origin(0, text == null ? null : text.clone(), name, flags, 0);
    return l;
  }

  /** Reads and parses a file (UTF-8, or UTF-16 with a byte-order mark). */
  public static Lyrics parseFile(String path) {
    return parseFile(path, null, 0);
  }

  /** Reads and parses a file, its bytes treated as {@link #parse(byte[], String)} treats them. */
  public static Lyrics parseFile(String path, String encoding) {
    return parseFile(path, encoding, 0);
  }

  /** {@link #parseFile(String, String)} with flags ({@link #LENIENT}, {@link #ROLES}); 0 is that call. */
  public static Lyrics parseFile(String path, String encoding, int flags) {
    byte[] p = bytes(path), name = bytes(encoding);
    Lyrics l;
    synchronized (LOCK) {
      l = nativeParseFile(p, name, flags);
    }
    if (l != null) l.origin = new Lyrics.Origin(1, p, name, flags, 0);
    return l;
  }

  /**
   * Parses the body of an ID3v2 SYLT frame (synchronised lyrics; ID3v2.2's SLT has the same
   * layout), for a host that reads the tags itself, as the engine's zolrc_parse_sylt does: each
   * element a word, a line feed at an element's start a new line. {@code frameUs} is the
   * duration of one MPEG frame in microseconds, for a frame timed in frames (1152 or 576
   * samples over the sample rate); flags: {@link #ROLES} reads a voice prefix. A null body gives
   * status ERR_NULL.
   */
  public static Lyrics parseSylt(byte[] body, int frameUs, int flags) {
    Lyrics l;
    synchronized (LOCK) {
      l = nativeParseSylt(body, frameUs, flags);
    }
    if (l != null) l.origin = new Lyrics.Origin(2, body == null ? null : body.clone(), null, flags, frameUs);
    return l;
  }

  /**
   * The lyrics payloads in an audio file's tags (MP3, FLAC, Ogg, Opus, M4A, WAV, ...), as the
   * tag reader zolrc_audio_open finds them; empty when it has none. A file that cannot be read
   * throws an {@link IOException} with the tag reader's reason ("cannot open PATH", "not a
   * regular file: PATH", "not an audio file TagLib reads" for one that is no audio file or is
   * cut short before its stream); a null path a {@link NullPointerException}. Needs the tag
   * reader's native library (libzolrc_audio_jni, on TagLib), loaded on first use: an {@link
   * UnsatisfiedLinkError} where it is not installed (an Android host reads its tags itself and
   * calls {@link #parseSylt} or {@link #parse}).
   */
  public static List<AudioPayload> audioPayloads(String path) throws IOException {
    AudioRead r = readAudio(Objects.requireNonNull(path, "path"));
    if (r.status == Lyrics.ERR_NOMEM) throw new OutOfMemoryError("zolrc: " + r.error);
    if (r.status != Lyrics.OK) throw new IOException(r.error);
    return r.payloads;
  }

  /**
   * The best lyrics of an audio file's tags parsed: synced before unsynced, word-timed before
   * line-timed, then the order of the file; a SYLT frame as {@link #parseSylt} reads it, text as
   * {@link #parse(byte[], String, int)} does, with {@code flags}. Status ERR_EMPTY with "no synced
   * lyrics" when it has only unsynced ones (show {@link AudioPayload#text} then), "no lyrics"
   * when none; ERR_IO or ERR_INVALID when the file cannot be read or is no audio file. The same
   * native library as {@link #audioPayloads}.
   */
  public static Lyrics parseAudio(String path, int flags) {
    return parseBest(readAudio(path), flags);
  }

  private static Lyrics parseBest(AudioRead r, int flags) {
    if (r.status != Lyrics.OK) return Lyrics.failure(r.status, r.error);
    if (r.best < 0) return Lyrics.failure(Lyrics.ERR_EMPTY, r.payloads.isEmpty() ? "no lyrics" : "no synced lyrics");
    AudioPayload p = r.payloads.get(r.best);
    return p.sylt != null ? parseSylt(p.sylt, r.frameUs, flags) : parse(p.textBytes, null, flags);
  }

  private static final class AudioRead {
    int status, frameUs, best;
    String error;
    List<AudioPayload> payloads;
  }

  private static AudioRead readAudio(String path) {
    if (path == null) {
      AudioRead r = new AudioRead();
      r.status = Lyrics.ERR_NULL;
      r.error = "null path";
      r.payloads = List.of();
      return r;
    }
    AudioNative.require();
    Object[] got;
    synchronized (LOCK) {
      got = AudioNative.open(bytes(path));
    }
    return audioRead(got);
  }

  private static AudioRead readAudioBytes(byte[] data) {
    AudioNative.require();
    Object[] got;
    synchronized (LOCK) {
      got = AudioNative.openBytes(data);
    }
    return audioRead(got);
  }

  private static AudioRead audioRead(Object[] got) {
    AudioRead r = new AudioRead();
    int[] v = (int[]) got[0];
    byte[][] s = (byte[][]) got[1], sylt = (byte[][]) got[2];
    r.status = v[0];
    r.frameUs = v[3];
    r.best = v[4];
    r.error = new String(s[0], StandardCharsets.UTF_8);
    AudioPayload[] ps = new AudioPayload[v[1]];
    for (int k = 0; k < ps.length; k++) {
      ps[k] = new AudioPayload(v[5 + 2 * k], new String(s[1 + 4 * k], StandardCharsets.UTF_8),
          new String(s[2 + 4 * k], StandardCharsets.UTF_8), new String(s[3 + 4 * k], StandardCharsets.UTF_8),
          s[4 + 4 * k], v[6 + 2 * k] != 0, sylt[k]);
    }
    r.payloads = List.of(ps);
    return r;
  }

  /** Whether the start of the bytes looks like LRC (a time tag or a ti/ar/al/by/offset tag). */
  public static boolean detect(byte[] text) {
    return text != null && nativeDetect(text);
  }

  /**
   * The encoding the bytes are most likely in ("UTF-8", "UTF-16LE", "GB18030", "BIG5",
   * "SHIFT_JIS", "EUC-KR", "WINDOWS-1252", ...), a name {@link java.nio.charset.Charset}
   * knows; null when nothing fits.
   */
  public static String guessEncoding(byte[] text) {
    return text == null ? null : nativeGuessEncoding(text);
  }

  /** The title without track number, brackets, featuring part or web address; null for null. */
  public static String cleanTitle(String title) {
    if (title == null) return null;
    byte[] t = bytes(title);
    synchronized (LOCK) {
      return nativeCleanTitle(t);
    }
  }

  /** The artist names after the title's featuring or joining separator. */
  public static List<String> artists(String title) {
    if (title == null) return List.of();
    byte[] t = bytes(title);
    synchronized (LOCK) {
      return Arrays.asList(nativeArtists(t));
    }
  }

  /** Flags of {@link #embed}: only the unsynced form (USLT, UNSYNCEDLYRICS, or the plain text as ©lyr). */
  public static final int EMBED_PLAIN = 1;

  /** A flag of {@link #embed}: the lyrics the file has are replaced; without it a file with lyrics is left alone. */
  public static final int EMBED_REPLACE = 2;

  /** A flag of {@link #embed}: every step but the last; the file is not changed. */
  public static final int EMBED_DRY_RUN = 4;

  /**
   * Writes lyrics into an audio file as zolrc_audio_embed does: {@code lyrics} in any format the
   * engine reads, parsed first; MP3, WAV and AIFF get a SYLT and a USLT frame (in {@code lang},
   * three letters such as "eng", or null for none), FLAC, Ogg Vorbis and Opus the comments LYRICS
   * (LRC) and UNSYNCEDLYRICS, MP4 ©lyr (LRC). Never in place: a copy beside the song is written,
   * read back and checked, then renamed over it; any failure leaves the song as it was. {@link
   * Embedded#status} is {@link Embedded#HAS_LYRICS} for a file that has lyrics without {@link
   * #EMBED_REPLACE}. Needs the tag reader's native library, as {@link #audioPayloads} does.
   */
  public static Embedded embed(Path song, byte[] lyrics, int flags, String lang) {
    if (song == null) return new Embedded(Lyrics.ERR_NULL, "null path", List.of(), 0);
    AudioNative.require();
    Object[] got;
    int notes;
    synchronized (LOCK) {
      got = AudioNative.embed(bytes(song.toString()), lyrics, flags, bytes(lang));
      notes = AudioNative.embedNotes();
    }
    AudioRead r = audioRead(got);
    return new Embedded(r.status, r.error, r.payloads, notes);
  }

  /** {@link #embed(Path, byte[], int, String)} without a language. */
  public static Embedded embed(Path song, byte[] lyrics, int flags) {
    return embed(song, lyrics, flags, null);
  }

  private static native int[] nativeRank(byte[] song, byte[][] names, byte[] lang, byte[] extensions);

  private static native byte[][] nativeFind(byte[] path);

  /**
   * The names of a song's folder listing that go with the song, best first, as zolrc_lyrics_rank
   * ranks them: the song's name (less its extension) with an optional language part ({@code
   * .en}, {@code .zh-Hans}), beside it or in {@code Lyrics/}, in a format the engine reads or
   * {@code .txt}; the richest format first (.ttml, the karaoke dialects, .elrc, .lrc, .srt,
   * .txt), then a name without a language part before other languages, beside the song before
   * {@code Lyrics/}, its own case before another, then the listing's order. {@code names} are as
   * the host lists them, relative to the song's folder ({@code "Lyrics/Song.ttml"}); {@code song}
   * is a path or a bare name. Touches no state: any thread, no lock.
   */
  public static List<String> rankLyrics(String song, List<String> names) {
    return rankLyrics(song, names, null, null);
  }

  /**
   * {@link #rankLyrics(String, List)} preferring a language ({@code "en"}, which also takes
   * {@code en-GB}; null for none): of one format, a name in it comes first.
   */
  public static List<String> rankLyrics(String song, List<String> names, String lang) {
    return rankLyrics(song, names, lang, null);
  }

  /**
   * {@link #rankLyrics(String, List, String)} in the host's order of formats: {@code extensions}
   * is a comma-separated list ({@code ".lrc,.ttml"}) that replaces the built-in order and alone
   * decides which extensions go; null for the built-in order.
   */
  public static List<String> rankLyrics(String song, List<String> names, String lang, String extensions) {
    if (song == null || names == null) throw new NullPointerException(song == null ? "song" : "names");
    byte[][] b = new byte[names.size()][];
    for (int i = 0; i < b.length; i++) b[i] = bytes(names.get(i));
    int[] order = nativeRank(bytes(song), b, bytes(lang), bytes(extensions));
    List<String> out = new ArrayList<>(order.length);
    for (int i : order) out.add(names.get(i));
    return out;
  }

  /**
   * The best lyrics file of a song, where the host may list folders: its folder and that
   * folder's {@code Lyrics} and {@code lyrics} folders ranked as {@link #rankLyrics(String,
   * List)} ranks them (ties in byte order), the first regular file; null when none goes with it.
   *
   * @throws IOException when the song's folder cannot be read, with the reason
   */
  public static Path findLyrics(Path song) throws IOException {
    byte[] p = bytes(song.toString());
    byte[][] got;
    synchronized (LOCK) {
      got = nativeFind(p);
    }
    if (got[1] != null) throw new IOException(new String(got[1], StandardCharsets.UTF_8));
    return got[0] == null ? null : Paths.get(new String(got[0], StandardCharsets.UTF_8));
  }

  // Java strings cross as their UTF-8 bytes; the native side adds the NUL.
  private static byte[] bytes(String s) {
    return s == null ? null : s.getBytes(StandardCharsets.UTF_8);
  }
}

package org.zolrc;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;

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
   * lines ([bg:...]) and translations (a line at the time of the one before it, or after
   * [tr:LANG]), as {@link Line#role}, {@link Line#parent}, {@link Line#voice}, {@link Line#lang}
   * and {@link Lyrics#voices}.
   */
  public static final int ROLES = 2;

  static {
    System.loadLibrary("zolrc_jni");
  }

  private static final Object LOCK = new Object();

  private static native Lyrics nativeParse(byte[] text, byte[] encoding, int flags);

  private static native Lyrics nativeParseFile(byte[] path, byte[] encoding, int flags);

  private static native Lyrics nativeParseSylt(byte[] body, int frameUs, int flags);

  private static native boolean nativeDetect(byte[] text);

  private static native String nativeGuessEncoding(byte[] text);

  private static native String nativeCleanTitle(byte[] title);

  private static native String[] nativeArtists(byte[] title);

  static native long nativeTimeParse(byte[][] songs, int rounds);

  /**
   * Reads lyrics as the zolrc program does by default, so that a file gives one result in the
   * program and here: UTF-8 and UTF-16 with a byte-order mark as they are, any other bytes from
   * the encoding guessed for them, the lenient reading and the roles reading. {@link
   * #parse(byte[])} is the exact reading.
   */
  public static Lyrics read(byte[] text) {
    return parse(text, "auto", LENIENT | ROLES);
  }

  /** {@link #read(byte[])} of a file's bytes. */
  public static Lyrics read(String path) {
    return parseFile(path, "auto", LENIENT | ROLES);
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
    synchronized (LOCK) {
      return nativeParse(text, name, flags);
    }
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
    synchronized (LOCK) {
      return nativeParseFile(p, name, flags);
    }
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
    synchronized (LOCK) {
      return nativeParseSylt(body, frameUs, flags);
    }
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

  // Java strings cross as their UTF-8 bytes; the native side adds the NUL.
  private static byte[] bytes(String s) {
    return s == null ? null : s.getBytes(StandardCharsets.UTF_8);
  }
}

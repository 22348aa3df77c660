package org.zolrc;

import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * A parse result, copied out of the native library: it stays valid whatever
 * the library does next.
 */
public final class Lyrics {
  /** Status codes, as the native library numbers them. */
  public static final int OK = 0, ERR_INVALID = 1, ERR_EMPTY = 2, ERR_NULL = 3, ERR_IO = 4, ERR_NOMEM = 5;

  public final int status;
  /** The error text, "" when there is none. */
  public final String error;
  /** Sorted by start time. */
  public final List<Line> lines;
  /** The tags found among "ti", "ar", "al", "by". */
  public final Map<String, String> metadata;
  public final int offsetMs;
  public final List<String> warnings;
  /** Tags that are neither time tags nor known keys ("length:03:20", "re:tool"), in input order. */
  public final List<String> otherTags;
  /**
   * Texts that no line holds, after tags none of which is a time tag ("[ti:x]words",
   * "[Chorus] la la"): what a rewrite would lose.
   */
  public final int droppedTexts;
  private String lrc;  // written on first use; a String, so a race only writes it twice
  private final boolean stamped; // texts with stamps, or roles: lrc is the engine's, written with the parse
  private final List<Voice> voices;
  private final int[] mains; // with roles: the index of each main line; null when every line is one
  Origin origin; // how the result was made, set once by Zolrc before the result is handed out
  private String ttmlInline; // written on first use, as lrc
  private final String[] written = new String[16]; // per format value >> 8, as lrc

  /** A parse as it was asked for, to be made again: kind 0 bytes, 1 a file, 2 a SYLT body. */
  static final class Origin {
    final int kind, flags, frameUs;
    final byte[] input, encoding;

    Origin(int kind, byte[] input, byte[] encoding, int flags, int frameUs) {
      this.kind = kind;
      this.input = input;
      this.encoding = encoding;
      this.flags = flags;
      this.frameUs = frameUs;
    }
  }

  Lyrics(int status, String error, List<Line> lines, Map<String, String> metadata, int offsetMs,
      List<String> warnings, List<String> otherTags, int droppedTexts, boolean stamped, String lrc,
      List<Voice> voices) {
    this.status = status;
    this.error = error;
    this.lines = List.copyOf(lines);
    this.metadata = Map.copyOf(metadata);
    this.offsetMs = offsetMs;
    this.warnings = List.copyOf(warnings);
    this.otherTags = List.copyOf(otherTags);
    this.droppedTexts = droppedTexts;
    this.lrc = lrc;
    this.stamped = stamped;
    this.voices = List.copyOf(voices);
    int main = 0;
    for (Line line : this.lines) main += line.role() == Line.MAIN ? 1 : 0;
    int[] m = null;
    if (main < this.lines.size()) {
      m = new int[main];
      for (int i = 0, k = 0; i < this.lines.size(); i++) {
        if (this.lines.get(i).role() == Line.MAIN) m[k++] = i;
      }
    }
    this.mains = m;
  }

  /** The voices the lines name, in order of first use in the input; empty without them. */
  public List<Voice> voices() {
    return voices;
  }

  /**
   * The result as TTML, as the engine's zolrc_result_ttml writes it: Apple's form, with the
   * agents, the translations and transliterations in head/metadata/iTunesMetadata keyed by
   * itunes:key, a span for each word and background lines as x-bg spans. Made by parsing the
   * input again (a file is read again) and kept. Null when the result cannot be written (a time
   * before 0, or text that XML cannot carry), when the writer runs out of memory, which the
   * engine does not tell apart, or when the file read cannot be read again; the parse made again
   * running out of memory throws an {@link OutOfMemoryError}.
   */
  public String toTtml() {
    return toFormat(Zolrc.FORMAT_TTML);
  }

  /**
   * {@link #toTtml()} with flags: 0 is that call; {@link Zolrc#TTML_INLINE} writes every
   * translation and romanization as a span in its line instead of in the head. Other bits are
   * ignored.
   */
  public String toTtml(int flags) {
    if ((flags & Zolrc.TTML_INLINE) == 0) return toTtml();
    String s = ttmlInline;
    if (s == null && origin != null) ttmlInline = s = Zolrc.write(origin, Zolrc.FORMAT_TTML, Zolrc.TTML_INLINE);
    return s;
  }

  /**
   * The result as SRT, as zolrc_result_srt writes it: main lines as numbered cues, a
   * translation or romanization as another text line of its cue, no background lines or word
   * timings; a time before 0 (which SRT cannot hold) as 0. Made as {@link #toTtml} is. Null
   * when memory runs out, or as {@link #toTtml} is.
   */
  public String toSrt() {
    return toFormat(Zolrc.FORMAT_SRT);
  }

  /**
   * The result written in any format of the engine's table (a {@code Zolrc.FORMAT_*} value), as
   * zolrc_result_format writes it: {@link Zolrc#FORMAT_LRC} is {@link #toLrc()}, the others are
   * made as {@link #toTtml()} is, by parsing the input again, and kept. Null for {@link
   * Zolrc#FORMAT_AUTO} or a value that is no format, when the result cannot be written in it, or as
   * {@link #toTtml()} is.
   */
  public String toFormat(int format) {
    format &= Zolrc.FORMAT_MASK;
    if (format == Zolrc.FORMAT_LRC) return toLrc();
    if (format == Zolrc.FORMAT_AUTO) return null;
    String s = written[format >> 8];
    if (s == null && origin != null) written[format >> 8] = s = Zolrc.write(origin, format, 0);
    return s;
  }

  /**
   * The result written as LRC that reads back to the same lines, metadata and other tags: the
   * engine's writer (zolrc_result_lrc with no flags), byte for byte, done here from the copied
   * result so that a parse pays nothing for it. Metadata ti, ar, al, by; the other tags; an
   * [offset:N] only when a start is below 0; then [mm:ss.xx] (or [mm:ss.xxx]) and the text for
   * each line, with '\\', '[' (']' in tags), CR and LF escaped. A result whose texts have word
   * stamps is written by the engine itself during the parse, since the stamps are written from
   * the word times with the offset folded in; so is a result read with {@link Zolrc#ROLES}, in the
   * conventions that reading reads (zolrc_result_lrc with ZOLRC_LRC_ROLES). Null when the result
   * cannot be written exactly (or, for one the engine writes, when it ran out of memory writing
   * it).
   */
  public String toLrc() {
    String s = lrc;
    if (s == null && !stamped) lrc = s = writeLrc();
    return s;
  }

  private String writeLrc() {
    long shift = 0;
    if (!lines.isEmpty()) {
      long lo = lines.get(0).startMs(), hi = lines.get(lines.size() - 1).startMs();
      if (lo == Integer.MIN_VALUE || hi - lo > Integer.MAX_VALUE) return null;
      if (lo < 0) shift = -lo;
    }
    StringBuilder b = new StringBuilder();
    for (String key : new String[] {"ti", "ar", "al", "by"}) {
      String value = metadata.get(key);
      if (value != null) escape(b.append('[').append(key).append(':'), value, ']').append("]\n");
    }
    for (String tag : otherTags) escape(b.append('['), tag, ']').append("]\n");
    if (shift > 0) b.append("[offset:").append(shift).append("]\n");
    for (Line line : lines) {
      long ms = line.startMs() + shift;
      long m = ms / 60000, sec = ms / 1000 % 60, f = ms % 1000;
      b.append('[');
      if (m < 10) b.append('0');
      b.append(m).append(':').append((char) ('0' + sec / 10)).append((char) ('0' + sec % 10)).append('.');
      b.append((char) ('0' + f / 100)).append((char) ('0' + f / 10 % 10));
      if (f % 10 != 0) b.append((char) ('0' + f % 10));
      escape(b.append(']'), line.text(), '[').append('\n');
    }
    return b.toString();
  }

  private static StringBuilder escape(StringBuilder b, String s, char closer) {
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (c == '\\' || c == closer || c == '\r' || c == '\n') b.append('\\');
      b.append(c);
    }
    return b;
  }

  /** The whole result as the native side hands it over, in one call (see {@link Source}). */
  static Lyrics fromNative(int[] v, byte[] utf8, int[] bounds) {
    Source s = new Source(v, utf8, bounds);
    int nw = v[2], no = v[3], offsetMs = v[4], status = v[5], dropped = v[6];
    Line[] lines = new Line[s.n];
    for (int i = 0; i < s.n; i++) lines[i] = new Line(s, i);
    Map<String, String> metadata = new LinkedHashMap<>();
    int k = s.firstMeta;
    for (String key : new String[] {"ti", "ar", "al", "by"}) {
      String value = s.string(k++);
      if (value != null) metadata.put(key, value);
    }
    String[] warnings = new String[nw];
    for (int i = 0; i < nw; i++) warnings[i] = s.string(k++);
    String[] others = new String[no];
    for (int i = 0; i < no; i++) others[i] = s.string(k++);
    String lrc = s.string(k); // the engine's own LRC, for a result with stamps or roles
    Voice[] voices = new Voice[s.voices];
    if (s.roles) {
      for (int i = 0; i < s.voices; i++) {
        int at = s.firstVoice + 3 * i;
        voices[i] = new Voice(s.string(at), s.string(at + 1), s.string(at + 2));
      }
    }
    // Immutable lists already: the constructor's copies take them as they are.
    return new Lyrics(status, s.string(0), List.of(lines), metadata, offsetMs, List.of(warnings), List.of(others),
        dropped, s.firstWord > s.firstPlain || s.roles, lrc, List.of(voices));
  }

  /** A result with no lines: a failure of the binding's own, with its status and text. */
  static Lyrics failure(int status, String error) {
    return new Lyrics(status, error, List.of(), Map.of(), 0, List.of(), List.of(), 0, false, null, List.of());
  }

  public boolean ok() {
    return status == OK;
  }

  /**
   * The index of the line to show at playback time {@code ms}: of the lines
   * starting at or before it, those with the latest start, and of these the
   * first (a translation sharing the time comes after its original). Only main
   * lines count: the lines that go with one follow it. -1 when no line starts
   * at or before {@code ms}.
   */
  public int lineAt(int ms) {
    int count = mains == null ? lines.size() : mains.length;
    int lo = 0, hi = count;
    while (lo < hi) {
      int mid = (lo + hi) >>> 1;
      if (mainStart(mid) <= ms) lo = mid + 1;
      else hi = mid;
    }
    if (lo == 0) return -1;
    int start = mainStart(lo - 1), first = 0;
    hi = lo - 1;
    while (first < hi) {
      int mid = (first + hi) >>> 1;
      if (mainStart(mid) < start) first = mid + 1;
      else hi = mid;
    }
    return mains == null ? first : mains[first];
  }

  private int mainStart(int k) {
    return lines.get(mains == null ? k : mains[k]).startMs();
  }

  /**
   * The index of the word of line {@code line} being sung at {@code ms}, by
   * the same rule over its words in text order. -1 for an invalid line, a
   * line without words, or a time before every word.
   */
  public int wordAt(int line, int ms) {
    if (line < 0 || line >= lines.size()) return -1;
    List<Word> words = lines.get(line).words();
    int best = -1;
    for (int w = 0; w < words.size(); w++) {
      int start = words.get(w).startMs();
      if (start <= ms && (best < 0 || start > words.get(best).startMs())) best = w;
    }
    return best;
  }
}

package org.zolrc;

import java.nio.charset.StandardCharsets;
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

  Lyrics(int status, String error, List<Line> lines, Map<String, String> metadata, int offsetMs,
      List<String> warnings, List<String> otherTags, int droppedTexts) {
    this.status = status;
    this.error = error;
    this.lines = List.copyOf(lines);
    this.metadata = Map.copyOf(metadata);
    this.offsetMs = offsetMs;
    this.warnings = List.copyOf(warnings);
    this.otherTags = List.copyOf(otherTags);
    this.droppedTexts = droppedTexts;
  }

  /**
   * The result written as LRC that reads back to the same lines, metadata and other tags: the
   * engine's writer (zolrc_result_lrc with no flags), byte for byte, done here from the copied
   * result so that a parse pays nothing for it. Metadata ti, ar, al, by; the other tags; an
   * [offset:N] only when a start is below 0; then [mm:ss.xx] (or [mm:ss.xxx]) and the text for
   * each line, with '\\', '[' (']' in tags), CR and LF escaped. Null when the result cannot be
   * written exactly.
   */
  public String toLrc() {
    String s = lrc;
    if (s == null) lrc = s = writeLrc();
    return s;
  }

  private String writeLrc() {
    long shift = 0;
    if (!lines.isEmpty()) {
      long lo = lines.get(0).startMs, hi = lines.get(lines.size() - 1).startMs;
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
      long ms = line.startMs + shift;
      long m = ms / 60000, sec = ms / 1000 % 60, f = ms % 1000;
      b.append('[');
      if (m < 10) b.append('0');
      b.append(m).append(':').append((char) ('0' + sec / 10)).append((char) ('0' + sec % 10)).append('.');
      b.append((char) ('0' + f / 100)).append((char) ('0' + f / 10 % 10));
      if (f % 10 != 0) b.append((char) ('0' + f % 10));
      escape(b.append(']'), line.text, '[').append('\n');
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

  /**
   * The whole result as the native side hands it over, in one call: the numbers in {@code v}
   * (counts, offset, status, dropped texts, then line starts, ends, word counts and whether a
   * plain text of its own follows, then word starts and ends)
   * and every string's UTF-8 bytes in {@code utf8}, at the (start, length) pairs of
   * {@code bounds}.
   */
  static Lyrics fromNative(int[] v, byte[] utf8, int[] bounds) {
    int n = v[0], words = v[1], nw = v[2], no = v[3], offsetMs = v[4], status = v[5], dropped = v[6];
    int starts = 7, ends = starts + n, counts = ends + n, hasPlain = counts + n, wordStarts = hasPlain + n;
    int wordEnds = wordStarts + words;
    Strings s = new Strings(utf8, bounds);
    String error = s.next();
    String[] texts = new String[n];
    for (int i = 0; i < n; i++) texts[i] = s.next();
    String[] plains = new String[n];
    for (int i = 0; i < n; i++) plains[i] = v[hasPlain + i] != 0 ? s.next() : texts[i];
    Line[] lines = new Line[n];
    for (int i = 0, w = 0; i < n; i++) {
      Word[] ws = new Word[v[counts + i]];
      for (int k = 0; k < ws.length; k++, w++) ws[k] = new Word(v[wordStarts + w], v[wordEnds + w], s.next());
      lines[i] = new Line(v[starts + i], v[ends + i], texts[i], plains[i], List.of(ws));
    }
    Map<String, String> metadata = new LinkedHashMap<>();
    for (String key : new String[] {"ti", "ar", "al", "by"}) {
      String value = s.next();
      if (value != null) metadata.put(key, value);
    }
    String[] warnings = new String[nw];
    for (int i = 0; i < nw; i++) warnings[i] = s.next();
    String[] others = new String[no];
    for (int i = 0; i < no; i++) others[i] = s.next();
    // Immutable lists already: the constructor's copies take them as they are.
    return new Lyrics(status, error, List.of(lines), metadata, offsetMs, List.of(warnings), List.of(others), dropped);
  }

  // The strings of a result, decoded from UTF-8 as Java always decodes it:
  // each ill-formed sequence becomes U+FFFD.
  private static final class Strings {
    private final byte[] utf8;
    private final int[] bounds;
    private int at;

    Strings(byte[] utf8, int[] bounds) {
      this.utf8 = utf8;
      this.bounds = bounds;
    }

    private int lastStart = -1, lastLength = -1;
    private String last;

    // A string whose bytes are the last one's again (lines of a group share
    // their text) is that same String.
    String next() {
      int start = bounds[2 * at], length = bounds[2 * at + 1];
      at++;
      if (length < 0) return null;
      if (start != lastStart || length != lastLength) {
        last = new String(utf8, start, length, StandardCharsets.UTF_8);
        lastStart = start;
        lastLength = length;
      }
      return last;
    }
  }

  public boolean ok() {
    return status == OK;
  }

  /**
   * The index of the line to show at playback time {@code ms}: of the lines
   * starting at or before it, those with the latest start, and of these the
   * first (a translation sharing the time comes after its original). -1 when
   * no line starts at or before {@code ms}.
   */
  public int lineAt(int ms) {
    int lo = 0, hi = lines.size();
    while (lo < hi) {
      int mid = (lo + hi) >>> 1;
      if (lines.get(mid).startMs <= ms) lo = mid + 1;
      else hi = mid;
    }
    if (lo == 0) return -1;
    int start = lines.get(lo - 1).startMs, first = 0;
    hi = lo - 1;
    while (first < hi) {
      int mid = (first + hi) >>> 1;
      if (lines.get(mid).startMs < start) first = mid + 1;
      else hi = mid;
    }
    return first;
  }

  /**
   * The index of the word of line {@code line} being sung at {@code ms}, by
   * the same rule over its words in text order. -1 for an invalid line, a
   * line without words, or a time before every word.
   */
  public int wordAt(int line, int ms) {
    if (line < 0 || line >= lines.size()) return -1;
    List<Word> words = lines.get(line).words;
    int best = -1;
    for (int w = 0; w < words.size(); w++) {
      int start = words.get(w).startMs;
      if (start <= ms && (best < 0 || start > words.get(best).startMs)) best = w;
    }
    return best;
  }
}

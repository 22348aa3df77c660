package org.zolrc;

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
  private final String lrc;

  Lyrics(int status, String error, List<Line> lines, Map<String, String> metadata, int offsetMs,
      List<String> warnings, List<String> otherTags, String lrc) {
    this.status = status;
    this.error = error;
    this.lines = List.copyOf(lines);
    this.metadata = Map.copyOf(metadata);
    this.offsetMs = offsetMs;
    this.warnings = List.copyOf(warnings);
    this.otherTags = List.copyOf(otherTags);
    this.lrc = lrc;
  }

  /**
   * The result written as LRC that reads back to the same lines, metadata and
   * other tags, with the offset folded into the times; null when the engine
   * could not write it.
   */
  public String toLrc() {
    return lrc;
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

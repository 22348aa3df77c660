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

  Lyrics(int status, String error, List<Line> lines, Map<String, String> metadata, int offsetMs,
      List<String> warnings) {
    this.status = status;
    this.error = error;
    this.lines = List.copyOf(lines);
    this.metadata = Map.copyOf(metadata);
    this.offsetMs = offsetMs;
    this.warnings = List.copyOf(warnings);
  }

  public boolean ok() {
    return status == OK;
  }
}

package org.zolrc;

import java.util.List;

/**
 * One timed line: start and end in milliseconds (the offset already applied),
 * its text as written, and, for a line with inline word stamps
 * ({@code <00:12.70>on}), its words and the text without the stamps.
 */
public final class Line {
  public final int startMs;
  public final int endMs;
  public final String text;
  /** The text without its stamps; the text itself for a line without stamps. */
  public final String plainText;
  /** In text order; empty for a line without stamps. */
  public final List<Word> words;

  Line(int startMs, int endMs, String text, String plainText, List<Word> words) {
    this.startMs = startMs;
    this.endMs = endMs;
    this.text = text;
    this.plainText = plainText;
    this.words = List.copyOf(words);
  }

  @Override
  public String toString() {
    return startMs + "-" + endMs + " " + text;
  }
}

package org.zolrc;

import java.util.List;

/**
 * One timed line: start and end in milliseconds (the offset already applied), its text as
 * written, and, for a line with inline word stamps ({@code <00:12.70>on}), its words and the text
 * without the stamps; its role, the line it goes with, its voice and language (read with {@link
 * Zolrc#ROLES}; otherwise every line is a main line alone). The texts and words are made from the
 * parse's bytes on first use.
 */
public final class Line {
  /** Roles, as the native library numbers them. */
  public static final int MAIN = 0, BACKGROUND = 1, TRANSLATION = 2, ROMANIZATION = 3;

  private final Source source;
  private final int index;
  private final int startMs, endMs;
  private List<Word> words; // made on first use

  Line(Source source, int index) {
    this.source = source;
    this.index = index;
    this.startMs = source.v[source.starts + index];
    this.endMs = source.v[source.ends + index];
  }

  public int startMs() {
    return startMs;
  }

  public int endMs() {
    return endMs;
  }

  public String text() {
    return source.text(index);
  }

  /** The text without its stamps; the text itself for a line without stamps. */
  public String plainText() {
    return source.plainText(index);
  }

  /** {@link #MAIN}, {@link #BACKGROUND}, {@link #TRANSLATION} or {@link #ROMANIZATION}. */
  public int role() {
    return source.role(index);
  }

  /** The index of the line this one goes with, which comes before it; -1 for a main line. */
  public int parent() {
    return source.parent(index);
  }

  /** The voice id the file gives the line ("v1"), or null. */
  public String voice() {
    return source.voice(index);
  }

  /** The language the file gives the line ("de"), or null. */
  public String lang() {
    return source.lang(index);
  }

  /**
   * In text order, gaps included (words without text, {@link Word#isGap}), so that {@link
   * Lyrics#wordAt} has one for each moment; empty for a line without stamps.
   */
  public List<Word> words() {
    List<Word> w = words;
    if (w == null) words = w = source.words(index);
    return w;
  }

  @Override
  public String toString() {
    return startMs + "-" + endMs + " " + text();
  }
}

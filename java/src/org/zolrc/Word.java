package org.zolrc;

/**
 * One word of a line with inline stamps: start and end in milliseconds, and its text. A gap, the
 * time between one word's end and the next word's start in which nothing is sung, is a word too:
 * one without text ({@link #isGap}), which a renderer skips.
 */
public final class Word {
  private final int startMs, endMs;
  private final String text;

  Word(int startMs, int endMs, String text) {
    this.startMs = startMs;
    this.endMs = endMs;
    this.text = text;
  }

  public int startMs() {
    return startMs;
  }

  public int endMs() {
    return endMs;
  }

  public String text() {
    return text;
  }

  /**
   * Whether this is a gap and no word: no text, only time. TTML gives one where a span ends
   * before the next begins, LRC for two stamps in a row ({@code <00:01.50><00:02.00>}). A word of
   * blanks alone is no gap: it holds the space between two words.
   */
  public boolean isGap() {
    return text.isEmpty();
  }

  @Override
  public String toString() {
    return startMs + "-" + endMs + " " + text;
  }
}

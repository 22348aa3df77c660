package org.zolrc;

/** One word of a line with inline stamps: start and end in milliseconds, and its text. */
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

  @Override
  public String toString() {
    return startMs + "-" + endMs + " " + text;
  }
}

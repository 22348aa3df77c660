package org.zolrc;

/** One timed word of a karaoke line: start and end in milliseconds (the offset applied) and its text. */
public final class Word {
  public final int startMs;
  public final int endMs;
  public final String text;

  Word(int startMs, int endMs, String text) {
    this.startMs = startMs;
    this.endMs = endMs;
    this.text = text;
  }

  @Override
  public String toString() {
    return startMs + "-" + endMs + " " + text;
  }
}

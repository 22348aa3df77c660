package org.zolrc;

/** One timed line: start and end in milliseconds (the offset already applied) and its text. */
public final class Line {
  public final int startMs;
  public final int endMs;
  public final String text;

  Line(int startMs, int endMs, String text) {
    this.startMs = startMs;
    this.endMs = endMs;
    this.text = text;
  }

  @Override
  public String toString() {
    return startMs + "-" + endMs + " " + text;
  }
}

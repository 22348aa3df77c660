package org.zolrc;

/** A singer a file names: the id its lines give, and the name and type it declares (or null). */
public final class Voice {
  private final String id, name, type;

  Voice(String id, String name, String type) {
    this.id = id;
    this.name = name;
    this.type = type;
  }

  public String id() {
    return id;
  }

  public String name() {
    return name;
  }

  public String type() {
    return type;
  }

  @Override
  public String toString() {
    return id;
  }
}

package org.zolrc;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

/**
 * Times Zolrc.parse on the JVM over a directory of generated songs, after warm-up, next to
 * the C parse of the same bytes in the same process (no Java objects made). Not a test.
 *
 * <p>Usage: ZolrcBench DIR [SECONDS]
 */
public final class ZolrcBench {
  private ZolrcBench() {}

  public static void main(String[] args) throws IOException {
    List<byte[]> songs = new ArrayList<>();
    try (Stream<Path> files = Files.list(Path.of(args[0]))) {
      for (Path p : (Iterable<Path>) files.sorted()::iterator) songs.add(Files.readAllBytes(p));
    }
    double seconds = args.length > 1 ? Double.parseDouble(args[1]) : 3;
    long bytes = 0, lines = 0;
    for (byte[] s : songs) {
      bytes += s.length;
      lines += Zolrc.parse(s).lines.size();
    }
    byte[][] all = songs.toArray(new byte[0][]);
    // Warm-up: the JIT compiles the binding's Java side.
    timeJvm(all, seconds / 2, false);
    timeJvm(all, seconds / 2, true);
    double jvm = timeJvm(all, seconds, false);
    double texts = timeJvm(all, seconds, true);
    long rounds = Math.max(1, (long) (seconds * 1e9 / Math.max(1, Zolrc.nativeTimeParse(all, 1))));
    double c = Zolrc.nativeTimeParse(all, (int) Math.min(rounds, Integer.MAX_VALUE)) / 1e9 / rounds;
    System.out.printf("songs %d, %.1f MB, %d lines%n", all.length, bytes / 1e6, lines);
    System.out.printf("Zolrc.parse (JVM, texts made on first use):  %8.1f MB/s  %6.1f us a song%n", bytes / jvm / 1e6,
        jvm / all.length * 1e6);
    System.out.printf("Zolrc.parse, then every line's text():    %8.1f MB/s  %6.1f us a song%n", bytes / texts / 1e6,
        texts / all.length * 1e6);
    System.out.printf("zolrc_parse (C, same bytes, same run):      %8.1f MB/s  %6.1f us a song%n", bytes / c / 1e6,
        c / all.length * 1e6);
    System.out.printf("JVM / C: %.2f; with every text: %.2f%n", c / jvm, c / texts);
  }

  // Seconds for one pass over every song, as the mean of passes in `budget` seconds; with
  // `texts`, every line's text is made as a String too.
  private static double timeJvm(byte[][] songs, double budget, boolean texts) {
    long passes = 0, start = System.nanoTime(), now;
    long sink = 0;
    do {
      for (byte[] s : songs) {
        Lyrics l = Zolrc.parse(s);
        sink += l.lines.size();
        if (texts) {
          for (Line line : l.lines) sink += line.text().length();
        }
      }
      passes++;
      now = System.nanoTime();
    } while (now - start < budget * 1e9);
    if (sink == 42) System.out.print("");
    return (now - start) / 1e9 / passes;
  }
}

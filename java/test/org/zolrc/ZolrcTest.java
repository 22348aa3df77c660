package org.zolrc;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertThrows;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.Test;

public class ZolrcTest {
  private static final String SONG =
      "[ti:Café]\n[ar:Someone]\n[offset:250]\n[00:01.00]Hello\n[00:03.50]Wörld\n[ti:Other]\n";

  private static byte[] utf8(String s) {
    return s.getBytes(StandardCharsets.UTF_8);
  }

  @Test
  public void parsesLinesMetadataOffsetAndWarnings() {
    Lyrics l = Zolrc.parse(utf8(SONG));
    assertEquals(Lyrics.OK, l.status);
    assertEquals("", l.error);
    assertEquals(2, l.lines.size());
    assertEquals(750, l.lines.get(0).startMs());
    assertEquals(3250, l.lines.get(0).endMs());
    assertEquals("Wörld", l.lines.get(1).text());
    assertEquals(6250, l.lines.get(1).endMs());
    assertEquals(Map.of("ti", "Café", "ar", "Someone"), l.metadata);
    assertEquals(250, l.offsetMs);
    assertEquals(List.of("meta: conflicting ti ('Café' vs 'Other')"), l.warnings);
  }

  @Test
  public void failuresCarryStatusAndError() {
    Lyrics empty = Zolrc.parse(new byte[0]);
    assertEquals(Lyrics.ERR_EMPTY, empty.status);
    assertEquals("empty input", empty.error);
    assertEquals(Lyrics.ERR_NULL, Zolrc.parse(null).status);
    Lyrics invalid = Zolrc.parse(utf8("just text"));
    assertEquals(Lyrics.ERR_INVALID, invalid.status);
    assertEquals(List.of("bare: skipped text before '[' at pos 0"), invalid.warnings);
  }

  @Test
  public void parsesFilesAndReportsLoaderFailures() throws IOException {
    Path dir = Files.createTempDirectory("zolrc-java");
    Path utf16 = dir.resolve("song lé.lrc");
    byte[] body = SONG.getBytes(StandardCharsets.UTF_16LE);
    byte[] withMark = new byte[body.length + 2];
    withMark[0] = (byte) 0xFF;
    withMark[1] = (byte) 0xFE;
    System.arraycopy(body, 0, withMark, 2, body.length);
    Files.write(utf16, withMark);
    Lyrics l = Zolrc.parseFile(utf16.toString());
    assertEquals(Lyrics.OK, l.status);
    assertEquals("Café", l.metadata.get("ti"));
    assertEquals("encoding: converted UTF-16LE BOM to UTF-8", l.warnings.get(l.warnings.size() - 1));

    Zolrc.parse(utf8(SONG));
    Lyrics missing = Zolrc.parseFile(dir.resolve("none.lrc").toString());
    assertEquals(Lyrics.ERR_IO, missing.status);
    assertEquals("cannot open " + dir.resolve("none.lrc"), missing.error);
    assertTrue("a failed load shows no earlier result", missing.lines.isEmpty());
    assertEquals(Lyrics.ERR_NULL, Zolrc.parseFile(null).status);
    Files.delete(utf16);
    Files.delete(dir);
  }

  // The writers read a file again: one that is gone writes nothing, not another result's text.
  @Test
  public void writingAFileThatIsGone() throws IOException {
    Path f = Files.createTempFile("zolrc", ".lrc");
    Files.write(f, utf8("[00:01.00]Paper moons\n"));
    Lyrics kept = Zolrc.parseFile(f.toString()), gone = Zolrc.parseFile(f.toString());
    assertEquals("1\n00:00:01,000 --> 00:00:04,000\nPaper moons\n\n", kept.toSrt());
    Files.delete(f);
    assertEquals("1\n00:00:01,000 --> 00:00:04,000\nPaper moons\n\n", kept.toSrt());  // written once, kept
    assertNull(gone.toSrt());
    assertNull(gone.toTtml());
  }

  @Test
  public void detectsAndTagsTitles() {
    assertTrue(Zolrc.detect(utf8("x [00:01] y")));
    assertFalse(Zolrc.detect(utf8("no tags")));
    assertFalse(Zolrc.detect(null));
    assertEquals("Song", Zolrc.cleanTitle("03 - Song (feat. X) [Live]"));
    assertNull(Zolrc.cleanTitle(null));
    assertEquals(List.of("Bob", "Alice", "Carol", "Dan"), Zolrc.artists("Song featuring Bob, Alice/Carol & Dan"));
    assertEquals(List.of(), Zolrc.artists("Song"));
  }

  @Test
  public void callsFromManyThreadsAreSerialised() throws Exception {
    ExecutorService pool = Executors.newFixedThreadPool(8);
    List<Future<Boolean>> results = new ArrayList<>();
    for (int t = 0; t < 8; t++) {
      final int id = t;
      results.add(pool.submit(() -> {
        String text = "[00:0" + id + ".00]thread " + id + "\n";
        for (int i = 0; i < 500; i++) {
          Lyrics l = Zolrc.parse(utf8(text));
          if (l.lines.size() != 1 || !l.lines.get(0).text().equals("thread " + id)) return false;
          if (!Zolrc.artists("a ft. n" + id).equals(List.of("n" + id))) return false;
          if (!Zolrc.detect(utf8(text))) return false;
        }
        return true;
      }));
    }
    for (Future<Boolean> r : results) assertTrue(r.get());
    pool.shutdown();
  }

  @Test
  public void linesCarryTheirWordsAndPlainText() {
    Lyrics l = Zolrc.parse(utf8("[offset:100]\n[00:01]Hi <00:02>thére<00:03>\n[00:04]plain\n[00:04]translated"));
    Line karaoke = l.lines.get(0);
    assertEquals("Hi <00:02>thére<00:03>", karaoke.text());
    assertEquals("Hi thére", karaoke.plainText());
    assertEquals(2, karaoke.words().size());
    assertEquals("Hi ", karaoke.words().get(0).text());
    assertEquals(900, karaoke.words().get(0).startMs());
    assertEquals(1900, karaoke.words().get(0).endMs());
    assertEquals("thére", karaoke.words().get(1).text());
    assertEquals(1900, karaoke.words().get(1).startMs());
    assertEquals(2900, karaoke.words().get(1).endMs());
    assertEquals("plain", l.lines.get(1).plainText());
    assertTrue(l.lines.get(1).words().isEmpty());

    assertEquals(-1, l.lineAt(899));
    assertEquals(0, l.lineAt(900));
    assertEquals(1, l.lineAt(3900));  // the original, not the translation sharing its time
    assertEquals(1, l.lineAt(Integer.MAX_VALUE));
    assertEquals(-1, l.wordAt(0, 899));
    assertEquals(0, l.wordAt(0, 1899));
    assertEquals(1, l.wordAt(0, 1900));
    assertEquals(-1, l.wordAt(1, 5000));
    assertEquals(-1, l.wordAt(7, 5000));
  }

  @Test
  public void otherTagsAndLrcThatReadsBack() {
    Lyrics l = Zolrc.parse(utf8("[length:03:20]\n[ti:Café]\n[offset:1500]\n[00:01]a\\[b\n[00:03]c"));
    assertEquals(List.of("length:03:20"), l.otherTags);
    assertEquals(0, l.droppedTexts);
    assertEquals(1, Zolrc.parse(utf8("[ti:x]words\n[00:01]a")).droppedTexts);
    assertEquals("[ti:Café]\n[length:03:20]\n[offset:500]\n[00:00.00]a\\[b\n[00:02.00]c\n", l.toLrc());
    Lyrics again = Zolrc.parse(utf8(l.toLrc()));
    assertEquals(l.lines.toString(), again.lines.toString());
    assertEquals(l.metadata, again.metadata);
    assertEquals(l.otherTags, again.otherTags);
    assertEquals(l.toLrc(), again.toLrc());
  }

  @Test
  public void legacyEncodings() throws Exception {
    String song = "[ti:静夜思]\n[00:01]床前明月光，疑是地上霜。\n[00:03]举头望明月，低头思故乡。\n";
    byte[] gb = song.getBytes(java.nio.charset.Charset.forName("GB18030"));
    String guess = Zolrc.guessEncoding(gb);
    assertEquals("GB18030", guess);
    assertEquals("GB18030", java.nio.charset.Charset.forName(guess).name());  // a name Java knows
    Lyrics l = Zolrc.parse(gb, "auto");
    assertEquals("举头望明月，低头思故乡。", l.lines.get(1).text());
    assertEquals("encoding: converted GB18030 to UTF-8", l.warnings.get(l.warnings.size() - 1));
    assertEquals(l.lines.toString(), Zolrc.parse(gb, "gb18030").lines.toString());
    assertEquals("UTF-8", Zolrc.guessEncoding(utf8(song)));

    Lyrics wrong = Zolrc.parse(gb, "NO-SUCH-ENCODING");
    assertEquals(Lyrics.ERR_INVALID, wrong.status);
    assertEquals("unknown encoding 'NO-SUCH-ENCODING'", wrong.error);
    assertTrue(wrong.lines.isEmpty());

    Path file = Files.createTempFile("zolrc", ".lrc");
    try {
      Files.write(file, gb);
      assertEquals(l.lines.toString(), Zolrc.parseFile(file.toString(), "auto").lines.toString());
    } finally {
      Files.delete(file);
    }
  }

  @Test
  public void lenientReading() {
    byte[] text = utf8("[offset: 500]\n[00:00:50]a\n[00:02.00][Chorus] b\n");
    Lyrics strict = Zolrc.parse(text, null, 0);
    assertEquals(1, strict.lines.size());
    Lyrics lenient = Zolrc.parse(text, null, Zolrc.LENIENT);
    assertEquals(2, lenient.lines.size());
    assertEquals(500, lenient.offsetMs);
    assertEquals("[Chorus] b", lenient.lines.get(1).text());
    assertTrue(lenient.warnings.stream().allMatch(w -> w.startsWith("lenient: ")));
  }

  @Test
  public void textCrossesAsJavaDecodesIt() {
    // 4-byte characters, ill-formed bytes of every kind, an empty text, a long one.
    byte[][] texts = {
      utf8("emoji 😀 and 𠀋, 𝄞"),
      {'a', (byte) 0xFF, 'b', (byte) 0xC3, 'c', (byte) 0xE2, (byte) 0x82, 'd', (byte) 0xF0, (byte) 0x9F, (byte) 0x98},
      {(byte) 0xED, (byte) 0xA0, (byte) 0x80, 'x', (byte) 0xC0, (byte) 0xAF, (byte) 0xF4, (byte) 0x90, (byte) 0x80, (byte) 0x80},
      {(byte) 0xE0, (byte) 0x80, (byte) 0xF8, (byte) 0x88, (byte) 0x80, (byte) 0x80, (byte) 0x80, (byte) 0x80},
      {(byte) 0xED, (byte) 0xA0, 'y', (byte) 0xF0, (byte) 0x90, 'z', (byte) 0xF5, (byte) 0x80, (byte) 0x80, (byte) 0x80},
      {'e', (byte) 0xE2, (byte) 0x82},
      {'f', (byte) 0xF0, (byte) 0x9F},
      {},
      utf8("long ".repeat(40000) + "é😀"),
    };
    for (byte[] t : texts) {
      byte[] song = new byte[t.length + 7];
      System.arraycopy(utf8("[00:01]"), 0, song, 0, 7);
      System.arraycopy(t, 0, song, 7, t.length);
      Lyrics l = Zolrc.parse(song);
      assertEquals(1, l.lines.size());
      assertEquals(new String(t, StandardCharsets.UTF_8), l.lines.get(0).text());
    }
  }

  @Test
  public void randomBytesCrossAsJavaDecodesThem() {
    // A text that the writers hand back crosses as one string, decoded in C by the same rule.
    String srt = Zolrc.parse(utf8("[00:01]Q")).toSrt();
    java.util.Random rng = new java.util.Random(7);
    byte[] pool = {'a', (byte) 0x80, (byte) 0x9F, (byte) 0xA0, (byte) 0xBF, (byte) 0xC0, (byte) 0xC2, (byte) 0xDF,
      (byte) 0xE0, (byte) 0xE1, (byte) 0xED, (byte) 0xEF, (byte) 0xF0, (byte) 0xF1, (byte) 0xF4, (byte) 0xF5,
      (byte) 0xF8, (byte) 0xFF, (byte) 0x90, (byte) 0x8F};
    for (int round = 0; round < 3000; round++) {
      byte[] t = new byte[1 + rng.nextInt(12)];
      for (int i = 0; i < t.length; i++) t[i] = pool[rng.nextInt(pool.length)];
      byte[] song = new byte[t.length + 7];
      System.arraycopy(utf8("[00:01]"), 0, song, 0, 7);
      System.arraycopy(t, 0, song, 7, t.length);
      Lyrics l = Zolrc.parse(song);
      String decoded = new String(t, StandardCharsets.UTF_8);
      assertEquals(java.util.Arrays.toString(t), decoded, l.lines.get(0).text());
      assertEquals(java.util.Arrays.toString(t), srt.replace("Q", decoded), l.toSrt());
    }
  }

  @Test
  public void readIsWhatTheProgramReads() throws IOException {
    // A one-line GB18030 file, leniently timed: guessed and converted, read leniently.
    byte[] gb = "[00:00:50]举头望明月\n".getBytes("GB18030");
    Lyrics bytes = Zolrc.read(gb);
    assertEquals("举头望明月", bytes.lines.get(0).text());
    assertEquals(500, bytes.lines.get(0).startMs());
    Path f = Files.createTempFile("zolrc", ".lrc");
    try {
      Files.write(f, gb);
      Lyrics file = Zolrc.read(f.toString());
      assertEquals(bytes.lines.get(0).text(), file.lines.get(0).text());
      assertEquals(bytes.warnings, file.warnings);
    } finally {
      Files.delete(f);
    }
    // The exact reading takes neither liberty.
    assertEquals(Lyrics.ERR_INVALID, Zolrc.parse(gb).status);
  }

  private static final String DUET =
      "[00:10.00]v1: <00:10.00>Paper <00:10.50>moons<00:11.20>\n"
          + "[bg: <00:10.40>(paper <00:10.90>moons)<00:11.40>]\n"
          + "[00:10.00]Lunas de papel\n"
          + "[00:12.00]v2: Glass stars\n"
          + "[00:12.00][tr:de]Gläserne Sterne\n";

  @Test
  public void rolesReadVoicesBackgroundLinesAndTranslations() {
    Lyrics l = Zolrc.parse(utf8(DUET), null, Zolrc.ROLES);
    List<String> got = new ArrayList<>();
    for (Line line : l.lines) {
      got.add(line.startMs() + "-" + line.endMs() + " " + line.role() + " " + line.parent() + " " + line.voice() + " "
          + line.lang() + " " + line.plainText());
    }
    assertEquals(List.of("10000-12000 0 -1 v1 null Paper moons", "10000-12000 2 0 null null Lunas de papel",
        "10400-11400 1 0 null null (paper moons)", "12000-15000 0 -1 v2 null Glass stars",
        "12000-15000 2 3 null de Gläserne Sterne"), got);
    assertEquals("[v1, v2]", l.voices().toString());
    assertNull(l.voices().get(0).name());
    assertNull(l.voices().get(0).type());
    assertEquals(2, l.lines.get(2).words().size());
    // Lookup sees main lines only; toLrc writes the roles back as the engine does.
    assertEquals(0, l.lineAt(10500));
    assertEquals(3, l.lineAt(12000));
    Lyrics again = Zolrc.parse(utf8(l.toLrc()), null, Zolrc.ROLES);
    assertEquals(l.toLrc(), again.toLrc());
    assertEquals(l.lines.toString(), again.lines.toString());
    assertEquals(Line.TRANSLATION, again.lines.get(4).role());
    // read() reads roles as the program does; without the flag, no roles.
    assertEquals("v2", Zolrc.read(utf8(DUET)).lines.get(3).voice());
    Lyrics plain = Zolrc.parse(utf8(DUET));
    assertEquals(List.of(), plain.voices());
    for (Line line : plain.lines) {
      assertEquals(Line.MAIN, line.role());
      assertEquals(-1, line.parent());
      assertNull(line.voice());
      assertNull(line.lang());
    }
    assertEquals("v1: <00:10.00>Paper <00:10.50>moons<00:11.20>", plain.lines.get(0).text());
    assertEquals(List.of("bg: <00:10.40>(paper <00:10.90>moons)<00:11.40>", "tr:de"), plain.otherTags);
  }

  @Test
  public void parsesSyltFrames() {
    // UTF-8, milliseconds: "v1: Paper " and "moons" one line, then a line feed.
    java.io.ByteArrayOutputStream b = new java.io.ByteArrayOutputStream();
    b.writeBytes(new byte[] {3, 'e', 'n', 'g', 2, 1, 0});
    Object[][] elements = {{"v1: Paper ", 10000}, {"moons", 10500}, {"\nLunas", 12000}};
    for (Object[] e : elements) {
      b.writeBytes(utf8((String) e[0]));
      int t = (Integer) e[1];
      b.writeBytes(new byte[] {0, (byte) (t >>> 24), (byte) (t >>> 16), (byte) (t >>> 8), (byte) t});
    }
    Lyrics l = Zolrc.parseSylt(b.toByteArray(), 0, Zolrc.ROLES);
    assertEquals(Lyrics.OK, l.status);
    assertEquals("[10000-12000 Paper <00:10.50>moons, 12000-15000 Lunas]", l.lines.toString());
    assertEquals("v1", l.lines.get(0).voice());
    assertEquals("[10000-10500 Paper , 10500-12000 moons]", l.lines.get(0).words().toString());
    // Frames without a frame duration, and no body.
    byte[] frames = b.toByteArray();
    frames[4] = 1;
    assertEquals(Lyrics.ERR_INVALID, Zolrc.parseSylt(frames, 0, 0).status);
    assertEquals(10450, Zolrc.parseSylt(frames, 1045, 0).lines.get(0).startMs()); // 10000 frames of 1.045 ms
    assertEquals(Lyrics.ERR_NULL, Zolrc.parseSylt(null, 0, 0).status);
  }

  @Test
  public void readsTheLyricsInsideAudioFiles() throws IOException {
    String dir = System.getProperty("zolrc.fixtures");
    org.junit.Assume.assumeTrue("the tag reader's fixtures", dir != null);
    List<AudioPayload> ps = Zolrc.audioPayloads(dir + "/sylt-uslt.mp3");
    assertEquals("[SYLT eng synced, USLT eng synced]", ps.toString());
    assertEquals(AudioPayload.SYLT, ps.get(0).kind());
    assertEquals("words", ps.get(0).desc());
    assertEquals("[00:10.00]Paper <00:10.50>moons\n[00:12.00]Glass <00:12.40>stars\n", ps.get(0).text());
    // The best: the SYLT, words and all, read by the main binding's engine.
    Lyrics l = Zolrc.parseAudio(dir + "/sylt-uslt.mp3", 0);
    assertEquals(Lyrics.OK, l.status);
    assertEquals("[10000-12000 Paper <00:10.50>moons, 12000-15000 Glass <00:12.40>stars]", l.lines.toString());
    assertEquals(720, Zolrc.parseAudio(dir + "/sylt-frames.mp3", 0).lines.get(0).startMs());
    assertEquals("Paper moons", Zolrc.parseAudio(dir + "/lyrics.flac", 0).lines.get(0).plainText());
    Lyrics unsynced = Zolrc.parseAudio(dir + "/uslt-plain.mp3", 0);
    assertEquals(Lyrics.ERR_EMPTY, unsynced.status);
    assertEquals("no synced lyrics", unsynced.error);
    assertEquals("Paper moons\nGlass stars\n", Zolrc.audioPayloads(dir + "/uslt-plain.mp3").get(0).text());
    assertEquals(Lyrics.ERR_IO, Zolrc.parseAudio(dir + "/missing.mp3", 0).status);
    assertEquals(Lyrics.ERR_INVALID, Zolrc.parseAudio(dir + "/make_fixtures.py", 0).status);
    assertEquals(List.of(), Zolrc.audioPayloads(dir + "/none.mp3"));
  }

  // A file that cannot be read is no list of payloads: the tag reader's reason, thrown.
  @Test
  public void audioPayloadsOfWhatIsNoSongThrow() throws IOException {
    String dir = System.getProperty("zolrc.fixtures");
    org.junit.Assume.assumeTrue("the tag reader's fixtures", dir != null);
    Path tmp = Files.createTempDirectory("zolrc-audio");
    try {
      byte[] flac = Files.readAllBytes(Path.of(dir, "lyrics.flac"));
      Path cut = Files.write(tmp.resolve("cut.flac"), java.util.Arrays.copyOf(flac, 100));
      Path text = Files.write(tmp.resolve("text.mp3"), utf8("[00:01.00]Paper moons\n"));
      String[][] cases = {
        {tmp.resolve("missing.mp3").toString(), "cannot open " + tmp.resolve("missing.mp3")},
        {tmp.toString(), "not a regular file: " + tmp},
        {cut.toString(), "not an audio file TagLib reads"},
        {text.toString(), "not an audio file TagLib reads"},
      };
      for (String[] c : cases) {
        IOException e = assertThrows(c[0], IOException.class, () -> Zolrc.audioPayloads(c[0]));
        assertEquals(c[1], e.getMessage());
      }
      assertThrows(NullPointerException.class, () -> Zolrc.audioPayloads(null));
    } finally {
      deleteFolder(tmp);
    }
  }

  private static void deleteFolder(Path dir) throws IOException {
    try (java.util.stream.Stream<Path> files = Files.list(dir)) {
      for (Path f : (Iterable<Path>) files::iterator) Files.delete(f);
    }
    Files.delete(dir);
  }

  // read() takes a song through its tags, by its bytes' mark or its name, as the program does:
  // the same result as parseAudio with read's flags, and never its bytes as text.
  @Test
  public void readTakesSongsThroughTheirTags() throws IOException {
    String dir = System.getProperty("zolrc.fixtures");
    org.junit.Assume.assumeTrue("the tag reader's fixtures", dir != null);
    int flags = Zolrc.LENIENT | Zolrc.ROLES | Zolrc.FORMAT_AUTO;
    String[][] cases = {
      {"sylt-uslt.mp3", "0 [10000-12000 Paper <00:10.50>moons, 12000-15000 Glass <00:12.40>stars]"},
      {"sylt-frames.mp3", "0 [720-1440 Eins, 1440-4440 Zwei]"},
      {"lyrics.flac", "0 [10000-12000 <00:10.00>Paper <00:10.50>moons, 12000-15000 Glass stars]"},
      {"synced.opus", "0 [10000-12000 <00:10.00>Paper <00:10.50>moons, 12000-15000 Glass stars]"},
      {"uslt-plain.mp3", "2 []"},
      {"none.mp3", "2 []"},
    };
    for (String[] c : cases) {
      String path = dir + "/" + c[0];
      Lyrics file = Zolrc.read(path), bytes = Zolrc.read(Files.readAllBytes(Path.of(path)));
      assertEquals(c[0], c[1], file.status + " " + file.lines);
      assertEquals(c[0], c[1], bytes.status + " " + bytes.lines);
      Lyrics tags = Zolrc.parseAudio(path, flags);
      assertEquals(c[0], tags.error, file.error);
      assertEquals(c[0], tags.warnings, file.warnings);
      assertEquals(c[0], tags.error, bytes.error);
    }
    assertEquals("no synced lyrics", Zolrc.read(dir + "/uslt-plain.mp3").error);
    // Named as a song and none; a song named as lyrics; lyrics named as lyrics.
    Path tmp = Files.createTempDirectory("zolrc-read");
    try {
      Path text = Files.write(tmp.resolve("song.MP3"), utf8("[00:01.00]Paper moons\n"));
      Lyrics notSong = Zolrc.read(text.toString());
      assertEquals(Lyrics.ERR_INVALID, notSong.status);
      assertEquals("not an audio file TagLib reads", notSong.error);
      assertTrue(notSong.lines.isEmpty());
      Path misnamed = Files.copy(Path.of(dir, "sylt-uslt.mp3"), tmp.resolve("song.lrc"));
      assertEquals("Paper moons", Zolrc.read(misnamed.toString()).lines.get(0).plainText());
      Path lrc = Files.write(tmp.resolve("song.lrc.txt"), utf8("[00:01.00]Paper moons\n"));
      assertEquals("[1000-4000 Paper moons]", Zolrc.read(lrc.toString()).lines.toString());
      assertEquals(Lyrics.ERR_IO, Zolrc.read(tmp.resolve("missing.lrc").toString()).status);
    } finally {
      deleteFolder(tmp);
    }
  }

  // The marks of audio formats, as the program tells songs by them; text of every kind is none.
  @Test
  public void audioIsToldByItsMark() throws IOException {
    byte[][] audio = {
      utf8("ID3\u0004"), utf8("fLaC"), utf8("OggS"), utf8("\0\0\0 ftypM4A "), utf8("RIFF\0\0\0\0WAVEfmt "),
      utf8("FORM\0\0\0\0AIFF"), utf8("FORM\0\0\0\0AIFC"), utf8("MAC "), utf8("wvpk"),
      {0x30, 0x26, (byte) 0xB2, 0x75}, {(byte) 0xFF, (byte) 0xFB}, {(byte) 0xFF, (byte) 0xE3},
    };
    byte[][] text = {
      {}, utf8("ID"), utf8("[00:01.00]ID3"), utf8("<?xml version=\"1.0\"?><tt"), utf8("1\n00:00:01,000 --> "),
      {(byte) 0xFF, (byte) 0xFE, '[', 0}, {(byte) 0xFF, (byte) 0xFF}, {(byte) 0xFF, (byte) 0xD0},
      {(byte) 0xEF, (byte) 0xBB, (byte) 0xBF, '['}, utf8("RIFF\0\0\0\0AVI "), utf8("\0\0\0 ftyp".substring(0, 7)),
    };
    for (byte[] b : audio) assertTrue(java.util.Arrays.toString(b), Zolrc.isAudio(b, b.length));
    for (byte[] b : text) assertFalse(java.util.Arrays.toString(b), Zolrc.isAudio(b, b.length));
    String dir = System.getProperty("zolrc.fixtures");
    if (dir == null) return;
    try (java.util.stream.Stream<Path> files = Files.list(Path.of(dir))) {
      for (Path f : (Iterable<Path>) files::iterator) {
        byte[] b = Files.readAllBytes(f);
        assertEquals(f.toString(), !f.toString().endsWith(".py"), Zolrc.isAudio(b, b.length));
      }
    }
  }

  // Gaps between words are words without text, which a renderer tells and skips.
  @Test
  public void gapsAreWordsWithoutText() {
    String ttml = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><p begin=\"1s\" end=\"5s\">"
        + "<span begin=\"1s\" end=\"2s\">Paper</span> <span begin=\"3s\" end=\"4s\">moons</span></p></div></body></tt>";
    Object[][] cases = {
      {Zolrc.read(utf8(ttml)), "[1000-2000 Paper  false, 2000-3000  true, 3000-4000 moons false]"},
      {Zolrc.read(utf8("[00:01.00]<00:01.00>a<00:01.50><00:02.00>b<00:02.50> <00:03.00>c")),
       "[1000-1500 a false, 1500-2000  true, 2000-2500 b false, 2500-3000   false, 3000-4000 c false]"},
      {Zolrc.read(utf8("[00:01.00]plain")), "[]"},
    };
    for (Object[] c : cases) {
      Line line = ((Lyrics) c[0]).lines.get(0);
      List<String> got = new ArrayList<>();
      StringBuilder sung = new StringBuilder();
      for (Word w : line.words()) {
        got.add(w + " " + w.isGap());
        if (!w.isGap()) sung.append(w.text());
      }
      assertEquals(c[1], got.toString());
      if (!line.words().isEmpty()) assertEquals(line.plainText(), sung.toString());
    }
  }

  @Test
  public void ranksTheLyricsFilesOfASong() {
    List<String> names =
        List.of("Song.lrc", "Lyrics/Song.ttml", "song.en.lrc", "Cover.jpg", "Song.de.lrc", "Songs.lrc", "Lyrics/Song.lrc");
    assertEquals(List.of("Lyrics/Song.ttml", "Song.lrc", "Lyrics/Song.lrc", "Song.de.lrc", "song.en.lrc"),
        Zolrc.rankLyrics("/music/Song.mp3", names));
    assertEquals(List.of("Lyrics/Song.ttml", "song.en.lrc", "Song.lrc", "Lyrics/Song.lrc", "Song.de.lrc"),
        Zolrc.rankLyrics("Song.mp3", names, "en"));
    assertEquals(List.of("Song.lrc", "Lyrics/Song.lrc", "Song.de.lrc", "song.en.lrc"),
        Zolrc.rankLyrics("Song.mp3", names, "xx", ".lrc,.jpg"));
    // Names beyond the Basic Multilingual Plane cross whole.
    assertEquals(List.of("\uD83C\uDFB5 Ode.lrc"), Zolrc.rankLyrics("\uD83C\uDFB5 ode.flac", List.of("\uD83C\uDFB5 Ode.lrc", "\uD83C\uDFB6 Ode.lrc")));
    assertEquals(List.of(), Zolrc.rankLyrics("Song.mp3", List.of()));
    assertThrows(NullPointerException.class, () -> Zolrc.rankLyrics(null, names));
  }

  @Test
  public void findsTheLyricsFileOfASong() throws IOException {
    Path dir = Files.createTempDirectory("zolrc-java-find");
    Path song = dir.resolve("Chanson lé.mp3");
    assertNull(Zolrc.findLyrics(song));
    Files.createDirectories(dir.resolve("Lyrics"));
    Files.write(dir.resolve("Chanson lé.lrc"), utf8(SONG));
    Files.write(dir.resolve("Lyrics/chanson LÉ.ttml"), utf8(SONG)); // É is no A-Z: it does not fold
    assertEquals(dir.resolve("Chanson lé.lrc"), Zolrc.findLyrics(song));
    Files.write(dir.resolve("Lyrics/Chanson lé.ttml"), utf8(SONG));
    assertEquals(dir.resolve("Lyrics/Chanson lé.ttml"), Zolrc.findLyrics(song));
    IOException e = assertThrows(IOException.class, () -> Zolrc.findLyrics(dir.resolve("none/Song.mp3")));
    assertEquals("cannot read the folder " + dir + "/none/: No such file or directory", e.getMessage());
    for (String f : new String[] {"Lyrics/chanson LÉ.ttml", "Lyrics/Chanson lé.ttml", "Lyrics", "Chanson lé.lrc", ""})
      Files.delete(dir.resolve(f));
  }

  @Test
  public void writesLyricsIntoAudioFiles() throws IOException {
    String fixtures = System.getProperty("zolrc.fixtures");
    org.junit.Assume.assumeTrue("the tag reader's fixtures", fixtures != null);
    Path dir = Files.createTempDirectory("zolrc-java-embed");
    Path song = dir.resolve("Chanson lé.mp3");
    Files.copy(Path.of(fixtures, "none.mp3"), song);
    byte[] lrc = utf8("[00:01.00]<00:01.00>Hello <00:01.50>wörld\n[00:03.00]Bye\n");
    Embedded e = Zolrc.embed(song, lrc, 0, "deu");
    assertEquals(e.error, Lyrics.OK, e.status);
    assertEquals("[SYLT deu synced, USLT deu]", e.payloads.toString());
    assertFalse(e.linksBroken());
    // Read back by the tag reader: the lines written.
    Lyrics l = Zolrc.parseAudio(song.toString(), 0);
    assertEquals("[1000-3000 Hello <00:01.50>wörld<00:03.00>, 3000-6000 Bye]", l.lines.toString());
    // A file with lyrics is left alone without EMBED_REPLACE; a dry run changes nothing.
    byte[] before = Files.readAllBytes(song);
    assertEquals(Embedded.HAS_LYRICS, Zolrc.embed(song, lrc, 0).status);
    Embedded dry = Zolrc.embed(song, utf8("[00:02.00]Other"), Zolrc.EMBED_REPLACE | Zolrc.EMBED_DRY_RUN);
    assertEquals(Lyrics.OK, dry.status);
    assertEquals("[02:00.00]Other\n".replace("02:00", "00:02"), dry.payloads.get(0).text());
    assertTrue(java.util.Arrays.equals(before, Files.readAllBytes(song)));
    // Failures say why, and leave the song as it was.
    Embedded bad = Zolrc.embed(song, utf8("no lyrics here"), Zolrc.EMBED_REPLACE);
    assertEquals(Lyrics.ERR_INVALID, bad.status);
    assertTrue(bad.error, bad.error.startsWith("the lyrics do not parse: "));
    assertEquals(Lyrics.ERR_NULL, Zolrc.embed(song, null, 0).status);
    assertEquals(Lyrics.ERR_NULL, Zolrc.embed(null, lrc, 0).status);
    assertEquals(Lyrics.ERR_IO, Zolrc.embed(dir.resolve("missing.mp3"), lrc, 0).status);
    assertTrue(java.util.Arrays.equals(before, Files.readAllBytes(song)));
    Files.delete(song);
    Files.delete(dir);
  }

  @Test
  public void readsSrt() {
    Lyrics l = Zolrc.parse(utf8("1\n00:00:01,000 --> 00:00:02,500\nHello\nworld\n\n"), null, Zolrc.FORMAT_SRT);
    assertEquals(Lyrics.OK, l.status);
    assertEquals("[1000-2500 Hello\nworld]", l.lines.toString());
  }

  @Test
  public void readsAndWritesTtml() {
    String ttml = "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\">"
        + "<head><metadata><ttm:agent type=\"person\" xml:id=\"v1\"><ttm:name>Ada</ttm:name></ttm:agent>"
        + "</metadata></head><body><div>"
        + "<p begin=\"1s\" end=\"3s\" ttm:agent=\"v1\"><span begin=\"1s\" end=\"2s\">Paper</span> "
        + "<span begin=\"2s\" end=\"3s\">moons</span><span ttm:role=\"x-bg\">(echo)</span>"
        + "<span ttm:role=\"x-translation\" xml:lang=\"es\">Lunas</span></p></div></body></tt>";
    byte[] bytes = utf8(ttml);
    assertEquals(Zolrc.FORMAT_TTML, Zolrc.detectFormat(bytes));
    Lyrics l = Zolrc.parse(bytes, null, Zolrc.FORMAT_AUTO);
    assertEquals(Lyrics.OK, l.status);
    // The file states its roles: they come without the ROLES flag.
    assertEquals(3, l.lines.size());
    assertEquals(Line.TRANSLATION, l.lines.get(1).role());
    assertEquals("es", l.lines.get(1).lang());
    assertEquals(Line.BACKGROUND, l.lines.get(2).role());
    assertEquals("Ada", l.voices().get(0).name());
    assertEquals(2, l.lines.get(0).words().size());
    // The caller may reuse its array: the writers parse the copy kept.
    java.util.Arrays.fill(bytes, (byte) ' ');
    String written = l.toTtml();
    assertTrue(written, written.contains("<span begin=\"00:00:01.000\" end=\"00:00:02.000\">Paper</span> "));
    Lyrics again = Zolrc.parse(utf8(written), null, Zolrc.FORMAT_TTML);
    assertEquals(l.lines.toString(), again.lines.toString());
    assertEquals(written, again.toTtml());
    assertEquals(written, l.toTtml(0));
    // Translations inline, for readers that know only that form: the same result read back.
    String inline = l.toTtml(Zolrc.TTML_INLINE);
    assertFalse(inline, inline.contains("<iTunesMetadata"));
    assertTrue(inline, inline.contains("<span ttm:role=\"x-translation\" xml:lang=\"es\">Lunas</span>"));
    assertEquals(l.lines.toString(), Zolrc.parse(utf8(inline), null, Zolrc.FORMAT_TTML).lines.toString());
    assertEquals("1\n00:00:01,000 --> 00:00:03,000\nPaper moons\nLunas\n\n", l.toSrt());
    // Any format of the table through one call: each format's own writer, LRC the Java one.
    assertEquals(written, l.toFormat(Zolrc.FORMAT_TTML));
    assertEquals(l.toSrt(), l.toFormat(Zolrc.FORMAT_SRT | Zolrc.ROLES));
    assertEquals(l.toLrc(), l.toFormat(Zolrc.FORMAT_LRC));
    assertNull(l.toFormat(Zolrc.FORMAT_AUTO));
    assertNull(l.toFormat(14 << 8));
    // From LRC too; and null where the result cannot be written.
    assertTrue(Zolrc.parse(utf8("[00:01.00]x\n")).toTtml().contains(">x</p>"));
    assertNull(Zolrc.parse(utf8("[offset:5000]\n[00:01.00]early\n")).toTtml());
    // SRT has no time before 0: such times are written as 0.
    assertEquals("1\n00:00:00,000 --> 00:00:00,000\nearly\n\n", Zolrc.parse(utf8("[offset:5000]\n[00:01.00]early\n")).toSrt());
    assertEquals(-1, Zolrc.detectFormat(utf8("plain words")));
    // A file's name decides where the content does not tell: a dialect only, never LRC.
    assertEquals(8 << 8, Zolrc.detectFormat(utf8("[00:01.00]a line\n"), "Song.eslrc"));
    assertEquals(Zolrc.FORMAT_LRC, Zolrc.detectFormat(utf8("[00:01.00]a line\n"), "song.xml"));
    assertEquals(-1, Zolrc.detectFormat(utf8("plain words"), "song.txt"));
    assertEquals(-1, Zolrc.detectFormat(utf8("plain words"), null));
  }

  // One word-timed line in each dialect: told by its content, read by its flag into the same
  // line and words, and written by each dialect's writer as that writer writes it.
  @Test
  public void readsAndWritesTheDialects() {
    Object[][] dialects = {
        {Zolrc.FORMAT_YRC, "[1000,1000](1000,500,0)Hel(1500,500,0)lo\n"},
        {Zolrc.FORMAT_QRC, "[1000,1000]Hel(1000,500)lo(1500,500)\n"},
        {Zolrc.FORMAT_KRC, "[1000,1000]<0,500,0>Hel<500,500,0>lo\n"},
        {Zolrc.FORMAT_LYS, "[4]Hel(1000,500)lo(1500,500)\n"},
        {Zolrc.FORMAT_ESLRC, "[00:01.00]Hel[00:01.50]lo[00:02.00]\n"},
    };
    for (Object[] d : dialects) {
      int format = (Integer) d[0];
      byte[] bytes = utf8((String) d[1]);
      assertEquals((String) d[1], format, Zolrc.detectFormat(bytes));
      for (int flags : new int[] {format, Zolrc.FORMAT_AUTO}) {
        Lyrics l = Zolrc.parse(bytes, null, flags);
        assertEquals(l.error, Lyrics.OK, l.status);
        assertEquals(1, l.lines.size());
        Line line = l.lines.get(0);
        assertEquals((String) d[1], "1000-2000 Hello", line.startMs() + "-" + line.endMs() + " " + line.plainText());
        assertEquals("[1000-1500 Hel, 1500-2000 lo]", line.words().toString());
      }
      // Every dialect's writer from any of them: the same line in each form.
      Lyrics l = Zolrc.parse(bytes, null, format);
      for (Object[] to : dialects) {
        int target = (Integer) to[0];
        // LYS writes its side 1 only from a reading with roles: without them, no voice.
        String expected = target == Zolrc.FORMAT_LYS ? "[3]Hel(1000,500)lo(1500,500)\n" : (String) to[1];
        assertEquals(expected, l.toFormat(target));
      }
      assertEquals("[type:LyricifyLines]\n[1000,2000]Hello\n", l.toFormat(Zolrc.FORMAT_LYL));
    }
    // LYL has no words; its mark tells it.
    assertEquals(Zolrc.FORMAT_LYL, Zolrc.detectFormat(utf8("[type:LyricifyLines]\n[1000,2500]Hello\n")));
    Lyrics lines = Zolrc.parse(utf8("[type:LyricifyLines]\n[1000,2500]Hello\n[2000,3000]world\n"), null, Zolrc.FORMAT_AUTO);
    assertEquals("[1000-2500 Hello, 2000-3000 world]", lines.lines.toString());
    assertEquals("[1000,1500]Hello\n[2000,1000]world\n", lines.toFormat(Zolrc.FORMAT_QRC));
    // With roles, what LYS carries: side 1 as voice v1, a background line of the line before it.
    Lyrics lys = Zolrc.parse(utf8("[4]Hel(1000,500)lo(1500,500)\n[6](echo)(1600,400)\n"), null,
        Zolrc.FORMAT_LYS | Zolrc.ROLES);
    assertEquals(Lyrics.OK, lys.status);
    assertEquals("v1", lys.lines.get(0).voice());
    assertEquals(Line.BACKGROUND, lys.lines.get(1).role());
    assertEquals(0, lys.lines.get(1).parent());
    assertEquals("[4]Hel(1000,500)lo(1500,500)\n[6](echo)(1600,400)\n", lys.toFormat(Zolrc.FORMAT_LYS));
    // The background line in brackets where a format marks it so; an encrypted KRC refused.
    assertEquals("[1000,1000](1000,500,0)Hel(1500,500,0)lo\n[1600,400](1600,400,0)\uFF08echo\uFF09\n",
        lys.toFormat(Zolrc.FORMAT_YRC));
    Lyrics encrypted = Zolrc.parse(utf8("krc1\u0001\u0002"), null, Zolrc.FORMAT_AUTO);
    assertEquals(Lyrics.ERR_INVALID, encrypted.status);
    assertEquals("KRC: encrypted; decrypt it first", encrypted.error);
  }

  // Strings that recur with others between them (a language every translation shares, after
  // the main lines that have none) each cross as themselves.
  @Test
  public void aStringAgainAfterOthersCrossesWhole() {
    String ttml = "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:itunes=\"http://music.apple.com/lyric-ttml-internal\">"
        + "<head><metadata><iTunesMetadata xmlns=\"http://music.apple.com/lyric-ttml-internal\"><translations>"
        + "<translation xml:lang=\"es\"><text for=\"L1\">Lunas</text><text for=\"L2\">Estrellas</text>"
        + "<text for=\"L3\">Aguanta</text></translation></translations></iTunesMetadata></metadata></head>"
        + "<body><div><p begin=\"1s\" end=\"2s\" itunes:key=\"L1\">Paper moons</p>"
        + "<p begin=\"3s\" end=\"4s\" itunes:key=\"L2\">Glass stars</p>"
        + "<p begin=\"5s\" end=\"6s\" itunes:key=\"L3\">Hold on</p></div></body></tt>";
    Lyrics l = Zolrc.read(utf8(ttml));
    List<String> got = new ArrayList<>();
    for (Line line : l.lines) got.add(line.role() + " " + line.lang() + " " + line.text());
    assertEquals(List.of("0 null Paper moons", "2 es Lunas", "0 null Glass stars", "2 es Estrellas", "0 null Hold on",
        "2 es Aguanta"), got);
  }

  @Test
  public void toLrcFoldsTheOffsetIntoStamps() {
    Lyrics l = Zolrc.parse(utf8("[offset:500]\n[00:10.00]<00:10.00>Hold <00:10.50>on\n[00:12]plain"));
    assertEquals("[00:09.50]<00:09.50>Hold <00:10.00>on\n[00:11.50]plain\n", l.toLrc());
    // Read back, every word keeps its time.
    Lyrics again = Zolrc.parse(utf8(l.toLrc()));
    assertEquals(l.lines.get(0).words().toString(), again.lines.get(0).words().toString());
  }

  @Test
  public void textsMadeOnFirstUseAreTheSameFromAnyThread() throws Exception {
    Lyrics l = Zolrc.parse(utf8("[00:01][00:02]shared\n[00:03]x <00:03.5>y"));
    ExecutorService pool = Executors.newFixedThreadPool(4);
    List<Future<String>> got = new ArrayList<>();
    for (int t = 0; t < 8; t++) {
      got.add(pool.submit(() -> l.lines.get(0).text() + "|" + l.lines.get(1).text() + "|" + l.lines.get(2).plainText()
          + "|" + l.lines.get(2).words()));
    }
    for (Future<String> r : got) assertEquals("shared|shared|x y|[3000-3500 x , 3500-6000 y]", r.get());
    pool.shutdown();
    Lyrics fresh = Zolrc.parse(utf8("[00:01][00:02]shared"));
    assertTrue(fresh.lines.get(1).text() == fresh.lines.get(0).text());  // one String for a group's text
    // A long run of one text, read from its end: no deep recursion, one String.
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < 200_000; i++) b.append("[0:").append(i / 100).append('.').append(i % 100).append(']');
    Lyrics run = Zolrc.parse(utf8(b.append("same").toString()));
    assertTrue(run.lines.get(199_999).text() == run.lines.get(0).text());
  }

  @Test
  public void aLineWhoseOnlyStampClosesIt() {
    Line l = Zolrc.parse(utf8("[00:01]<00:02>")).lines.get(0);
    assertEquals("<00:02>", l.text());
    assertEquals("", l.plainText());
    assertTrue(l.words().isEmpty());
  }

  @Test
  public void moreWordsThanAJavaArrayHolds() {
    // 2.1 M time tags share one text of 2,000 stamps: 2^32 + 1,704 words, which an int32 count
    // would wrap to a small number, and past any int[].
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < 2_147_484; i++) b.append("[0:0]");
    for (int i = 0; i < 2000; i++) b.append("<0:0>a");
    byte[] song = utf8(b.toString());
    assertThrows(OutOfMemoryError.class, () -> Zolrc.parse(song));
    assertEquals(1, Zolrc.parse(utf8("[00:01]after")).lines.size());  // and the binding goes on
  }

  @Test
  public void aSongOfManyLines() {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < 100000; i++) b.append('[').append(i / 6000).append(':').append(i / 100 % 60).append('.')
        .append(i % 100).append("]line ").append(i).append(" <00:01>w\n");
    Lyrics l = Zolrc.parse(utf8(b.toString()));
    assertEquals(100000, l.lines.size());
    assertEquals("line 99999 <00:01>w", l.lines.get(99999).text());
    assertEquals("line 99999 w", l.lines.get(99999).plainText());
    assertEquals(2, l.lines.get(5).words().size());
  }
}

// A complete program on zolrc's Java binding: it prints the lyrics of each file it is given,
// as a player would show them, whatever the file is. Zolrc.read takes a file as the zolrc
// program does: a song (MP3, FLAC, Ogg, M4A, WAV, ...) through the lyrics in its tags, TTML and
// SRT by their content, LRC in any encoding with its voices, background lines and translations.
//
//   javac -cp /usr/local/share/java/zolrc.jar ShowLyrics.java
//   java -Djava.library.path=/usr/local/lib/zolrc -cp /usr/local/share/java/zolrc.jar:. \
//       ShowLyrics song.mp3 ../paper-moons.ttml duet.lrc
//
// Each main line is printed with its time and its singer; a line with word timings shows its
// words split by '|'; the lines that go with it (a background line, a translation) follow it,
// indented. The status is 0 when every file had synced lyrics.
import java.io.IOException;
import java.util.List;
import org.zolrc.AudioPayload;
import org.zolrc.Line;
import org.zolrc.Lyrics;
import org.zolrc.Voice;
import org.zolrc.Word;
import org.zolrc.Zolrc;

public final class ShowLyrics {
  public static void main(String[] args) {
    if (args.length == 0) {
      System.err.println("usage: ShowLyrics FILE...");
      System.exit(2);
    }
    boolean all = true;
    for (String path : args) all &= show(path);
    System.exit(all ? 0 : 1);
  }

  private static boolean show(String path) {
    System.out.println("== " + path);
    Lyrics lyrics = Zolrc.read(path);
    if (!lyrics.ok()) {
      System.out.println("   " + lyrics.error);
      // A song whose tags hold lyrics without times: show them as they are.
      if (lyrics.status == Lyrics.ERR_EMPTY && lyrics.error.equals("no synced lyrics")) showUnsynced(path);
      return false;
    }
    String title = lyrics.metadata.get("ti"), artist = lyrics.metadata.get("ar");
    if (title != null) System.out.println("   " + title + (artist != null ? " by " + artist : ""));
    for (Line line : lyrics.lines) {
      if (line.role() == Line.MAIN) {
        System.out.println(time(line.startMs()) + " " + singer(lyrics, line) + sung(line));
      } else {
        System.out.println("             " + role(line) + ": " + sung(line));
      }
    }
    return true;
  }

  // The text, or with word timings each word apart: the gaps between words have no text, and
  // are left out.
  private static String sung(Line line) {
    List<Word> words = line.words();
    if (words.isEmpty()) return line.plainText();
    StringBuilder b = new StringBuilder();
    for (Word w : words) {
      if (w.isGap()) continue;
      if (b.length() > 0) b.append('|');
      b.append(w.text());
    }
    return b.toString();
  }

  // "Ada: " for a line whose voice has a name (TTML's agents), "v1: " for a voice without one.
  private static String singer(Lyrics lyrics, Line line) {
    String id = line.voice();
    if (id == null) return "";
    for (Voice v : lyrics.voices()) {
      if (v.id().equals(id) && v.name() != null) return v.name() + ": ";
    }
    return id + ": ";
  }

  private static String role(Line line) {
    switch (line.role()) {
      case Line.BACKGROUND:
        return "background";
      case Line.TRANSLATION:
        return "translation" + (line.lang() != null ? " " + line.lang() : "");
      default:
        return "romanization" + (line.lang() != null ? " " + line.lang() : "");
    }
  }

  private static void showUnsynced(String path) {
    try {
      for (AudioPayload p : Zolrc.audioPayloads(path)) {
        System.out.println("   " + p + ":");
        for (String row : p.text().split("\n")) System.out.println("   | " + row);
      }
    } catch (IOException e) {
      System.out.println("   " + e.getMessage());
    }
  }

  // [mm:ss.cc], as LRC writes a time.
  private static String time(int ms) {
    return String.format("   [%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
  }
}

// A JVM program run against an installed zolrc: the jar on the class path,
// the JNI library's folder as java.library.path, nothing else. Given a song,
// it reads it through the tag reader's JNI library too, as Zolrc.read does.
import java.io.IOException;
import org.zolrc.Lyrics;
import org.zolrc.Zolrc;

public final class JavaConsumer {
  public static void main(String[] args) throws IOException {
    Lyrics l = Zolrc.read("[ti:Song]\n[00:01.00]Hello\n[00:02.50]World\n".getBytes(java.nio.charset.StandardCharsets.UTF_8));
    if (!l.ok() || l.lines.size() != 2 || !"World".equals(l.lines.get(1).text()) || !"Song".equals(l.metadata.get("ti")))
      System.exit(1);
    System.out.println(l.lines.get(1).text());
    if (args.length == 0) return;
    Lyrics song = Zolrc.read(args[0]);
    if (!song.ok()) {
      System.out.println(song.error);
      System.exit(2);
    }
    System.out.println(song.lines.get(0).plainText());
    System.out.println(Zolrc.audioPayloads(args[0]).size() + " payloads");
  }
}

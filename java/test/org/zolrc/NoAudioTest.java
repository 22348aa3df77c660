package org.zolrc;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertThrows;
import static org.junit.Assert.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.Assume;
import org.junit.Test;

/**
 * The binding where the tag reader's library is not installed (run-tests.sh runs this class on
 * its own, with a library folder that holds libzolrc_jni alone): a song is refused with a
 * reason that names the audio call and the library, every time, and lyrics read as before.
 */
public class NoAudioTest {
  private static String fixtures() {
    Assume.assumeTrue("run without the tag reader's library", System.getProperty("zolrc.noaudio") != null);
    return System.getProperty("zolrc.fixtures");
  }

  @Test
  public void songsAreRefusedWithTheReason() throws Exception {
    String song = fixtures() + "/sylt-uslt.mp3";
    byte[] bytes = Files.readAllBytes(Path.of(song));
    for (int round = 0; round < 2; round++) {
      Lyrics l = Zolrc.read(song);
      assertEquals(Lyrics.ERR_INVALID, l.status);
      assertTrue(l.error, l.error.startsWith(song + ": an audio file, whose lyrics Zolrc.parseAudio reads from its tags; "
          + "the tag reader's library libzolrc_audio_jni could not be loaded: "));
      assertTrue(l.lines.isEmpty());
      Lyrics b = Zolrc.read(bytes);
      assertEquals(Lyrics.ERR_INVALID, b.status);
      assertTrue(b.error, b.error.startsWith("an audio file, whose lyrics Zolrc.parseAudio reads"));
      UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class, () -> Zolrc.parseAudio(song, 0));
      assertTrue(e.getMessage(), e.getMessage().contains("libzolrc_audio_jni"));
      assertThrows(UnsatisfiedLinkError.class, () -> Zolrc.audioPayloads(song));
    }
    assertEquals("[1000-4000 Paper moons]", Zolrc.read("[00:01.00]Paper moons\n".getBytes("UTF-8")).lines.toString());
  }
}

package org.zolrc;

import java.util.List;

/**
 * What {@link Zolrc#embed} did: its status and reason, the lyrics payloads of the file written
 * (as read back; with {@link Zolrc#EMBED_DRY_RUN} those it would have; for a file that has
 * lyrics, its own), and what it found beside its work.
 */
public final class Embedded {
  /** The status of a file that has lyrics, written without {@link Zolrc#EMBED_REPLACE}: left alone. */
  public static final int HAS_LYRICS = 2;

  /** {@link Lyrics#OK}, {@link #HAS_LYRICS}, or a failure ({@link Lyrics#ERR_INVALID}, ...): the song is then as it was. */
  public final int status;

  /**
   * Why it failed, "" when it did not; when it did not, but {@link #folderUnsynced()}, why the
   * folder could not be flushed ("rewritten, but its folder cannot be synced: ...").
   */
  public final String error;

  public final List<AudioPayload> payloads;

  private final int notes;

  Embedded(int status, String error, List<AudioPayload> payloads, int notes) {
    this.status = status;
    this.error = error;
    this.payloads = payloads;
    this.notes = notes;
  }

  /** The song had other names (hard links), which keep the old bytes. */
  public boolean linksBroken() {
    return (notes & 1) != 0;
  }

  /** The song was written, but its folder could not be flushed to disk. */
  public boolean folderUnsynced() {
    return (notes & 2) != 0;
  }

  @Override
  public String toString() {
    return status == Lyrics.OK ? "written " + payloads : status + " " + error;
  }
}

package org.zolrc;

/**
 * The tag reader's native side (libzolrc_audio_jni, on TagLib), loaded when a host first asks
 * for an audio file's lyrics, so that a host that never does needs neither it nor TagLib.
 */
final class AudioNative {
  private AudioNative() {}

  // Why the library could not be loaded, or null. Kept, so that every call says so alike: a class
  // whose initialiser threw would give NoClassDefFoundError from the second use on.
  private static final UnsatisfiedLinkError MISSING = load();

  private static UnsatisfiedLinkError load() {
    try {
      System.loadLibrary("zolrc_audio_jni");
      return null;
    } catch (UnsatisfiedLinkError e) {
      return e;
    }
  }

  /** Throws an {@link UnsatisfiedLinkError} that names the library when it could not be loaded. */
  static void require() {
    if (MISSING == null) return;
    UnsatisfiedLinkError e = new UnsatisfiedLinkError(
        "the tag reader's library libzolrc_audio_jni could not be loaded: " + MISSING.getMessage());
    e.initCause(MISSING);
    throw e;
  }

  static native Object[] open(byte[] path);

  static native Object[] openBytes(byte[] data);

  static native Object[] embed(byte[] path, byte[] lyrics, int flags, byte[] lang);

  static native int embedNotes();
}

package org.zolrc;

/**
 * The tag reader's native side (libzolrc_audio_jni, on TagLib), loaded when a host first asks
 * for an audio file's lyrics, so that a host that never does needs neither it nor TagLib.
 */
final class AudioNative {
  private AudioNative() {}

  static {
    System.loadLibrary("zolrc_audio_jni");
  }

  static native Object[] open(byte[] path);
}

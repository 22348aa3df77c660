package org.zolrc;

import java.nio.charset.StandardCharsets;
import java.util.List;

/**
 * One result as it crossed from the native side: the numbers in {@code v} (counts, offset,
 * status, dropped texts, voices or -1 without the roles reading, then line starts, ends, word
 * counts and whether a plain text of its own follows, then word starts and ends, then with roles
 * each line's role, parent and voice) and every string's UTF-8 bytes in {@code utf8}, at the
 * (start, length) pairs of {@code bounds}, in this order: the error, the line texts, the plain
 * texts of their own, the word texts, ti, ar, al, by, the warnings, the other tags, the engine's
 * LRC (or none), then with roles each line's language and each voice's id, name and type.
 *
 * <p>Line texts, plain texts and words are made on first use, so that a parse costs the objects
 * a player reads and no more. What is made is kept; two threads that make the same string at once
 * each make an equal one, which is harmless, as String's own hash is.
 */
final class Source {
  final int[] v;
  private final byte[] utf8;
  private final int[] bounds;
  private final String[] strings;
  final int n, words, starts, ends, counts, hasPlain, wordStarts, wordEnds;
  final int firstPlain, firstWord, firstMeta;
  final boolean roles;
  final int voices, roleOf, parentOf, voiceOf; // with roles: where the per-line numbers begin
  final int firstLang, firstVoice; // with roles: where the languages and voices begin among the strings
  private volatile int[] lineStrings; // per line: the string index of its plain text, then of its first word

  Source(int[] v, byte[] utf8, int[] bounds) {
    this.v = v;
    this.utf8 = utf8;
    this.bounds = bounds;
    this.strings = new String[bounds.length / 2];
    n = v[0];
    words = v[1];
    roles = v[7] >= 0;
    voices = roles ? v[7] : 0;
    starts = 8;
    ends = starts + n;
    counts = ends + n;
    hasPlain = counts + n;
    wordStarts = hasPlain + n;
    wordEnds = wordStarts + words;
    roleOf = wordEnds + words;
    parentOf = roleOf + n;
    voiceOf = parentOf + n;
    int plains = 0;
    for (int i = 0; i < n; i++) plains += v[hasPlain + i];
    firstPlain = 1 + n;
    firstWord = firstPlain + plains;
    firstMeta = firstWord + words;
    firstLang = firstMeta + 4 + v[2] + v[3] + 1; // past metadata, warnings, other tags and the LRC
    firstVoice = firstLang + n;
  }

  /**
   * String {@code k}, decoded from UTF-8 as Java always decodes it: each ill-formed sequence
   * becomes U+FFFD. One whose bytes are the one's before it (lines of a group share their text)
   * is that same String (two threads that make it at once may each make one).
   */
  String string(int k) {
    String s = strings[k];
    if (s != null) return s;
    int start = bounds[2 * k], length = bounds[2 * k + 1];
    if (length < 0) return null;
    // Back through the strings with these same bytes, to one made already or to the first of
    // them; all of them then share it. Walked forward, each step goes back one string.
    int first = k;
    while (first > 0 && bounds[2 * first - 2] == start && bounds[2 * first - 1] == length) {
      if (strings[--first] != null) break;
    }
    s = strings[first];
    if (s == null) s = new String(utf8, start, length, StandardCharsets.UTF_8);
    for (int i = first; i <= k; i++) strings[i] = s;
    return s;
  }

  String text(int line) {
    return string(1 + line);
  }

  int role(int line) {
    return roles ? v[roleOf + line] : Line.MAIN;
  }

  int parent(int line) {
    return roles ? v[parentOf + line] : -1;
  }

  String voice(int line) {
    int k = roles ? v[voiceOf + line] : -1;
    return k < 0 ? null : string(firstVoice + 3 * k);
  }

  String lang(int line) {
    return roles ? string(firstLang + line) : null;
  }

  String plainText(int line) {
    return v[hasPlain + line] == 0 ? text(line) : string(lineStrings()[2 * line]);
  }

  List<Word> words(int line) {
    int count = v[counts + line];
    if (count == 0) return List.of();
    int first = lineStrings()[2 * line + 1] - firstWord; // the line's first word, among all words
    Word[] ws = new Word[count];
    for (int k = 0; k < count; k++) {
      int w = first + k;
      ws[k] = new Word(v[wordStarts + w], v[wordEnds + w], string(firstWord + w));
    }
    return List.of(ws);
  }

  // Where each line's plain text and words are among the strings, counted once when first asked.
  private int[] lineStrings() {
    int[] at = lineStrings;
    if (at != null) return at;
    at = new int[2 * n];
    for (int i = 0, plain = firstPlain, word = firstWord; i < n; i++) {
      at[2 * i] = plain;
      at[2 * i + 1] = word;
      plain += v[hasPlain + i];
      word += v[counts + i];
    }
    lineStrings = at;
    return at;
  }
}

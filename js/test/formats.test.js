// Every format of the engine's table, written and read back: a format the
// engine gains is tested here with no change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { song, zolrc } from './helpers.js';

const source = [
  '[ti:Title 夢]', '[ar:Artist]', '[00:01.00]v1: <00:01.00>Hold <00:01.60>on 😀<00:02.40>',
  '[00:01.00][tr:de]Halt durch', '[bg:<00:01.80>ooh <00:02.10>yeah<00:02.30>]', '[00:03.50]v2: second line',
  '[00:06.00]third & <last>',
].join('\n');

// A main line's start and first text line (a cue of SRT holds its translations as more lines).
const mains = (r) => r.lines.filter((l) => l.role === 'main').map((l) => [l.start, l.plainText.split('\n')[0]]);

test('each format writes a text that reads back as that format, main lines whole', () => {
  const r = zolrc.parse(source);
  for (const format of zolrc.formats()) {
    const text = r.to(format);
    assert.equal(typeof text, 'string', format);
    const back = zolrc.parse(text, { format });
    assert.equal(back.status, zolrc.Status.OK, `${format}: ${back.error}`);
    assert.deepEqual(mains(back), mains(r), format);
    // Written again, the text is the same.
    assert.equal(back.to(format), text, `${format} twice`);
    // And read by content, it is that format.
    assert.equal(zolrc.detectFormat(text), format, `${format} by content`);
  }
});

test('LRC and TTML keep roles, voices, languages and words', () => {
  const r = zolrc.parse(source);
  const shape = (x) => x.lines.map((l) => [l.role, l.parent, l.voice, l.lang, l.start, l.end, l.plainText,
    l.words.map((w) => [w.start, w.end, w.text])]);
  for (const format of ['lrc', 'ttml']) {
    const back = zolrc.parse(r.to(format), { format });
    assert.deepEqual(shape(back), shape(r), format);
    assert.deepEqual(back.voices.map((v) => v.id), ['v1', 'v2'], format);
    assert.equal(back.metadata.ti, 'Title 夢', format);
  }
});

// LYS and ESLRC time a line by its words: a line whose first word starts
// elsewhere (a word stamp before its line's time) starts there when written.
const timedByWords = new Set(['lys', 'eslrc']);
const starts = (r, format) => r.lines.filter((l) => l.role === 'main')
  .map((l) => (timedByWords.has(format) && l.words.length ? l.words[0].start : l.start))
  .sort((a, b) => a - b);

test('generated songs: every written format reads back with the same main lines', () => {
  for (let seed = 1; seed <= 40; seed++) {
    const r = zolrc.parse(song(seed));
    if (r.status !== zolrc.Status.OK) continue;
    for (const format of zolrc.formats()) {
      const text = r.to(format);
      if (text === null) continue; // what the writer cannot write exactly, it does not
      const back = zolrc.parse(text, { format });
      assert.deepEqual(starts(back, format), starts(r, format), `${format}, song ${seed}`);
    }
  }
});

test('a result that cannot be written gives null, not an exception', () => {
  // TTML cannot hold a time before 0; SRT writes it as 0.
  const r = zolrc.parse('[offset:5000]\n[00:01.00]early\n');
  assert.equal(r.lines[0].start, -4000);
  assert.equal(r.to('ttml'), null);
  assert.equal(r.to('srt'), '1\n00:00:00,000 --> 00:00:00,000\nearly\n\n');
  assert.match(r.to('lrc'), /\[offset:/);
});

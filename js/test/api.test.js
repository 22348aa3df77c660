// The package's calls: arguments, failures, lookup, detection and titles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { utf8, zolrc } from './helpers.js';

test('bad arguments throw a TypeError; a failed parse is a result', () => {
  const bad = [
    [() => zolrc.parse(42), 'a number for input'],
    [() => zolrc.parse(null), 'null'],
    [() => zolrc.parse({ length: 3 }), 'an object'],
    [() => zolrc.parse('x', 'lrc'), 'options as a string'],
    [() => zolrc.parse('x', { format: 'mp3' }), 'an unknown format'],
    [() => zolrc.parse('x', { format: 1 }), 'a format that is no string'],
    [() => zolrc.parse('x', { lenient: 'yes' }), 'lenient not a boolean'],
    [() => zolrc.parse('x', { roles: 1 }), 'roles not a boolean'],
    [() => zolrc.parse(utf8('x'), { encoding: 5 }), 'an encoding that is no string'],
    [() => zolrc.parse('[00:01.00]a').to('auto'), 'writing "auto"'],
    [() => zolrc.parse('[00:01.00]a').lineAt('1000'), 'a time as a string'],
    [() => zolrc.detectFormat(7), 'detectFormat of a number'],
    [() => zolrc.titleArtists(undefined), 'no title'],
    [() => zolrc.cleanTitle(3), 'a title that is no string'],
    [() => zolrc.formatOfName(null), 'no file name'],
  ];
  for (const [call, what] of bad) assert.throws(call, TypeError, what);
  const failures = [
    ['', zolrc.Status.EMPTY, 'empty input'],
    ['plain words', zolrc.Status.INVALID, "Invalid or empty LRC text. Can't find any lyrics."],
    ['[ti:x]\n[ar:y]', zolrc.Status.EMPTY, 'LRC has metadata but no lyric lines'],
    ['<tt xmlns="http://www.w3.org/ns/ttml"><head/></tt>', zolrc.Status.INVALID, 'TTML has no p element'],
    ['<tt xmlns="http://www.w3.org/ns/ttml"><p>', zolrc.Status.INVALID, 'TTML: no element found at 1:42'],
  ];
  for (const [input, status, error] of failures) {
    const r = zolrc.parse(input);
    assert.deepEqual([r.status, r.error, r.lines.length], [status, error, 0], input);
  }
  const ok = zolrc.parse(new Uint8Array(utf8('[00:01.00]a').buffer));
  assert.deepEqual([ok.status, ok.error], [zolrc.Status.OK, '']);
});

test('input as Uint8Array, ArrayBuffer, another view and string give one result', () => {
  const text = '[ti:t]\n[00:01.00]<00:01.00>a <00:01.40>b\n';
  const bytes = utf8(text);
  const framed = new Uint8Array(bytes.length + 8);
  framed.set(bytes, 4);
  const expected = JSON.stringify(zolrc.parse(text));
  for (const input of [bytes, bytes.buffer, new DataView(framed.buffer, 4, bytes.length), framed.subarray(4, 4 + bytes.length)]) {
    assert.equal(JSON.stringify(zolrc.parse(input)), expected);
  }
  // A string is read as its UTF-8 (a lone surrogate as U+FFFD, as
  // TextEncoder has it), written into the module in place or, when long,
  // encoded first; it is written back by to() the same way.
  const strings = [
    '[00:01.00]😀 夢 \uD800 x\uDFFF\n[00:02.00]é\n',
    `[ti:${'t'.repeat(10)}]\n${'[00:01.00]ab夢\n'.repeat(400000)}[00:02.00]\uD83D`,
  ];
  for (const text of strings) {
    const r = zolrc.parse(text);
    const b = zolrc.parse(utf8(text), { encoding: null });
    assert.equal(JSON.stringify(r), JSON.stringify(b), text.slice(0, 40));
    assert.equal(r.to('lrc'), b.to('lrc'));
  }
});

test('options: strict, without roles, a named format', () => {
  const text = '[00:01.00]v1: one\n[00:01.00]eins\n[00:05:64]x\n';
  const def = zolrc.parse(text);
  assert.deepEqual(def.lines.map((l) => [l.role, l.voice, l.text]), [['main', 'v1', 'one'], ['translation', null, 'eins'], ['main', null, 'x']]);
  const plain = zolrc.parse(text, { roles: false, lenient: false });
  assert.deepEqual(plain.lines.map((l) => [l.role, l.voice, l.text]), [['main', null, 'v1: one'], ['main', null, 'eins']]);
  assert.deepEqual(plain.voices, []);
  // SRT bytes read as LRC find no line; as SRT, their cue.
  const srt = '1\n00:00:01,000 --> 00:00:02,500\nhello\n';
  assert.equal(zolrc.parse(srt, { format: 'lrc' }).status, zolrc.Status.INVALID);
  assert.deepEqual(zolrc.parse(srt, { format: 'SRT' }).lines.map((l) => [l.start, l.end, l.text]), [[1000, 2500, 'hello']]);
});

test('lineAt and wordAt follow the engine: the first of the latest at or before the time, main lines only', () => {
  const r = zolrc.parse('[00:01.00]<00:01.00>a<00:02.00>b<00:01.50>c\n[00:03.00]two\n[00:03.00]zwei\n[00:03.00]v2: dos\n[bg:<00:03.50>ooh]\n[00:04.00]four\n');
  assert.deepEqual(r.lines.map((l) => [l.role, l.start]), [
    ['main', 1000], ['main', 3000], ['translation', 3000], ['main', 3000], ['background', 3500], ['main', 4000]]);
  const at = [[-5, -1], [999, -1], [1000, 0], [2999.9, 0], [3000, 1], [3600, 1], [4000, 5], [1e9, 5], [NaN, -1]];
  for (const [ms, line] of at) assert.equal(r.lineAt(ms), line, `lineAt(${ms})`);
  // Words in word order, stamps going backwards: the latest start at or before wins.
  const words = [[0, 999, -1], [0, 1000, 0], [0, 1600, 2], [0, 2500, 1], [1, 3500, -1], [4, 3600, 0], [9, 3600, -1], [-1, 3600, -1], [0.5, 1000, -1]];
  for (const [line, ms, word] of words) assert.equal(r.wordAt(line, ms), word, `wordAt(${line}, ${ms})`);
  // Without roles every line counts, ties to the first.
  const flat = zolrc.parse('[00:01.00]a\n[00:01.00]b\n', { roles: false });
  assert.equal(flat.lineAt(1000), 0);
});

test('formats, detection and file names', () => {
  const names = zolrc.formats();
  for (const name of ['lrc', 'ttml', 'srt']) assert.ok(names.includes(name), name);
  const detect = [
    ['[00:01.00]x', 'lrc'], ['\uFEFF  <?xml version="1.0"?><tt/>', 'ttml'], ['<tt xmlns="x">', 'ttml'],
    ['1\r\n00:00:01,000 --> 00:00:02,000\r\nx', 'srt'], ['just words', null], ['', null],
  ];
  for (const [input, format] of detect) {
    assert.equal(zolrc.detectFormat(input), format, input);
    assert.equal(zolrc.detectFormat(utf8(input)), format, input);
  }
  // Detection looks at the start only: a tag past its window is not seen.
  assert.equal(zolrc.detectFormat('x'.repeat(9000) + '[00:01.00]y'), null);
  // A name tells a dialect where the content does not; it never makes a file LRC.
  const eslrc = '[00:01.00]an ESLRC file of line-timed lines\n[00:02.00]reads as LRC by content\n';
  const named = [
    [eslrc, 'song.eslrc', 'eslrc'], [eslrc, 'song.lrc', 'lrc'], [eslrc, null, 'lrc'],
    ['just words', 'song.yrc', 'yrc'], ['just words', 'song.xml', null],
    ['1\n00:00:01,000 --> 00:00:02,000\nx', 'song.krc', 'srt'],
  ];
  for (const [input, name, format] of named) assert.equal(zolrc.detectFormat(input, name), format, `${name}`);
  assert.throws(() => zolrc.detectFormat('x', 5), TypeError);
  assert.equal(zolrc.detectFormat('just words', 'song.yrc\0.txt'), null, 'a name with a NUL is no file\'s');
  // UTF-16 with its mark is told as parse reads it, in either byte order.
  const utf16 = (text, big) => {
    const out = new Uint8Array(2 + 2 * text.length);
    out.set(big ? [0xfe, 0xff] : [0xff, 0xfe]);
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      out[2 + 2 * i + (big ? 1 : 0)] = c & 0xff;
      out[2 + 2 * i + (big ? 0 : 1)] = c >> 8;
    }
    return out;
  };
  for (const [input, format] of [['<tt xmlns="http://www.w3.org/ns/ttml"><body><div><p begin="1s" end="2s">夢</p></div></body></tt>', 'ttml'],
    ['1\n00:00:01,000 --> 00:00:02,000\n夢\n', 'srt'], ['[00:01.00]夢', 'lrc'], ['just words', null]]) {
    for (const big of [false, true]) {
      const bytes = utf16(input, big);
      assert.equal(zolrc.detectFormat(bytes), format, `${input} ${big ? 'BE' : 'LE'}`);
      if (format) assert.equal(zolrc.parse(bytes).lines[0]?.plainText, '夢');
    }
  }
  const files = [['song.LRC', 'lrc'], ['dir.x/song.ttml', 'ttml'], ['a.srt', 'srt'], ['song', null], ['song.mp3', null]];
  for (const [name, format] of files) assert.equal(zolrc.formatOfName(name), format, name);
});

test('titles: featured artists and the cleaned title', () => {
  const artists = [
    ['Song (feat. Bob & Alice)', ['Bob', 'Alice']],
    ['Song feat. 夢 (Live)', ['夢']],
    ['Plain', []],
  ];
  for (const [title, names] of artists) assert.deepEqual(zolrc.titleArtists(title), names, title);
  const clean = [['01 Song (Live)', 'Song'], ['  Tränen ft. X ', 'Tränen'], ['3 - 夢 [remix]', '夢'], ['', '']];
  for (const [title, cleaned] of clean) assert.equal(zolrc.cleanTitle(title), cleaned, title);
});

test('a result survives the next parse, and writes after it', () => {
  const first = zolrc.parse('[00:01.00]first\n');
  const second = zolrc.parse('[00:02.00]second\n');
  assert.equal(first.lines[0].text, 'first');
  assert.equal(first.to('lrc'), '[00:01.00]first\n');
  assert.equal(second.to('lrc'), '[00:02.00]second\n');
});

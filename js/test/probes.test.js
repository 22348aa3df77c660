// What a text can hold that a binding can get wrong: characters outside the
// Basic Multilingual Plane, CJK, bytes that are not UTF-8, a leading U+FEFF,
// NUL bytes, line-end mixes, legacy encodings, and length.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { utf8, zolrc } from './helpers.js';

const texts = (r) => r.lines.map((l) => l.text);

test('emoji and CJK keep every character, in texts, words, metadata and tags', () => {
  const r = zolrc.parse('[ti:🎵 夢]\n[ar:사랑]\n[re:😀]\n[00:01.00]<00:01.00>😀 <00:01.50>夢の<00:02.00>空 🎵\n[00:03.00]a😀b\n');
  assert.deepEqual(r.metadata, { ti: '🎵 夢', ar: '사랑' });
  assert.deepEqual(r.otherTags, ['re:😀']);
  assert.deepEqual(texts(r), ['<00:01.00>😀 <00:01.50>夢の<00:02.00>空 🎵', 'a😀b']);
  assert.equal(r.lines[0].plainText, '😀 夢の空 🎵');
  assert.deepEqual(r.lines[0].words.map((w) => w.text), ['😀 ', '夢の', '空 🎵']);
  // The same from bytes as from a string.
  assert.deepEqual(zolrc.parse(utf8('[00:03.00]a😀b')).lines[0].text, 'a😀b');
});

test('bytes that are not UTF-8 read as TextDecoder reads them, one U+FFFD a maximal ill-formed piece', () => {
  const cases = [
    [0xff], [0xc0, 0x80], [0xe0, 0x80, 0x80], [0xed, 0xa0, 0x80], [0xf0, 0x9f, 0x98], [0xf4, 0x90, 0x80, 0x80],
    [0xe6, 0x97], [0x80, 0x80, 0x41], [0xc3], [0xf0, 0x9f, 0x98, 0x80, 0xff, 0xe6, 0x97, 0xa5],
  ];
  for (const bad of cases) {
    const bytes = Uint8Array.from([...utf8('[00:01.00]x'), ...bad, ...utf8('y夢\n[00:02.00]next\n')]);
    // Bytes as they are: no guess turns them into another encoding.
    const r = zolrc.parse(bytes, { encoding: null });
    const expected = new TextDecoder().decode(Uint8Array.from([0x78, ...bad, ...utf8('y夢')]));
    assert.deepEqual(texts(r), [expected, 'next'], `bytes ${bad.map((b) => b.toString(16))}`);
  }
});

test('a string that starts with U+FEFF keeps it, and every string after it stays whole', () => {
  // The error text is empty, so the title's bytes open the result's text.
  const r = zolrc.parse('[ti:\uFEFFtitle]\n[00:01.00]one\n[00:02.00]two\n');
  assert.equal(r.metadata.ti, '\uFEFFtitle');
  assert.deepEqual(texts(r), ['one', 'two']);
});

test('NUL bytes, CR, LF and CR LF mixed', () => {
  const r = zolrc.parse(Uint8Array.from(utf8('[00:01.00]a\r\n[00:02.00]b\r[00:03.00]c\n[00:04.00]d\0e\n[00:05.00]f')));
  assert.deepEqual(texts(r), ['a', 'b', 'c', 'd', 'f']);
  assert.equal(zolrc.parse('\0\0\0').status, zolrc.Status.INVALID);
});

test('legacy encodings: guessed, named, unknown, and bytes not in the one named', () => {
  // 你好世界 in GB18030; こんにちは in Shift_JIS.
  const gb = Uint8Array.from([...utf8('[00:01.00]'), 0xc4, 0xe3, 0xba, 0xc3, 0xca, 0xc0, 0xbd, 0xe7]);
  const sjis = Uint8Array.from([...utf8('[00:01.00]'), 0x82, 0xb1, 0x82, 0xf1, 0x82, 0xc9, 0x82, 0xbf, 0x82, 0xcd]);
  const cases = [
    ['guessed', gb, undefined, ['你好世界'], 'encoding: converted GB18030 to UTF-8'],
    ['named', sjis, 'Shift_JIS', ['こんにちは'], 'encoding: converted Shift_JIS to UTF-8'],
    ['a guess among the host\'s own names', sjis, 'auto:SHIFT_JIS', ['こんにちは'], 'encoding: converted SHIFT_JIS to UTF-8'],
  ];
  for (const [what, bytes, encoding, lines, warning] of cases) {
    const r = zolrc.parse(bytes, { encoding });
    assert.deepEqual(texts(r), lines, what);
    assert.equal(r.warnings.at(-1), warning, what);
  }
  assert.equal(zolrc.guessEncoding(gb), 'GB18030');
  const unknown = zolrc.parse(gb, { encoding: 'no-such-code-page' });
  assert.deepEqual([unknown.status, unknown.error, unknown.lines.length], [zolrc.Status.INVALID, "unknown encoding 'no-such-code-page'", 0]);
  // 0x81 0x20 is no GB18030 sequence: the lead byte is where it fails.
  const bad = zolrc.parse(Uint8Array.from([...utf8('[00:01.00]ab'), 0x81, 0x20, 0x41]), { encoding: 'GB18030' });
  assert.equal(bad.error, 'cannot convert from GB18030: bytes not in it at pos 12');
  // A sequence cut off at the end.
  const cut = zolrc.parse(Uint8Array.from([...utf8('[00:01.00]'), 0xc4, 0xe3, 0xba]), { encoding: 'GB18030' });
  assert.equal(cut.error, 'cannot convert from GB18030: bytes not in it at pos 12');
});

test('UTF-16 with a byte-order mark, either order', () => {
  const text = '[00:01.00]hé 😀\n';
  const units = [...text].flatMap((c) => {
    const u = c.codePointAt(0);
    return u > 0xffff ? [0xd800 + ((u - 0x10000) >> 10), 0xdc00 + ((u - 0x10000) & 0x3ff)] : [u];
  });
  const le = Uint8Array.from([0xff, 0xfe, ...units.flatMap((x) => [x & 0xff, x >> 8])]);
  const be = Uint8Array.from([0xfe, 0xff, ...units.flatMap((x) => [x >> 8, x & 0xff])]);
  for (const [bytes, name] of [[le, 'UTF-16LE'], [be, 'UTF-16BE']]) {
    const r = zolrc.parse(bytes);
    assert.deepEqual(texts(r), ['hé 😀']);
    assert.equal(r.warnings.at(-1), `encoding: converted ${name} BOM to UTF-8`);
  }
});

test('long texts: ASCII past the glue\'s first room, and a character beyond ASCII at its end', () => {
  const cases = ['a'.repeat(10000), 'b'.repeat(10000) + '夢', '夢' + 'c'.repeat(9999), 'd'.repeat(4095) + '😀' + 'e'.repeat(5000)];
  const r = zolrc.parse(cases.map((t, i) => `[00:0${i}.00]${t}`).join('\n'));
  assert.deepEqual(texts(r), cases);
});

test('100,000 lines', () => {
  const parts = [];
  for (let i = 0; i < 100000; i++) {
    const m = Math.floor(i / 600);
    const s = Math.floor(i / 10) % 60;
    parts.push(`[${String(m).padStart(2, '0')}:${String(s).padStart(2, '0')}.${String((i % 10) * 10).padStart(2, '0')}]line ${i} 夢`);
  }
  const r = zolrc.parse(parts.join('\n'));
  assert.equal(r.status, zolrc.Status.OK);
  assert.equal(r.lines.length, 100000);
  assert.equal(r.lines[99999].text, 'line 99999 夢');
  assert.equal(r.lines[99999].start, 9999900);
  assert.equal(r.lineAt(5000050), 50000);
});

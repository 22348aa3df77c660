// Two ways of making the result's strings: with node's Buffer where there is
// one (the tests' own instance, and every node user's), and with TextDecoder
// alone, as in a browser. The instance without Buffer is a second copy of
// the module, imported while Buffer is hidden; both give the same results,
// to() included, over the probes' characters and generated songs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { song, utf8, zolrc } from './helpers.js';

async function withoutBuffer() {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'Buffer');
  delete globalThis.Buffer;
  try {
    const m = await import('../zolrc.js?without-buffer');
    await m.load();
    return m;
  } finally {
    Object.defineProperty(globalThis, 'Buffer', saved);
  }
}
const plain = await withoutBuffer();

// How often TextDecoder makes a string while fn runs.
function decodes(fn) {
  const original = TextDecoder.prototype.decode;
  let n = 0;
  TextDecoder.prototype.decode = function (...args) {
    n++;
    return original.apply(this, args);
  };
  try {
    fn();
  } finally {
    TextDecoder.prototype.decode = original;
  }
  return n;
}

test('the instance without Buffer makes its strings with TextDecoder, the other without', () => {
  const input = utf8('[00:01.00]ascii\n[00:02.00]夢\n');
  assert.equal(decodes(() => zolrc.parse(input)), 0);
  assert.ok(decodes(() => plain.parse(input)) >= 2);
});

test('both instances give the same results', () => {
  const inputs = [
    '[ti:🎵 夢]\n[ar:사랑]\n[re:😀]\n[00:01.00]<00:01.00>😀 <00:01.50>夢の<00:02.00>空 🎵\n[00:03.00]a😀b\n',
    '[ti:\uFEFFtitle]\n[00:01.00]one\n[00:02.00]\uFEFFtwo\n',
    ['a'.repeat(5000), 'b'.repeat(3000) + 'é', '夢' + 'c'.repeat(9999)].map((t, i) => `[00:0${i}.00]${t}`).join('\n'),
    '<tt xmlns="http://www.w3.org/ns/ttml"><body><div><p begin="1s" end="2s">夢 <span begin="1.5s" end="2s">x</span></p></div></body></tt>',
  ].map(utf8);
  // Bytes that are not UTF-8, read as they are and guessed.
  for (const bad of [[0xff], [0xed, 0xa0, 0x80], [0xf0, 0x9f, 0x98], [0xc3], [0x80, 0x80, 0x41]]) {
    inputs.push(Uint8Array.from([...utf8('[00:01.00]x'), ...bad, ...utf8('y夢\n[00:02.00]next\n')]));
  }
  for (let seed = 1; seed <= 100; seed++) inputs.push(utf8(song(seed)));
  for (const [i, input] of inputs.entries()) {
    for (const encoding of ['auto', null]) {
      const a = zolrc.parse(input, { encoding });
      const b = plain.parse(input, { encoding });
      assert.equal(JSON.stringify(a), JSON.stringify(b), `input ${i}, encoding ${encoding}`);
      for (const format of ['lrc', 'ttml']) assert.equal(a.to(format), b.to(format), `input ${i} as ${format}`);
    }
  }
});

// A page parses thousands of files in one module: the engine's store is
// emptied after every parse and write, so neither the module's memory nor
// its allocator's holdings grow.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { song, utf8, zolrc } from './helpers.js';

test('10,000 parses in one module leave its memory level', () => {
  const songs = Array.from({ length: 50 }, (_, i) => utf8(song(1000 + i)));
  songs.push(utf8('<tt xmlns="http://www.w3.org/ns/ttml"><body><p begin="1s">a <span begin="1s">b</span></p></body></tt>'));
  songs.push(utf8(''), Uint8Array.from([0xc4, 0xe3, 0x5b, 0x30]));
  const round = () => {
    for (const s of songs) {
      const r = zolrc.parse(s);
      if (r.status === zolrc.Status.OK && r.lines.length % 7 === 0) r.to('ttml');
    }
    zolrc.titleArtists('Song (feat. A & B)');
    zolrc.cleanTitle('01 Song (Live)');
  };
  for (let k = 0; k < 3; k++) round(); // the allocator's working set
  const before = zolrc.memoryUsage();
  const rounds = Math.ceil(10000 / songs.length);
  for (let k = 0; k < rounds; k++) round();
  const after = zolrc.memoryUsage();
  assert.deepEqual(after, before);
});

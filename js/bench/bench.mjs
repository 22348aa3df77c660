// zolrc's package against the npm lyrics parsers, in one node run, over the
// realistic collection of the C benchmark (LRC) and the same songs written as
// TTML (and as YRC, once the engine writes it) by zolrc's writers. Every
// reader makes its lines and words as JavaScript objects; each row gives the
// lines the reader made, against zolrc's.
// Usage: js/bench/run.sh (installs the peers, builds what is needed), or
//        node js/bench/bench.mjs LRCGEN [SECONDS]
import { fileURLToPath } from 'node:url';
import { Lrc } from 'lrc-kit';
import { parse as clrcParse } from 'clrc';
import { DOMParser } from '@xmldom/xmldom';
import Lyric from 'lyric-parser';
import { Lyrics as Paroles } from 'paroles';
import { parseLrc, parseTTML, parseYrc } from '@applemusic-like-lyrics/lyric';
import * as zolrc from '../zolrc.js';
import { lrcCollection, megabytes, written } from './corpus.mjs';

const [lrcgen, seconds = '3'] = process.argv.slice(2);
// The renderer's TTML reader needs a DOM's XML parser, which node has not.
globalThis.DOMParser ??= DOMParser;
await zolrc.load();
const root = fileURLToPath(new URL('../..', import.meta.url));
const decoder = new TextDecoder();

function collection(format, bytes) {
  return { format, bytes, text: bytes.map((b) => decoder.decode(b)), mb: megabytes(bytes) };
}
const lrc = collection('lrc', lrcCollection(lrcgen, `${root}/out/wasm/bench/lrc`));
const sets = [lrc, collection('ttml', written(zolrc, lrc.bytes, 'ttml'))];
if (zolrc.formats().includes('yrc')) sets.push(collection('yrc', written(zolrc, lrc.bytes, 'yrc')));

// Each reader: its input (bytes or text) and a parse that returns its lines.
const readers = {
  lrc: [
    ['zolrc (bytes)', 'bytes', (b) => zolrc.parse(b, { format: 'lrc' }).lines],
    ['zolrc (string)', 'text', (t) => zolrc.parse(t, { format: 'lrc' }).lines],
    // What the peers read: no roles, no lenient forms, no encoding guess.
    ['zolrc (bytes, exact reading)', 'bytes', (b) => zolrc.parse(b, { format: 'lrc', roles: false, lenient: false, encoding: null }).lines],
    ['lrc-kit', 'text', (t) => Lrc.parse(t).lyrics],
    ['clrc', 'text', (t) => clrcParse(t).filter((l) => l.type === 'lyric')],
    ['lyric-parser', 'text', (t) => new Lyric(t).lines],
    ['paroles', 'text', (t) => new Paroles(t).lines],
    ['@applemusic-like-lyrics/lyric', 'text', (t) => parseLrc(t)],
  ],
  ttml: [
    ['zolrc (bytes)', 'bytes', (b) => zolrc.parse(b, { format: 'ttml' }).lines],
    ['zolrc (string)', 'text', (t) => zolrc.parse(t, { format: 'ttml' }).lines],
    ['@applemusic-like-lyrics/lyric', 'text', (t) => parseTTML(t).lines],
  ],
  yrc: [
    ['zolrc (bytes)', 'bytes', (b) => zolrc.parse(b, { format: 'yrc' }).lines],
    ['zolrc (string)', 'text', (t) => zolrc.parse(t, { format: 'yrc' }).lines],
    ['@applemusic-like-lyrics/lyric', 'text', (t) => parseYrc(t)],
  ],
};

function run(fn, inputs) {
  let lines = 0;
  for (const s of inputs) lines += fn(s).length; // warm-up, and the count
  for (let k = 0; k < 2; k++) for (const s of inputs) fn(s);
  const until = performance.now() + Number(seconds) * 1000;
  let rounds = 0;
  const t0 = performance.now();
  do {
    for (const s of inputs) fn(s);
    rounds++;
  } while (performance.now() < until);
  return { lines, seconds: (performance.now() - t0) / 1000 / rounds };
}

console.log(`node ${process.version}; ${lrc.bytes.length} songs; seconds per reader: ${seconds}`);
for (const set of sets) {
  console.log(`\n${set.format.toUpperCase()}, ${set.mb.toFixed(1)} MB`);
  let truth = 0;
  for (const [name, kind, fn] of readers[set.format]) {
    let r;
    try {
      r = run(fn, set[kind]);
    } catch (e) {
      console.log(`${name.padEnd(32)} failed: ${e.message}`);
      continue;
    }
    if (!truth) truth = r.lines;
    const mbs = set.mb / r.seconds;
    console.log(`${name.padEnd(32)} ${mbs.toFixed(1).padStart(7)} MB/s  ${String(r.lines).padStart(7)} lines (${(r.lines / truth).toFixed(3)})`);
  }
}

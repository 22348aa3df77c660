// zolrc's package against the npm lyrics parsers, in one node run, over the
// realistic collection of the C benchmark (LRC) and the same songs written as
// TTML and as YRC by zolrc's writers, as they are (lines timed) and with
// their words timed. Every reader makes its lines and words as JavaScript
// objects. Each row gives the lines the reader made, against zolrc's, and
// the share of zolrc's lines it made the same: the same start (before or
// after the song's [offset:]) and the same text.
// Usage: js/bench/run.sh (installs the peers, builds what is needed), or
//        node js/bench/bench.mjs LRCGEN [SECONDS] [FILTER]
// FILTER, a regular expression, keeps the rows whose "COLLECTION: READER" it matches.
import { fileURLToPath } from 'node:url';
import { Lrc } from 'lrc-kit';
import { parse as clrcParse } from 'clrc';
import { DOMParser } from '@xmldom/xmldom';
import Lyric from 'lyric-parser';
import { Lyrics as Paroles } from 'paroles';
import { parseLrc, parseTTML, parseYrc } from '@applemusic-like-lyrics/lyric';
import * as zolrc from '../zolrc.js';
import { lrcCollection, megabytes, wordTimed, written } from './corpus.mjs';

const [lrcgen, seconds = '3', filter = ''] = process.argv.slice(2);
const keep = new RegExp(filter);
// The renderer's TTML reader needs a DOM's XML parser, which node has not.
globalThis.DOMParser ??= DOMParser;
await zolrc.load();
const root = fileURLToPath(new URL('../..', import.meta.url));
const decoder = new TextDecoder();

function collection(name, format, bytes) {
  return { name, format, bytes, text: bytes.map((b) => decoder.decode(b)), mb: megabytes(bytes) };
}
const songs = lrcCollection(lrcgen, `${root}/out/wasm/bench/lrc`);
let timed = null;
const wordsTimed = () => (timed ??= wordTimed(zolrc, songs));
// Each collection is made when its turn comes and dropped after it: what a
// run keeps alive, the collector walks in every reader's time.
const sets = [
  ['LRC', 'lrc', () => songs],
  ['TTML', 'ttml', () => written(zolrc, songs, 'ttml')],
  ['TTML, words timed', 'ttml', () => written(zolrc, wordsTimed(), 'ttml')],
  ['YRC', 'yrc', () => written(zolrc, songs, 'yrc')],
  ['YRC, words timed', 'yrc', () => written(zolrc, wordsTimed(), 'yrc')],
];

// Each reader: its input (bytes or text), a parse that returns its lines,
// and those lines as [start in ms, text] for the check against zolrc's.
const ours = (l) => [l.start, l.plainText];
const amll = (l) => [l.startTime, l.words.map((w) => w.word).join('')];
const zolrcReaders = (format) => [
  ['zolrc (bytes)', 'bytes', (b) => zolrc.parse(b, { format }).lines, ours],
  ['zolrc (string)', 'text', (t) => zolrc.parse(t, { format }).lines, ours],
];
const readers = {
  lrc: [
    ...zolrcReaders('lrc'),
    // What the peers read: no roles, no lenient forms, no encoding guess.
    ['zolrc (bytes, exact reading)', 'bytes', (b) => zolrc.parse(b, { format: 'lrc', roles: false, lenient: false, encoding: null }).lines, ours],
    ['lrc-kit', 'text', (t) => Lrc.parse(t).lyrics, (l) => [Math.round(l.timestamp * 1000), l.content]],
    ['clrc', 'text', (t) => clrcParse(t).filter((l) => l.type === 'lyric'), (l) => [l.startMillisecond, l.content]],
    ['lyric-parser', 'text', (t) => new Lyric(t).lines, (l) => [l.time, l.txt]],
    ['paroles', 'text', (t) => new Paroles(t).lines, (l) => [Math.round(l.time * 1000), l.text]],
    ['@applemusic-like-lyrics/lyric', 'text', (t) => parseLrc(t), amll],
  ],
  ttml: [...zolrcReaders('ttml'), ['@applemusic-like-lyrics/lyric', 'text', (t) => parseTTML(t).lines, amll]],
  yrc: [...zolrcReaders('yrc'), ['@applemusic-like-lyrics/lyric', 'text', (t) => parseYrc(t), amll]],
};

// Seconds per pass over the inputs; nothing made is kept.
function run(fn, inputs) {
  for (let k = 0; k < 3; k++) for (const s of inputs) fn(s);
  const until = performance.now() + Number(seconds) * 1000;
  let rounds = 0;
  const t0 = performance.now();
  do {
    for (const s of inputs) fn(s);
    rounds++;
  } while (performance.now() < until);
  return (performance.now() - t0) / 1000 / rounds;
}

// The lines a reader made, and how many of zolrc's lines it made the same,
// song by song: a line counts once, matched by its start (zolrc's, or
// zolrc's less the offset it applied: readers that leave [offset:] to the
// player) and its text.
function check(set, kind, fn, norm) {
  let lines = 0;
  let same = 0;
  const key = (start, text) => `${start}\u0000${text}`;
  for (let s = 0; s < set.bytes.length; s++) {
    const truth = zolrc.parse(set.bytes[s], { format: set.format });
    const made = fn(set[kind][s]);
    lines += made.length;
    const bag = new Map();
    for (const l of made) {
      const k = key(...norm(l));
      bag.set(k, (bag.get(k) ?? 0) + 1);
    }
    const take = (k) => bag.get(k) > 0 && (bag.set(k, bag.get(k) - 1), true);
    for (const l of truth.lines) {
      if (take(key(l.start, l.plainText)) || (truth.offset && take(key(l.start + truth.offset, l.plainText)))) same++;
    }
  }
  return { lines, same };
}

console.log(`node ${process.version}; ${songs.length} songs; seconds per reader: ${seconds}`);
console.log('reader                              MB/s     lines  share   same');
for (const [setName, format, make] of sets) {
  const rows = readers[format].filter(([name]) => keep.test(`${setName}: ${name}`));
  if (!rows.length) continue;
  const set = collection(setName, format, make());
  let total = 0;
  for (const b of set.bytes) total += zolrc.parse(b, { format }).lines.length;
  console.log(`\n${set.name}, ${set.mb.toFixed(1)} MB, ${set.bytes.length} songs`);
  for (const [name, kind, fn, norm] of rows) {
    let seconds;
    let c;
    try {
      seconds = run(fn, set[kind]);
      c = check(set, kind, fn, norm);
    } catch (e) {
      console.log(`${name.padEnd(32)} failed: ${e.message}`);
      continue;
    }
    const mbs = set.mb / seconds;
    console.log(`${name.padEnd(32)} ${mbs.toFixed(1).padStart(7)}  ${String(c.lines).padStart(8)}  ${(c.lines / total).toFixed(3)}  ${(c.same / total).toFixed(3)}`);
  }
}

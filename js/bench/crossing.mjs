// The two ways a result can cross from the module to JavaScript, over the
// same songs, each making the package's objects (lines, words, roles):
//   typed arrays: the package itself (zolrc.js, one block, one TextDecoder pass);
//   JSON: the engine's JSON text (zolrc_result_json_ex with words and roles),
//     decoded and JSON.parse'd, then mapped to the same objects.
// Usage: node js/bench/crossing.mjs LRCGEN JSON_WASM [SECONDS]
// (scripts/wasm.sh --bench runs it with the paths of a build.)
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import * as zolrc from '../zolrc.js';
import { lrcCollection, megabytes, written } from './corpus.mjs';

const [lrcgen, jsonWasm, seconds = '3'] = process.argv.slice(2);
await zolrc.load();
const root = fileURLToPath(new URL('../..', import.meta.url));
const lrc = lrcCollection(lrcgen, `${root}/out/wasm/bench/lrc`);
const ttml = written(zolrc, lrc, 'ttml');

// The JSON module, instantiated by hand: it has the package's imports.
const { instance } = await WebAssembly.instantiate(readFileSync(jsonWasm), {
  zolrc: { decode: () => 1, random: (p, n) => crypto.getRandomValues(new Uint8Array(x().memory.buffer, p, n)) },
  env: { emscripten_notify_memory_growth: () => {} },
  wasi_snapshot_preview1: new Proxy({}, { get: () => () => 52 }),
});
const x = () => instance.exports;
x()._initialize();
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
const ROLE = { main: 'main', background: 'background', translation: 'translation', romanization: 'romanization' };

function viaJson(bytes, flags) {
  const e = x();
  const p = e.zw_alloc(bytes.length + 1);
  new Uint8Array(e.memory.buffer).set(bytes, p);
  const block = e.zw_parse_json(p, bytes.length, 0, flags);
  e.zw_free(p);
  const u8 = new Uint8Array(e.memory.buffer);
  const n = new DataView(e.memory.buffer).getUint32(block, true);
  const doc = JSON.parse(decoder.decode(u8.subarray(block + 4, block + 4 + n)));
  e.zw_free(block);
  const lines = doc.lines.map(
    (l) =>
      new zolrc.Line(l.start_ms, l.end_ms, l.text, l.plain, l.words.map((w) => new zolrc.Word(w.start_ms, w.end_ms, w.text)),
        ROLE[l.role], l.parent, l.voice ?? null, l.lang ?? null),
  );
  const r = new zolrc.Lyrics(doc.status, doc.error ?? '');
  r.lines = lines;
  r.offset = doc.offset_ms;
  r.warnings = doc.warnings;
  r.voices = doc.voices ?? [];
  for (const k of ['ti', 'ar', 'al', 'by']) if (k in doc) r.metadata[k] = doc[k];
  return r;
}

function time(name, songs, fn) {
  let lines = 0;
  for (const s of songs) lines += fn(s).lines.length; // warm-up, and the line count
  const until = performance.now() + Number(seconds) * 1000;
  let rounds = 0;
  const t0 = performance.now();
  while (performance.now() < until) {
    for (const s of songs) fn(s);
    rounds++;
  }
  const ms = performance.now() - t0;
  console.log(`${name.padEnd(28)} ${((megabytes(songs) * rounds) / (ms / 1000)).toFixed(1).padStart(7)} MB/s  ${lines} lines`);
}

const LRC = 3 | 0; // lenient, roles, LRC
const TTML = 3 | (1 << 8);
console.log(`LRC ${megabytes(lrc).toFixed(1)} MB, TTML ${megabytes(ttml).toFixed(1)} MB, ${lrc.length} songs`);
time('LRC, typed arrays', lrc, (s) => zolrc.parse(s, { format: 'lrc' }));
time('LRC, JSON', lrc, (s) => viaJson(s, LRC));
time('TTML, typed arrays', ttml, (s) => zolrc.parse(s, { format: 'ttml' }));
time('TTML, JSON', ttml, (s) => viaJson(s, TTML));

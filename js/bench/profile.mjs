// One collection read by the package again and again, for profiles and for
// A/B runs of two builds of the module: prints MB/s of the UTF-8 input.
// Usage: node [--cpu-prof] js/bench/profile.mjs LRCGEN SECONDS [SET] [READING] [WASM]
//   SET: lrc (default), ttml, yrc, ttml-words or yrc-words (the collections
//        of bench.mjs); READING: default (the program's) or exact;
//   WASM: another build of the module (one with --profiling-funcs names
//        its functions in a profile).
import { fileURLToPath, pathToFileURL } from 'node:url';
import { resolve } from 'node:path';
import * as zolrc from '../zolrc.js';
import { lrcCollection, megabytes, wordTimed, written } from './corpus.mjs';

const [lrcgen, seconds = '5', set = 'lrc', reading = 'default', wasm] = process.argv.slice(2);
await zolrc.load(wasm ? { wasm: pathToFileURL(resolve(wasm)) } : {});
const root = fileURLToPath(new URL('../..', import.meta.url));
let songs = lrcCollection(lrcgen, `${root}/out/wasm/bench/lrc`);
const [format, words] = set.split('-');
if (words) songs = wordTimed(zolrc, songs);
if (format !== 'lrc') songs = written(zolrc, songs, format);
const options = reading === 'exact' ? { format, roles: false, lenient: false, encoding: null } : { format };
for (let k = 0; k < 3; k++) for (const s of songs) zolrc.parse(s, options).lines;
const t0 = performance.now();
let rounds = 0;
do {
  for (const s of songs) zolrc.parse(s, options).lines;
  rounds++;
} while (performance.now() - t0 < Number(seconds) * 1000);
console.log(`${set} ${reading}: ${((megabytes(songs) * rounds) / ((performance.now() - t0) / 1000)).toFixed(1)} MB/s`);

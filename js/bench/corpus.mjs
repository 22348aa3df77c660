// The benchmark's collections: the realistic LRC songs of the C benchmark
// (bench/lrcgen.h, written by zolrc_lrcgen), and the same songs written as
// TTML (and as every other format the engine writes) by zolrc's own writers.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export function lrcCollection(lrcgen, dir, count = 2000) {
  if (!existsSync(join(dir, `song-${String(count - 1).padStart(5, '0')}.lrc`))) {
    mkdirSync(dir, { recursive: true });
    execFileSync(lrcgen, [dir, String(count)]);
  }
  return readdirSync(dir)
    .filter((f) => f.endsWith('.lrc'))
    .sort()
    .slice(0, count)
    .map((f) => new Uint8Array(readFileSync(join(dir, f))));
}

// Each song written in `format` by the engine, read back with roles as the
// program reads; songs the writer cannot write are left out.
export function written(zolrc, songs, format) {
  const encoder = new TextEncoder();
  const out = [];
  for (const s of songs) {
    const text = zolrc.parse(s).to(format);
    if (text !== null) out.push(encoder.encode(text));
  }
  return out;
}

export const megabytes = (songs) => songs.reduce((n, s) => n + s.length, 0) / 1e6;

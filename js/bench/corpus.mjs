// The benchmark's collections: the realistic LRC songs of the C benchmark
// (bench/lrcgen.h, written by zolrc_lrcgen), and the same songs written as
// TTML and YRC (or any other format of the table) by zolrc's own writers,
// as they are and with their words timed.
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

const stamp = (t) => {
  const ms = Math.max(0, t); // a line the offset moved before 0 starts at 0
  return `${String(Math.floor(ms / 60000)).padStart(2, '0')}:${String(Math.floor(ms / 1000) % 60).padStart(2, '0')}.${String(Math.floor(ms / 10) % 100).padStart(2, '0')}`;
};
// A word: one CJK character (as word-timed files time them), or a run of
// anything else with the blanks after it.
const CJK = '\\p{sc=Han}\\p{sc=Hiragana}\\p{sc=Katakana}\\p{sc=Hangul}';
const WORD = new RegExp(`[${CJK}]|[^\\s${CJK}]+\\s*|\\s+`, 'gu');

// The songs with every word of every line timed, as the word-timed formats
// (YRC, QRC, Apple's syllable-timed TTML) have them: each line's words
// share its time evenly, written as LRC word stamps for zolrc's writers to
// take. The realistic songs time their lines only, and a YRC or TTML written
// from them has lines without words, which no real file of those formats has.
export function wordTimed(zolrc, songs) {
  const encoder = new TextEncoder();
  return songs.map((s) => {
    const r = zolrc.parse(s);
    const out = Object.entries(r.metadata).map(([k, v]) => `[${k}:${v}]`);
    for (const l of r.lines) {
      const words = l.plainText.match(WORD) ?? [];
      const d = l.end - l.start;
      const timed = words.map((w, i) => `<${stamp(l.start + Math.floor((i * d) / words.length))}>${w}`).join('');
      out.push(`[${stamp(l.start)}]${timed}${words.length ? `<${stamp(l.end)}>` : ''}`);
    }
    return encoder.encode(out.join('\n') + '\n');
  });
}

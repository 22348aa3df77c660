// What the package's tests share: the loaded package, a seeded generator of
// songs, and the result in the form of the engine's JSON.
import * as zolrc from '../zolrc.js';

await zolrc.load();
export { zolrc };

export const utf8 = (s) => new TextEncoder().encode(s);

// mulberry32: the same songs on every run.
export function rng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (a) => a[Math.floor(next() * a.length)],
    chance: (p) => next() < p,
  };
}

const WORDS = ['love', 'heart', 'night', 'baby', 'fire', 'rain', 'we\'re', 'corazón', 'déjà', 'über', 'cœur',
  '夢', '空', '恋', '사랑', '하늘', '的', '爱', '😀', '🎵', 'tab\there', 'a\\b', 'x[y', 'ünïcödé'];

const stamp = (ms, style = 0) => {
  const m = String(Math.floor(ms / 60000)).padStart(2, '0');
  const s = String(Math.floor(ms / 1000) % 60).padStart(2, '0');
  return style ? `${m}:${s}.${String(ms % 1000).padStart(3, '0')}` : `${m}:${s}.${String(Math.floor(ms / 10) % 100).padStart(2, '0')}`;
};

// A song as lyric files have them: metadata, an offset now and then, lines
// with several time tags, word stamps, voices, background vocals,
// translations, CRLF, lenient forms and defects.
export function song(seed) {
  const r = rng(seed);
  const out = [];
  if (r.chance(0.8)) out.push(`[ti:${r.pick(WORDS)} ${r.pick(WORDS)}]`);
  if (r.chance(0.7)) out.push(`[ar:${r.pick(WORDS)}]`);
  if (r.chance(0.3)) out.push(`[al: ${r.pick(WORDS)} ]`);
  if (r.chance(0.2)) out.push(`[offset:${r.int(-500, 500)}]`);
  if (r.chance(0.2)) out.push('[re:tool]', '[length:03:20]');
  let t = r.int(0, 3000);
  const lines = r.int(1, 40);
  for (let i = 0; i < lines; i++) {
    t += r.int(0, 6000);
    const style = r.chance(0.2) ? 1 : 0;
    let tags = `[${stamp(t, style)}]`;
    if (r.chance(0.1)) tags += `[${stamp(t + r.int(20000, 90000))}]`;
    if (r.chance(0.05)) tags = `[${String(Math.floor(t / 60000)).padStart(2, '0')}:${String(Math.floor(t / 1000) % 60).padStart(2, '0')}:${String(r.int(0, 99)).padStart(2, '0')}]`;
    const voice = r.chance(0.2) ? `v${r.int(1, 3)}: ` : '';
    let text;
    if (r.chance(0.25)) {
      let w = t;
      text = '';
      for (let k = r.int(1, 6); k > 0; k--) {
        text += `<${stamp(w)}>${r.pick(WORDS)} `;
        w += r.int(100, 900);
      }
      if (r.chance(0.5)) text += `<${stamp(w)}>`;
    } else {
      text = Array.from({ length: r.int(0, 7) }, () => r.pick(WORDS)).join(' ');
    }
    if (r.chance(0.05)) text += ' [Chorus]';
    out.push(tags + voice + text);
    if (r.chance(0.15)) out.push(`[${stamp(t, style)}]${r.pick(WORDS)} ${r.pick(WORDS)}`); // a translation by time
    if (r.chance(0.08)) out.push(`[${stamp(t)}][tr:${r.pick(['de', 'en', 'ja'])}]${r.pick(WORDS)}`);
    if (r.chance(0.1)) out.push(`[bg:<${stamp(t + 200)}>${r.pick(WORDS)} <${stamp(t + 600)}>${r.pick(WORDS)}]`);
    if (r.chance(0.03)) out.push('[broken tag');
  }
  const eol = r.chance(0.2) ? '\r\n' : '\n';
  return (r.chance(0.05) ? '\uFEFF' : '') + out.join(eol) + (r.chance(0.5) ? eol : '');
}

// The result in the form of the engine's JSON with words and roles, as the
// zolrc program prints it (`zolrc parse --words`).
export function asEngineJson(r) {
  const doc = { status: r.status, line_count: r.lines.length, offset_ms: r.offset };
  for (const k of ['ti', 'ar', 'al', 'by']) if (k in r.metadata) doc[k] = r.metadata[k];
  if (r.error) doc.error = r.error;
  if (r.voices.length) {
    doc.voices = r.voices.map((v) => {
      const o = { id: v.id };
      if (v.name !== null) o.name = v.name;
      if (v.type !== null) o.type = v.type;
      return o;
    });
  }
  doc.lines = r.lines.map((l) => {
    const o = { start_ms: l.start, end_ms: l.end, text: l.text, plain: l.plainText };
    o.words = l.words.map((w) => ({ start_ms: w.start, end_ms: w.end, text: w.text }));
    o.role = l.role;
    o.parent = l.parent;
    if (l.voice !== null) o.voice = l.voice;
    if (l.lang !== null) o.lang = l.lang;
    return o;
  });
  doc.warnings = r.warnings;
  return doc;
}

// The karaoke page: a song in an <audio> element, its lyrics read by zolrc
// and shown as the song plays. No build step, no network: the page and the
// package's files are all it needs, served from any local folder.
import * as zolrc from '../zolrc.js';

await zolrc.load();

const $ = (id) => document.getElementById(id);
const audio = $('audio');
const view = $('lyrics');
const status = $('status');
const choice = $('choice');
const format = $('format');
const save = $('save');

const AUDIO = /\.(mp3|m4a|aac|flac|ogg|oga|opus|wav|webm|weba)$/i;
let sidecars = []; // the lyrics files, best first
let lyrics = null; // the zolrc result shown
let nudge = 0; // ms the lyrics are moved by ([ and ])
let songName = 'lyrics';
let songFile = null; // the song's file name, for the ranking of lyrics files that come later
let nodes = []; // per line: its element and its words' elements
let current = -1;

for (const name of zolrc.formats()) format.append(new Option(`Save as ${name.toUpperCase()}`, name));

// The lyrics files in the order to offer them: those that go with the song
// (its name, a language part, a format of the table or .txt), best first by
// the engine's ranking in the browser's language; then the others, in the
// order they came, so that a file named otherwise is still shown when it is
// all there is.
function ranked(songFileName, files) {
  const lang = (navigator.language || '').split('-')[0];
  const best = zolrc.rankLyrics(songFileName, files.map((f) => f.name), { lang });
  const left = [...files];
  const order = best.map((name) => left.splice(left.findIndex((f) => f.name === name), 1)[0]);
  return { files: [...order, ...left], going: order.length };
}

async function open(files) {
  files = [...files];
  const song = files.find((f) => f.type.startsWith('audio/') || AUDIO.test(f.name));
  const texts = files.filter((f) => f !== song);
  if (song) {
    if (audio.src) URL.revokeObjectURL(audio.src);
    audio.src = URL.createObjectURL(song);
    songFile = song.name;
    songName = song.name.replace(/\.[^.]*$/, '');
  }
  if (texts.length) {
    // Without a song yet, lyrics files rank for the first one's name.
    const { files: order, going } = ranked(songFile ?? texts[0].name, texts);
    sidecars = order;
    if (!songFile) songName = texts[0].name.replace(/\.[^.]*$/, '');
    choice.replaceChildren(...order.map((f, i) => new Option(i < going ? f.name : `${f.name} (not named for the song)`, String(i))));
    choice.hidden = order.length < 2;
    await show(0);
  }
}

async function show(index) {
  const file = sidecars[index];
  const bytes = new Uint8Array(await file.arrayBuffer());
  // The file's name tells a dialect its content may not (an .eslrc file of line-timed lines).
  lyrics = zolrc.parse(bytes, { format: zolrc.detectFormat(bytes, file.name) ?? 'auto' });
  const head = lyrics.status === zolrc.Status.OK
    ? `${file.name}: ${lyrics.lines.length} lines${lyrics.metadata.ti ? `, ${lyrics.metadata.ti}` : ''}${lyrics.metadata.ar ? ` by ${lyrics.metadata.ar}` : ''}`
    : `${file.name}: ${lyrics.error}`;
  status.textContent = [head, ...lyrics.warnings].join('\n');
  save.disabled = lyrics.status !== zolrc.Status.OK;
  render();
}

function wordsOf(line) {
  if (!line.words.length) return { el: document.createTextNode(line.plainText), words: [] };
  const frag = document.createDocumentFragment();
  const words = line.words.map((w) => {
    const span = document.createElement('span');
    span.className = 'w';
    span.textContent = w.text;
    frag.append(span);
    return span;
  });
  return { el: frag, words };
}

function render() {
  view.replaceChildren();
  nodes = [];
  current = -1;
  const voices = lyrics.voices.map((v) => v.id);
  let group = null;
  lyrics.lines.forEach((line, i) => {
    const div = document.createElement('div');
    div.className = line.role;
    const { el, words } = wordsOf(line);
    div.append(el);
    if (line.role === 'main') {
      group = document.createElement('div');
      group.className = 'group';
      group.dataset.line = String(i);
      const v = voices.indexOf(line.voice);
      if (v >= 0) {
        group.classList.add(`voice-${v % 3}`);
        const label = document.createElement('div');
        label.className = 'voice';
        label.textContent = lyrics.voices[v].name ?? line.voice;
        group.append(label);
      }
      group.addEventListener('click', () => seek(i));
      view.append(group);
    }
    (group ?? view).append(div);
    nodes[i] = { group, words };
  });
  tick();
}

function seek(i) {
  if (!lyrics) return;
  audio.currentTime = Math.max(0, (lyrics.lines[i].start + nudge) / 1000);
  tick();
}

// The karaoke state at the audio's time: the current line (and its group)
// highlighted and kept in view, each word of it and of its background lines
// filled as far as it is sung.
function tick() {
  if (!lyrics) return;
  const t = audio.currentTime * 1000 - nudge;
  const i = lyrics.lineAt(t);
  if (i !== current) {
    if (current >= 0) nodes[current].group.classList.remove('current');
    current = i;
    if (i >= 0) {
      nodes[i].group.classList.add('current');
      nodes[i].group.scrollIntoView({ block: 'center', behavior: document.hidden ? 'auto' : 'smooth' });
    }
  }
  if (i < 0) return;
  for (let j = i; j < lyrics.lines.length && (j === i || lyrics.lines[j].role !== 'main'); j++) fill(j, t);
}

function fill(j, t) {
  const spans = nodes[j].words;
  if (!spans.length) return;
  const words = lyrics.lines[j].words;
  const now = lyrics.wordAt(j, t);
  for (let k = 0; k < spans.length; k++) {
    const w = words[k];
    const el = spans[k];
    el.classList.toggle('now', k === now);
    el.classList.toggle('sung', k !== now && w.end <= t);
    if (k === now) el.style.setProperty('--fill', `${Math.min(100, (100 * (t - w.start)) / Math.max(1, w.end - w.start))}%`);
  }
}

function loop() {
  tick();
  requestAnimationFrame(loop);
}
requestAnimationFrame(loop);
for (const e of ['timeupdate', 'seeked', 'play']) audio.addEventListener(e, tick);

// The result written in a format, moved by the nudge: LRC with an [offset]
// that says so, read again, then written in the format asked for.
function written(name) {
  if (!nudge) return lyrics.to(name);
  const lrc = lyrics.to('lrc');
  if (lrc === null) return null;
  const tag = /^\[offset:(-?\d+)\]$/m.exec(lrc);
  const offset = (tag ? Number(tag[1]) : 0) - nudge;
  const moved = tag ? lrc.replace(tag[0], `[offset:${offset}]`) : `[offset:${offset}]\n${lrc}`;
  return zolrc.parse(moved, { format: 'lrc' }).to(name);
}

save.addEventListener('click', () => {
  const text = written(format.value);
  if (text === null) {
    status.textContent = `These lyrics cannot be written as ${format.value.toUpperCase()} exactly (a time before 0?).`;
    return;
  }
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
  a.download = `${songName}.${format.value}`;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
});

$('files').addEventListener('change', (e) => open(e.target.files));
choice.addEventListener('change', () => show(Number(choice.value)));
const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  open(e.dataTransfer.files);
});
document.addEventListener('keydown', (e) => {
  if (e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement) return;
  if (e.key !== '[' && e.key !== ']') return;
  nudge += e.key === ']' ? 100 : -100;
  $('offset').textContent = `offset ${nudge > 0 ? '+' : ''}${nudge} ms`;
  tick();
});
document.body.dataset.ready = 'true';

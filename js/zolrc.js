// zolrc for JavaScript: the lyrics engine compiled to WebAssembly, behind
// an API of plain objects. One call into the module per parse: the module
// lays the whole result out in its memory (js/src/zolrc_wasm.c: the numbers
// as 32-bit integers, the strings in two areas, ASCII as bytes and the rest
// as UTF-16), one TextDecoder call per area makes one string of it, and
// every line, word and tag is a slice of those. The engine's store is emptied
// before the call returns, so parsing song after song never grows the
// module's memory; the writers parse a kept copy of the input again.

const WASM_URL = new URL('./zolrc.wasm', import.meta.url);

/** Status codes, as the engine has them. */
export const Status = Object.freeze({ OK: 0, INVALID: 1, EMPTY: 2, NULL: 3, IO: 4, NOMEM: 5 });

const ROLES = ['main', 'background', 'translation', 'romanization'];
const META_KEYS = ['ti', 'ar', 'al', 'by'];
const PARSE_LENIENT = 1;
const PARSE_ROLES = 2;
const FORMAT_AUTO = 15 << 8;
const HEADER = 12;
const LINE_INTS = 7;
// Detection reads 8 KiB after a byte-order mark: no more is copied for it.
const DETECT_WINDOW = 8195;

const encoder = new TextEncoder();
// ignoreBOM: a text that starts with U+FEFF keeps it; in the UTF-16 area
// that is what keeps every length counted in the module true.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
const utf16 = new TextDecoder('utf-16le', { ignoreBOM: true });

let engine = null; // the instance's exports, views and tables once loaded
let loading = null;

// ---- loading --------------------------------------------------------------

const isNode = typeof process === 'object' && process !== null && typeof process.versions?.node === 'string';

async function wasmSource(wasm) {
  if (wasm instanceof WebAssembly.Module) return wasm;
  if (wasm instanceof ArrayBuffer || ArrayBuffer.isView(wasm)) return wasm;
  const url = wasm === undefined ? WASM_URL : wasm instanceof URL ? wasm : new URL(String(wasm), WASM_URL);
  if (url.protocol === 'file:' && isNode) {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`zolrc: cannot load ${url}: HTTP ${response.status}`);
  return response;
}

async function randomSource() {
  if (globalThis.crypto?.getRandomValues) return globalThis.crypto;
  if (isNode) return (await import('node:crypto')).webcrypto; // node 18 keeps it there
  throw new Error('zolrc: no crypto.getRandomValues');
}

/**
 * Loads the WebAssembly module, once: later calls return the same promise.
 * `options.wasm` gives the module where it is not beside this file: a URL,
 * the bytes, a Response or a compiled WebAssembly.Module.
 */
export function load(options = {}) {
  if (!loading) {
    loading = instantiate(options).catch((e) => {
      loading = null;
      throw e;
    });
  }
  return loading;
}

async function instantiate(options) {
  const crypto = await randomSource();
  let source = await wasmSource(options?.wasm);
  let state = null;
  const imports = {
    zolrc: {
      decode: (...args) => hostDecode(state, ...args),
      random: (ptr, len) => {
        for (let at = 0; at < len; at += 65536) crypto.getRandomValues(heap(state).subarray(ptr + at, ptr + Math.min(len, at + 65536)));
      },
    },
    env: { emscripten_notify_memory_growth: () => {} },
    wasi_snapshot_preview1: {
      // What libc links in but the engine never reaches; the clock seeds
      // nothing that matters (expat's salt comes from getrandom).
      clock_time_get: (id, precision, ptr) => {
        new DataView(state.memory.buffer).setBigUint64(ptr, BigInt(Date.now()) * 1000000n, true);
        return 0;
      },
      environ_sizes_get: (count, size) => {
        const v = new DataView(state.memory.buffer);
        v.setUint32(count, 0, true);
        v.setUint32(size, 0, true);
        return 0;
      },
      environ_get: () => 0,
    },
  };
  let module;
  if (typeof Response !== 'undefined' && source instanceof Response) {
    if (WebAssembly.compileStreaming && source.headers.get('content-type')?.startsWith('application/wasm')) {
      module = await WebAssembly.compileStreaming(source);
    } else {
      source = await source.arrayBuffer();
    }
  }
  if (!module) module = source instanceof WebAssembly.Module ? source : await WebAssembly.compile(source);
  // Anything else WASI the module asks for is a call the engine never makes.
  for (const imp of WebAssembly.Module.imports(module)) {
    const space = (imports[imp.module] ??= {});
    if (!(imp.name in space)) {
      if (imp.module !== 'wasi_snapshot_preview1') throw new Error(`zolrc: the module needs ${imp.module}.${imp.name}`);
      space[imp.name] = () => 52; // ENOSYS
    }
  }
  const instance = await WebAssembly.instantiate(module, imports);
  const x = instance.exports;
  state = { x, memory: x.memory, buffer: null, u8: null, i32: null, node: null, copied: 0, formats: null, names: null };
  x._initialize?.();
  state.formats = readFormats(state);
  engine = state;
  return api;
}

// Node's Buffer, where there is one: it makes a string of Latin-1 or
// UTF-16LE bytes several times faster than TextDecoder (whose every call
// also costs more), and for the areas' bytes (ASCII; UTF-16 with every
// surrogate paired) it makes the same strings.
const NodeBuffer = typeof globalThis.Buffer === 'function' && typeof globalThis.Buffer.prototype?.latin1Slice === 'function' &&
  typeof globalThis.Buffer.prototype.ucs2Slice === 'function' ? globalThis.Buffer : null;

function heap(state) {
  if (state.buffer !== state.memory.buffer) {
    state.buffer = state.memory.buffer;
    state.u8 = new Uint8Array(state.buffer);
    state.i32 = new Int32Array(state.buffer);
    state.node = NodeBuffer && NodeBuffer.from(state.buffer);
  }
  return state.u8;
}

function need() {
  if (!engine) throw new Error('zolrc: not loaded yet; await load() first');
  heap(engine);
  return engine;
}

function cstring(state, ptr) {
  const u8 = heap(state);
  let end = ptr;
  while (u8[end] !== 0) end++;
  return decoder.decode(u8.subarray(ptr, end));
}

// A NUL-terminated copy of bytes in the module's memory, or of a string in
// UTF-8, encoded straight into room for the most it can take (three bytes a
// UTF-16 unit) unless that room would be large; state.copied is its length.
const ENCODE_IN_PLACE_MAX = 1 << 22;

function copyIn(state, input) {
  if (typeof input === 'string' && input.length > ENCODE_IN_PLACE_MAX) input = encoder.encode(input);
  const string = typeof input === 'string';
  const room = string ? 3 * input.length : input.length;
  const ptr = state.x.zw_alloc(room + 1);
  if (!ptr) return 0;
  const u8 = heap(state);
  let n = room;
  if (string) n = encoder.encodeInto(input, u8.subarray(ptr, ptr + room)).written;
  else u8.set(input, ptr);
  u8[ptr + n] = 0;
  state.copied = n;
  return ptr;
}

// ---- the decoder the engine converts with --------------------------------

const CONVERTED = 0;
const UNKNOWN = 1;
const BAD_BYTES = 2;
const NEEDS_ROOM = 4;

// Decodes for the engine (src/input/file.cc): names are those iconv knows, which
// TextDecoder's labels mostly are ("GB18030", "SHIFT_JIS", "UTF-16LE").
function hostDecode(state, fromPtr, inPtr, len, outPtr, cap, usedPtr) {
  const label = cstring(state, fromPtr);
  let text;
  try {
    text = new TextDecoder(label, { fatal: true, ignoreBOM: true });
  } catch {
    return UNKNOWN;
  }
  const bytes = heap(state).subarray(inPtr, inPtr + len);
  try {
    text = text.decode(bytes);
  } catch {
    new DataView(state.memory.buffer).setUint32(usedPtr, badAt(label, bytes), true);
    return BAD_BYTES;
  }
  if (!outPtr) return CONVERTED;
  const { read, written } = encoder.encodeInto(text, heap(state).subarray(outPtr, outPtr + cap));
  const v = new DataView(state.memory.buffer);
  if (read < text.length) {
    v.setUint32(usedPtr, encoder.encode(text).length, true);
    return NEEDS_ROOM;
  }
  v.setUint32(usedPtr, written, true);
  return CONVERTED;
}

// The offset of the first byte not in the encoding: the longest prefix a
// streaming decoder takes without complaint, less the sequence it began.
function badAt(label, bytes) {
  const takes = (n, stream) => {
    try {
      new TextDecoder(label, { fatal: true, ignoreBOM: true }).decode(bytes.subarray(0, n), { stream });
      return true;
    } catch {
      return false;
    }
  };
  let lo = 0;
  let hi = bytes.length;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (takes(mid, true)) lo = mid;
    else hi = mid - 1;
  }
  for (let k = lo; k >= Math.max(0, lo - 8); k--) if (takes(k, false)) return k;
  return lo;
}

// ---- formats ----------------------------------------------------------------

function readFormats(state) {
  const byName = new Map();
  const names = [];
  for (let n = 0; n < 15; n++) {
    const ptr = state.x.zw_format_name(n);
    if (!ptr) continue;
    const name = cstring(state, ptr);
    byName.set(name, n << 8);
    names.push(name);
  }
  return { byName, names };
}

/** The format a file name's extension stands for ("song.ttml" gives "ttml"), or null. */
export function formatOfName(fileName) {
  const state = need();
  if (typeof fileName !== 'string') throw new TypeError('zolrc: a file name is a string');
  const n = withInput(state, encoder.encode(fileName), null, (ptr) => state.x.zw_format_of_name(ptr) + 2) - 2;
  return n < 0 ? null : (state.formats.names.find((name) => state.formats.byName.get(name) === n << 8) ?? null);
}

/** The names of the formats the engine reads and writes ("lrc", "ttml", "srt", ...). */
export function formats() {
  return need().formats.names.slice();
}

function formatValue(state, format, allowAuto) {
  if (typeof format !== 'string') throw new TypeError('zolrc: a format is a string');
  const name = format.toLowerCase();
  if (allowAuto && name === 'auto') return FORMAT_AUTO;
  const value = state.formats.byName.get(name);
  if (value === undefined) {
    throw new TypeError(`zolrc: unknown format "${format}" (${allowAuto ? 'auto, ' : ''}${state.formats.names.join(', ')})`);
  }
  return value;
}

// ---- input ----------------------------------------------------------------

function inputBytes(input, what = 'input') {
  if (typeof input === 'string') return encoder.encode(input);
  if (input instanceof Uint8Array) return input;
  if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  if (input instanceof ArrayBuffer || (typeof SharedArrayBuffer !== 'undefined' && input instanceof SharedArrayBuffer)) {
    return new Uint8Array(input);
  }
  throw new TypeError(`zolrc: ${what} is a Uint8Array, an ArrayBuffer or a string`);
}

function parseOptions(state, options) {
  if (options === undefined || options === null) options = {};
  else if (typeof options !== 'object') throw new TypeError('zolrc: options is an object');
  const { format = 'auto', lenient = true, roles = true } = options;
  let { encoding = 'auto' } = options;
  if (typeof lenient !== 'boolean') throw new TypeError('zolrc: options.lenient is a boolean');
  if (typeof roles !== 'boolean') throw new TypeError('zolrc: options.roles is a boolean');
  if (encoding === null || encoding === '') encoding = null;
  else if (typeof encoding !== 'string') throw new TypeError('zolrc: options.encoding is a string or null');
  const flags = (lenient ? PARSE_LENIENT : 0) | (roles ? PARSE_ROLES : 0) | formatValue(state, format, true);
  return { flags, encoding };
}

// The encoding names asked for, each copied into the module once: a page
// asks for one or two, "auto" nearly always.
const NAMES_KEPT = 16;

function encodingName(state, encoding) {
  state.names ??= new Map();
  let ptr = state.names.get(encoding);
  if (ptr === undefined) {
    ptr = copyIn(state, encoder.encode(encoding));
    if (ptr && state.names.size < NAMES_KEPT) state.names.set(encoding, ptr);
  }
  return ptr;
}

// Calls fn(bytesPtr, len, encodingPtr) with the input (bytes, or a string
// in UTF-8) in the module's memory.
function withInput(state, input, encoding, fn) {
  const x = state.x;
  const ptr = copyIn(state, input);
  const len = state.copied;
  const enc = ptr && encoding !== null ? encodingName(state, encoding) : 0;
  try {
    return ptr && (encoding === null || enc) ? fn(ptr, len, enc) : 0;
  } finally {
    if (enc && state.names.get(encoding) !== enc) x.zw_free(enc);
    if (ptr) x.zw_free(ptr);
  }
}

// ---- the result -------------------------------------------------------------

/** A timed word of a line. */
export class Word {
  constructor(start, end, text) {
    this.start = start;
    this.end = end;
    this.text = text;
  }
}

/** A timed line: a main line, or a background, translation or romanization line of its parent. */
export class Line {
  constructor(start, end, text, plainText, words, role, parent, voice, lang) {
    this.start = start;
    this.end = end;
    this.text = text;
    this.plainText = plainText;
    this.words = words;
    this.role = role;
    this.parent = parent;
    this.voice = voice;
    this.lang = lang;
  }
}

const NONE = Object.freeze([]);
// What a result keeps for itself, out of sight of JSON.stringify and Object.keys.
const SOURCE = Symbol('source');
const MAINS = Symbol('mains');
const WRITTEN = Symbol('written');

/** The result of a parse: lines, metadata, offset, warnings, voices, status and error. */
export class Lyrics {
  constructor(status, error) {
    this.status = status;
    this.error = error;
    this.lines = [];
    this.metadata = {};
    this.otherTags = [];
    this.droppedTexts = 0;
    this.offset = 0;
    this.warnings = [];
    this.voices = [];
    this[SOURCE] = null;
    this[MAINS] = null;
    this[WRITTEN] = null;
  }

  /** The line to show at playback time ms: the first of the (main) lines that start latest at or before it; -1 before every line. */
  lineAt(ms) {
    if (typeof ms !== 'number') throw new TypeError('zolrc: lineAt takes a time in ms');
    const lines = this.lines;
    let mains = this[MAINS];
    if (!mains) {
      mains = [];
      for (let i = 0; i < lines.length; i++) if (lines[i].role === 'main') mains.push(i);
      this[MAINS] = mains;
    }
    let lo = 0;
    let hi = mains.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (lines[mains[mid]].start <= ms) lo = mid + 1;
      else hi = mid;
    }
    if (lo === 0) return -1;
    let k = lo - 1;
    const start = lines[mains[k]].start;
    while (k > 0 && lines[mains[k - 1]].start === start) k--;
    return mains[k];
  }

  /** The word of line `line` being sung at ms: the first of its words that start latest at or before it; -1 when none. */
  wordAt(line, ms) {
    if (typeof line !== 'number' || typeof ms !== 'number') throw new TypeError('zolrc: wordAt takes a line index and a time in ms');
    const l = Number.isInteger(line) ? this.lines[line] : undefined;
    if (!l) return -1;
    let best = -1;
    let bestStart = 0;
    const words = l.words;
    for (let w = 0; w < words.length; w++) {
      const s = words[w].start;
      if (s <= ms && (best < 0 || s > bestStart)) {
        best = w;
        bestStart = s;
      }
    }
    return best;
  }

  /** The result written in a format of the table ("lrc", "ttml", "srt", ...) by the engine's writer; null when it cannot be written exactly (or memory runs out). */
  to(format) {
    const state = need();
    const value = formatValue(state, format, false);
    this[WRITTEN] ??= new Map();
    if (this[WRITTEN].has(value)) return this[WRITTEN].get(value);
    let text = null;
    const src = this[SOURCE];
    if (src) {
      const bytes = src.input instanceof Latin1 ? NodeBuffer.from(src.input.bytes, 'latin1') : src.input;
      const block = withInput(state, bytes, src.encoding, (ptr, len, enc) => state.x.zw_write(ptr, len, enc, src.flags, value));
      if (block) {
        const u8 = heap(state);
        const n = new DataView(state.memory.buffer).getUint32(block, true);
        text = decoder.decode(u8.subarray(block + 4, block + 4 + n));
        state.x.zw_free(block);
      }
    }
    // A null from memory running out may not come again: only texts are kept.
    if (text !== null) this[WRITTEN].set(value, text);
    return text;
  }
}

// The strings of the last call, as two strings: the ASCII area and the
// UTF-16 area, whose lengths in bytes are given.
function areas(state, asciiBytes, utf16Bytes) {
  const x = state.x;
  const u8 = state.u8;
  let a = '';
  let u = '';
  const node = state.node;
  if (asciiBytes) {
    const at = x.zw_area(0);
    a = node ? node.latin1Slice(at, at + asciiBytes) : decoder.decode(u8.subarray(at, at + asciiBytes));
  }
  if (utf16Bytes) {
    const at = x.zw_area(1);
    u = node ? node.ucs2Slice(at, at + utf16Bytes) : utf16.decode(u8.subarray(at, at + utf16Bytes));
  }
  return [a, u];
}

function readResult(state, block) {
  const i32 = state.i32;
  const u8 = state.u8;
  const h = block >> 2;
  const n = i32[h + 1];
  const nWords = i32[h + 2];
  const nWarnings = i32[h + 3];
  const nOther = i32[h + 4];
  const nVoices = i32[h + 7];
  // The two areas, each one string; every string of the result is a slice.
  const [A, U] = areas(state, i32[h + 9], i32[h + 10]);
  let L = h + HEADER + LINE_INTS * n + 2 * nWords; // the string codes
  let a = 0;
  let u = 0;
  const next = () => {
    const code = i32[L++];
    if (code < 0) return null;
    return code & 1 ? U.slice(u, (u += code >> 1)) : A.slice(a, (a += code >> 1));
  };
  const r = new Lyrics(i32[h], next());
  r.offset = i32[h + 5];
  r.droppedTexts = i32[h + 6];
  for (const key of META_KEYS) {
    const v = next();
    if (v !== null) r.metadata[key] = v;
  }
  const warnings = new Array(nWarnings);
  for (let k = 0; k < nWarnings; k++) warnings[k] = next();
  r.warnings = warnings;
  const other = new Array(nOther);
  for (let k = 0; k < nOther; k++) other[k] = next();
  r.otherTags = other;
  const roles = nVoices >= 0;
  const voices = roles ? new Array(nVoices) : [];
  for (let k = 0; k < nVoices; k++) voices[k] = { id: next(), name: next(), type: next() };
  r.voices = voices;
  const lines = new Array(n);
  let li = h + HEADER;
  let wi = h + HEADER + LINE_INTS * n;
  let text = '';
  for (let i = 0; i < n; i++, li += LINE_INTS) {
    if (i32[L] === -2) L++;
    else text = next();
    const plain = i32[li + 3] ? next() : text;
    const count = i32[li + 2];
    let words = NONE;
    if (count) {
      words = new Array(count);
      for (let w = 0; w < count; w++, wi += 2) words[w] = new Word(i32[wi], i32[wi + 1], next());
    }
    const lang = roles ? next() : null;
    const voice = i32[li + 6];
    lines[i] = new Line(i32[li], i32[li + 1], text, plain, words, ROLES[i32[li + 4]], i32[li + 5],
      voice >= 0 ? voices[voice].id : null, lang);
  }
  r.lines = lines;
  return r;
}

// Input bytes kept as a string, a character a byte; up to a length far
// inside the longest string an engine makes.
const LATIN1_MAX = 1 << 26;
class Latin1 {
  constructor(bytes) {
    this.bytes = bytes;
  }
}

// Copies of inputs, cut from shared slabs: one allocation serves many songs,
// and a slab goes once no result holds a part of it.
const SLAB = 1 << 20;
let slab = null;
let slabUsed = 0;

function keep(bytes) {
  const n = bytes.length;
  if (n > SLAB / 8) return bytes.slice();
  if (!slab || slabUsed + n > SLAB) {
    slab = new Uint8Array(SLAB);
    slabUsed = 0;
  }
  const kept = slab.subarray(slabUsed, slabUsed + n);
  kept.set(bytes);
  slabUsed += n;
  return kept;
}

/**
 * Parses lyrics: `input` a Uint8Array, an ArrayBuffer or a string. Options:
 * `format` ("auto" by default, or a name of formats()), `lenient` and
 * `roles` (both on by default, as the zolrc program reads), `encoding`
 * ("auto" by default: UTF-8 as it is, UTF-16 by its byte-order mark, other
 * bytes by the engine's guess; a name, decoded with TextDecoder; null for the
 * bytes as they are). A string is text already: its encoding is not asked.
 * A parse that fails is a result with its status and error, never an exception.
 */
export function parse(input, options) {
  const state = need();
  const bytes = typeof input === 'string' ? input : inputBytes(input);
  const o = parseOptions(state, options);
  const encoding = typeof input === 'string' ? null : o.encoding;
  let kept = typeof input === 'string' ? input : null;
  const block = withInput(state, bytes, encoding, (ptr, len, enc) => {
    // With node's Buffer the copy for the writers is a string of the bytes
    // as Latin-1, made from the module's copy: a string costs the collector
    // less than copies in ArrayBuffers, whose memory it counts apart and
    // collects for.
    if (kept === null && state.node && len <= LATIN1_MAX) kept = new Latin1(state.node.latin1Slice(ptr, ptr + len));
    return state.x.zw_parse(ptr, len, enc, o.flags);
  });
  let r;
  if (!block) {
    r = new Lyrics(Status.NOMEM, 'out of memory');
  } else {
    heap(state);
    r = readResult(state, block);
    state.x.zw_free(block);
  }
  // The writers parse the input again: kept as given (a string), or copied.
  r[SOURCE] = { input: kept ?? keep(bytes), encoding, flags: o.flags };
  return r;
}

/**
 * The format bytes (or a string) are in, from their start: a name of
 * formats(), or null. UTF-16 with its byte-order mark is told as parse
 * reads it. With the file's name, a dialect its extension names
 * where the content does not tell (an ESLRC of mostly line-timed lyrics
 * reads as LRC by content), as zolrc_detect_format_named.
 */
export function detectFormat(input, fileName) {
  const state = need();
  let bytes;
  if (typeof input === 'string') {
    const buf = new Uint8Array(DETECT_WINDOW + 3);
    bytes = buf.subarray(0, Math.min(DETECT_WINDOW, encoder.encodeInto(input, buf).written));
  } else {
    bytes = inputBytes(input);
    // UTF-16 by its mark is told by its UTF-8 form, as parse reads it (the
    // engine's detection looks past a UTF-8 mark only).
    const le = bytes[0] === 0xff && bytes[1] === 0xfe, be = bytes[0] === 0xfe && bytes[1] === 0xff;
    if (le || be) {
      const text = new TextDecoder(le ? 'utf-16le' : 'utf-16be').decode(bytes.subarray(0, 2 * DETECT_WINDOW));
      bytes = encoder.encode(text);
    }
    bytes = bytes.subarray(0, Math.min(bytes.length, DETECT_WINDOW));
  }
  if (fileName !== undefined && fileName !== null && typeof fileName !== 'string') {
    throw new TypeError('zolrc: a file name is a string');
  }
  const detect = (name) => withInput(state, bytes, null, (ptr, len) => state.x.zw_detect_format_named(ptr, len, name) + 1);
  // A name with a U+0000 in it is no file's (as rankLyrics has it): the content alone tells.
  const named = typeof fileName === 'string' && !fileName.includes('\0');
  const value = (named ? withInput(state, encoder.encode(fileName), null, detect) : detect(0)) - 1;
  if (value < 0) return null;
  for (const [name, v] of state.formats.byName) if (v === value) return name;
  return null;
}

/** The engine's guess at the encoding of bytes: "UTF-8", "UTF-16LE", "GB18030", ...; null when nothing fits. */
export function guessEncoding(input) {
  const state = need();
  if (typeof input === 'string') return 'UTF-8';
  const bytes = inputBytes(input);
  const ptr = withInput(state, bytes, null, (p, len) => state.x.zw_guess_encoding(p, len));
  return ptr ? cstring(state, ptr) : null;
}

function titleCall(state, title, fn) {
  if (typeof title !== 'string') throw new TypeError('zolrc: a title is a string');
  const block = withInput(state, encoder.encode(title), null, (ptr) => fn(ptr));
  if (!block) throw new RangeError('zolrc: out of memory');
  heap(state);
  const i32 = state.i32;
  const h = block >> 2;
  const count = i32[h];
  const [A, U] = areas(state, i32[h + 1], i32[h + 2]);
  const all = new Array(count);
  let a = 0;
  let u = 0;
  for (let k = 0; k < count; k++) {
    const code = i32[h + 3 + k];
    all[k] = code & 1 ? U.slice(u, (u += code >> 1)) : A.slice(a, (a += code >> 1));
  }
  state.x.zw_free(block);
  return all;
}

/** The featured artists a title names: "Song (feat. Bob & Alice)" gives ["Bob", "Alice"]. */
export function titleArtists(title) {
  const state = need();
  return titleCall(state, title, (ptr) => state.x.zw_title_artists(ptr));
}

/** The title without track number, brackets, featured artists or web address. */
export function cleanTitle(title) {
  const state = need();
  return titleCall(state, title, (ptr) => state.x.zw_clean_title(ptr))[0];
}

// A name as the ranking compares it: its UTF-8 bytes, a lone surrogate as
// the three bytes it would have in UTF-8 were it allowed (no well-formed
// text has them), so that names that differ as strings differ as bytes.
// TextEncoder would make every lone surrogate U+FFFD.
function nameBytes(s) {
  if (!/\p{Cs}/u.test(s)) return encoder.encode(s);
  const out = [];
  for (const ch of s) {
    const c = ch.codePointAt(0);
    if (c >= 0xd800 && c <= 0xdfff) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 0x3f), 0x80 | (c & 0x3f));
    else out.push(...encoder.encode(ch));
  }
  return Uint8Array.from(out);
}

function rankText(value, what) {
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') throw new TypeError(`zolrc: options.${what} is a string or null`);
  if (value.includes('\0')) throw new TypeError(`zolrc: options.${what} holds a NUL`);
  return nameBytes(value);
}

/**
 * The names of a song's lyrics files, best first: of `names` (as a host
 * lists the song's folder, relative to it: "Song.lrc", "Lyrics/Song.ttml"),
 * those that go with the song named `songName` (a path or a bare name), in
 * the engine's order (zolrc_lyrics_rank): the richest format first, then a
 * name in `options.lang` ("en", which also takes "en-GB"), then one without
 * a language part, then other languages; beside the song before Lyrics/;
 * the song's own case before another; then the order of `names`.
 * `options.extensions` (".lrc,.ttml") replaces the order of formats and
 * alone decides which extensions go. A name with a NUL in it is no file's:
 * it goes with nothing.
 */
export function rankLyrics(songName, names, options) {
  const state = need();
  if (typeof songName !== 'string') throw new TypeError('zolrc: a song name is a string');
  if (typeof names === 'string' || typeof names?.[Symbol.iterator] !== 'function') {
    throw new TypeError('zolrc: names is an array of strings');
  }
  const list = [...names];
  for (const name of list) if (typeof name !== 'string') throw new TypeError('zolrc: names is an array of strings');
  if (options === undefined || options === null) options = {};
  else if (typeof options !== 'object') throw new TypeError('zolrc: options is an object');
  const lang = rankText(options.lang, 'lang');
  const extensions = rankText(options.extensions, 'extensions');
  if (songName.includes('\0')) return [];
  // One block: the order's room, then the song, the language, the
  // extensions and the names, each ended by its NUL.
  const kept = [];
  const parts = [nameBytes(songName)];
  for (let i = 0; i < list.length; i++) {
    if (list[i].includes('\0')) continue;
    kept.push(i);
    parts.push(nameBytes(list[i]));
  }
  let size = 4 * kept.length;
  for (const b of [...parts, lang, extensions]) if (b) size += b.length + 1;
  const block = state.x.zw_alloc(size);
  if (!block) throw new RangeError('zolrc: out of memory');
  try {
    const u8 = heap(state);
    let at = block + 4 * kept.length;
    const put = (b) => {
      if (!b) return 0;
      const ptr = at;
      u8.set(b, at);
      u8[at + b.length] = 0;
      at += b.length + 1;
      return ptr;
    };
    const song = put(parts[0]);
    const langPtr = put(lang);
    const extPtr = put(extensions);
    const first = at;
    for (let k = 1; k < parts.length; k++) put(parts[k]);
    const found = state.x.zw_lyrics_rank(song, first, kept.length, langPtr, extPtr, block);
    if (found < 0) throw new RangeError('zolrc: out of memory');
    heap(state);
    const i32 = state.i32;
    const out = new Array(found);
    for (let k = 0; k < found; k++) out[k] = list[kept[i32[(block >> 2) + k]]];
    return out;
  } finally {
    state.x.zw_free(block);
  }
}

/**
 * The module's memory: `wasm`, the bytes of its linear memory (which never
 * shrinks), and `heap`, the bytes its allocator holds for the engine now. A
 * parse gives back all it takes: both stay level song after song.
 */
export function memoryUsage() {
  const state = need();
  return { wasm: state.memory.buffer.byteLength, heap: state.x.zw_heap_used() };
}

const api = Object.freeze({ load, parse, formatOfName, memoryUsage, detectFormat, guessEncoding, titleArtists, cleanTitle, rankLyrics, formats, Status, Lyrics, Line, Word });
export default api;

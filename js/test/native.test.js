// The package against the native engine: the same bytes give the JSON that
// the zolrc program prints (`zolrc parse --words`, which reads as parse()
// does by default: by content, lenient, roles, the encoding guessed). The
// program comes from a native build: ZOLRC_PROGRAM names it (scripts/test.sh
// sets it); without it these tests are skipped, and say so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { asEngineJson, song, utf8, zolrc } from './helpers.js';

const program = process.env.ZOLRC_PROGRAM;
const skip = program ? false : 'ZOLRC_PROGRAM is not set (a native build\'s zolrc)';

// The native result of each file, one run of the program per file.
function native(files) {
  return files.map((f) => {
    try {
      return JSON.parse(execFileSync(program, ['parse', '--words', f], { encoding: 'utf8', maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'ignore'] }));
    } catch (e) {
      if (typeof e.status === 'number' && e.stdout) return JSON.parse(e.stdout); // a parse that failed still prints
      throw e;
    }
  });
}

function compare(inputs, name) {
  const dir = mkdtempSync(join(tmpdir(), 'zolrc-native-'));
  try {
    const files = inputs.map((bytes, i) => {
      const f = join(dir, `${name}-${i}`);
      writeFileSync(f, bytes);
      return f;
    });
    const expected = native(files);
    inputs.forEach((bytes, i) => {
      assert.deepStrictEqual(asEngineJson(zolrc.parse(bytes)), expected[i], `${name} ${i}:\n${new TextDecoder().decode(bytes)}`);
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const songs = Array.from({ length: 300 }, (_, i) => utf8(song(i + 1)));

test('generated songs read as the native engine reads them', { skip }, () => {
  compare(songs, 'lrc');
});

test('the same songs written in every format read back as natively', { skip }, () => {
  for (const format of zolrc.formats()) {
    if (format === 'lrc') continue;
    const written = songs.slice(0, 60).map((s) => zolrc.parse(s).to(format)).filter((t) => t !== null).map(utf8);
    assert.ok(written.length > 0, `nothing written as ${format}`);
    compare(written, format);
  }
});

test('failed parses and files in other encodings, as natively', { skip }, () => {
  const gb18030 = Uint8Array.from([0x5b, 0x30, 0x30, 0x3a, 0x30, 0x31, 0x2e, 0x30, 0x30, 0x5d, 0xc4, 0xe3, 0xba, 0xc3, 0xca, 0xc0, 0xbd, 0xe7]);
  const utf16le = Uint8Array.from([0xff, 0xfe, ...[...'[00:01.00]hé 😀\n'].flatMap((c) => {
    const u = c.codePointAt(0);
    const units = u > 0xffff ? [0xd800 + ((u - 0x10000) >> 10), 0xdc00 + ((u - 0x10000) & 0x3ff)] : [u];
    return units.flatMap((x) => [x & 0xff, x >> 8]);
  })]);
  compare([utf8(''), utf8('no lyrics here'), utf8('[ti:only]\n'), utf8('<tt xmlns="http://www.w3.org/ns/ttml"><body/></tt>'),
    gb18030, utf16le, utf8('1\n00:00:01,000 --> 00:00:02,000\nhello\n')], 'edge');
});

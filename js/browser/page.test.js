// The karaoke page (js/example) in a real browser: Debian's Chromium,
// headless, driven by playwright-core. The page is served from the package's
// folder on the loopback address, given a fixture song (a WAV of silence)
// and several lyrics files through the file picker, which it ranks; the
// playback time is set, and the highlighted line and word are read from the
// page; then another song and its lyrics are dropped on it. The screenshot
// is kept in out/wasm/browser/.
// ZOLRC_PLAYWRIGHT names the folder where playwright-core is installed
// (scripts/test.sh installs it under out/); CHROMIUM the browser, else the
// chromium on PATH. Without either, the test is skipped and says so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, readFileSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const pkg = fileURLToPath(new URL('..', import.meta.url));
const artifacts = fileURLToPath(new URL('../../out/wasm/browser/', import.meta.url));
const driverDir = process.env.ZOLRC_PLAYWRIGHT;
let chromium = process.env.CHROMIUM;
try {
  chromium ??= execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
} catch {
  chromium = undefined;
}
const skip = !driverDir ? 'ZOLRC_PLAYWRIGHT is not set' : !chromium ? 'no chromium on PATH' : false;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

function serve(root) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    try {
      const body = readFileSync(join(root, path));
      res.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Twelve seconds of silence: 8 kHz, 8-bit, mono.
function silence(seconds) {
  const n = 8000 * seconds;
  const b = Buffer.alloc(44 + n, 0x80);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + n, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(8000, 24);
  b.writeUInt32LE(8000, 28);
  b.writeUInt16LE(1, 32);
  b.writeUInt16LE(8, 34);
  b.write('data', 36);
  b.writeUInt32LE(n, 40);
  return b;
}

const LYRICS = [
  '[ti:Fixture Song]', '[ar:zolrc]',
  '[00:01.00]v1: <00:01.00>Hold <00:01.80>on <00:02.60>tight<00:03.40>',
  '[00:01.00][tr:de]Halt dich fest',
  '[bg:<00:02.00>(ooh <00:02.50>ooh)<00:03.00>]',
  '[00:04.00]v2: <00:04.00>Never <00:04.60>let <00:05.20>go<00:06.00>',
  '[00:07.00]The last line 夢',
].join('\n');

// The song's other lyrics files, and one named for no song.
const SIDECARS = [
  { name: 'fixture.srt', buffer: '1\n00:00:01,000 --> 00:00:04,000\nSRT line\n' },
  { name: 'other.ttml', buffer: '<tt xmlns="http://www.w3.org/ns/ttml"><body><div><p begin="1s" end="2s">Other song</p></div></body></tt>' },
  { name: 'fixture.de.lrc', buffer: '[00:01.00]Halt dich fest\n[00:04.00]Lass nie los\n' },
  { name: 'notes.txt', buffer: 'not lyrics' },
].map((f) => ({ ...f, mimeType: 'text/plain', buffer: Buffer.from(f.buffer) }));

test('the karaoke page follows the song', { skip, timeout: 120000 }, async () => {
  const { chromium: driver } = await import(pathToFileURL(join(driverDir, 'node_modules/playwright-core/index.mjs')).href);
  const server = await serve(pkg);
  const browser = await driver.launch({
    executablePath: chromium,
    // Chromium's sandbox stays on but for root, where it cannot start (CI runs as root).
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 }, locale: 'en-US' });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`http://127.0.0.1:${server.address().port}/example/index.html`);
    await page.waitForSelector('body[data-ready="true"]');
    await page.setInputFiles('#files', [
      SIDECARS[0], SIDECARS[1],
      { name: 'fixture.wav', mimeType: 'audio/wav', buffer: silence(12) },
      SIDECARS[2],
      { name: 'fixture.en.lrc', mimeType: 'text/plain', buffer: Buffer.from(LYRICS) },
      SIDECARS[3],
    ]);
    await page.waitForSelector('.group');
    await page.waitForFunction(() => document.getElementById('audio').readyState >= 1);
    // The song's files by the ranking: LRC before SRT, the browser's language
    // before another; then those named for no song, as they came.
    const choices = () => page.$$eval('#choice option', (o) => o.map((x) => x.textContent));
    assert.deepEqual(await choices(), ['fixture.en.lrc', 'fixture.de.lrc', 'fixture.srt',
      'other.ttml (not named for the song)', 'notes.txt (not named for the song)']);
    assert.equal(await page.isVisible('#choice'), true);
    assert.match(await page.textContent('#status'), /^fixture\.en\.lrc: 5 lines, Fixture Song by zolrc/);

    // The state at a playback time: the current group's main text and its words' states.
    const at = async (seconds) => {
      await page.evaluate((s) => new Promise((resolve) => {
        const a = document.getElementById('audio');
        a.addEventListener('seeked', () => requestAnimationFrame(() => resolve()), { once: true });
        a.currentTime = s;
      }), seconds);
      return page.evaluate(() => {
        const g = document.querySelector('.group.current');
        return g && {
          main: g.querySelector('.main').textContent,
          now: [...g.querySelectorAll('.w.now')].map((w) => w.textContent),
          sung: [...g.querySelectorAll('.main .w.sung')].map((w) => w.textContent),
          translation: g.querySelector('.translation')?.textContent ?? null,
          voice: g.querySelector('.voice')?.textContent ?? null,
        };
      });
    };
    assert.equal(await at(0.5), null);
    assert.deepEqual(await at(2.1), { main: 'Hold on tight', now: ['on ', '(ooh '], sung: ['Hold '], translation: 'Halt dich fest', voice: 'v1' });
    assert.deepEqual(await at(4.7), { main: 'Never let go', now: ['let '], sung: ['Never '], translation: null, voice: 'v2' });
    await page.screenshot({ path: (mkdirSync(artifacts, { recursive: true }), join(artifacts, 'karaoke.png')) });

    // ']' moves the lyrics 100 ms later: at 4.65 s the first word is still sung.
    await page.keyboard.press(']');
    assert.equal(await page.textContent('#offset'), 'offset +100 ms');
    assert.deepEqual((await at(4.65)).now, ['Never ']);
    await page.keyboard.press('[');

    // A click on a line seeks to it.
    await page.click('.group >> text=The last line');
    assert.equal(await page.evaluate(() => document.getElementById('audio').currentTime), 7);

    // Saved as SRT: the engine's writer's text, downloaded.
    await page.selectOption('#format', 'srt');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    assert.equal(download.suggestedFilename(), 'fixture.srt');
    const saved = readFileSync(await download.path(), 'utf8');
    assert.match(saved, /^1\n00:00:01,000 --> 00:00:04,000\nHold on tight\nHalt dich fest\n/);
    // The module in the page reads TTML too (expat, salted from the page's crypto).
    const ttml = await page.evaluate(async () => {
      const z = await import('../zolrc.js');
      const r = z.parse('<tt xmlns="http://www.w3.org/ns/ttml"><body><div><p begin="1s" end="2s">夢 <span begin="1.5s" end="2s">x</span></p></div></body></tt>');
      return [r.status, r.lines.map((l) => [l.start, l.end, l.plainText])];
    });
    assert.deepEqual(ttml, [0, [[1000, 2000, '夢 x']]]);

    // Another of the song's files, chosen in the list.
    await page.selectOption('#choice', { label: 'fixture.de.lrc' });
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('fixture.de.lrc:'));
    assert.deepEqual((await at(4.2)).main, 'Lass nie los');

    // Dropped on the page: another song and one lyrics file named for no
    // song, which is shown as it is all there is; then lyrics alone, which
    // rank for the song that plays.
    const drop = async (files) => {
      const dataTransfer = await page.evaluateHandle((fs) => {
        const dt = new DataTransfer();
        for (const f of fs) dt.items.add(new File([new Uint8Array(f.bytes)], f.name, { type: f.type }));
        return dt;
      }, files.map((f) => ({ name: f.name, type: f.mimeType, bytes: [...f.buffer] })));
      await page.dispatchEvent('#drop', 'drop', { dataTransfer });
    };
    await drop([{ name: 'second.wav', mimeType: 'audio/wav', buffer: silence(6) }, SIDECARS[1]]);
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('other.ttml:'));
    assert.equal(await page.isVisible('#choice'), false);
    await page.waitForFunction(() => document.getElementById('audio').duration === 6);
    assert.equal((await at(1.5)).main, 'Other song');
    await drop([SIDECARS[1], { name: 'Second.ttml', mimeType: 'text/plain', buffer: Buffer.from(SIDECARS[1].buffer.toString().replace('Other song', 'Second song')) }]);
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Second.ttml:'));
    assert.deepEqual(await choices(), ['Second.ttml', 'other.ttml (not named for the song)']);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    server.close();
  }
});

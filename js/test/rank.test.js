// The ranking of a song's lyrics files, by tables of listings: which names go
// with the song and in which order, the options, names that are not plain
// text, and the arguments.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zolrc } from './helpers.js';

test('rankLyrics: a table of listings', () => {
  const cases = [
    ['the richest format first, the dialects in their places', 'Song.mp3', undefined,
      ['Song.txt', 'Song.srt', 'Song.lyl', 'Song.lrc', 'Song.elrc', 'Song.eslrc', 'Song.krc', 'Song.qrc', 'Song.yrc',
        'Song.lys', 'Song.TTML'],
      ['Song.TTML', 'Song.lys', 'Song.yrc', 'Song.qrc', 'Song.krc', 'Song.eslrc', 'Song.elrc', 'Song.lrc', 'Song.lyl',
        'Song.srt', 'Song.txt']],
    ['a path as the song; what does not go is left out', '/music/a.b/Song.flac', undefined,
      ['Song.lrc', 'Lyrics/Song.ttml', 'song.en.lrc', 'Cover.jpg', 'Song.de.lrc', 'Songs.lrc', 'Lyrics/Song.lrc',
        'other/Song.lrc', 'Song.mp3', 'Song.lrc.bak'],
      ['Lyrics/Song.ttml', 'Song.lrc', 'Lyrics/Song.lrc', 'Song.de.lrc', 'song.en.lrc']],
    ['the host\'s language, a narrower tag in it too', 'Song.mp3', { lang: 'en' },
      ['Song.de.lrc', 'Song.lrc', 'Song.en-GB.lrc', 'Song.EN.lrc', 'Song.ttml'],
      ['Song.ttml', 'Song.en-GB.lrc', 'Song.EN.lrc', 'Song.lrc', 'Song.de.lrc']],
    ['no language: null and "" alike', 'Song.mp3', { lang: null }, ['Song.en.lrc', 'Song.lrc'], ['Song.lrc', 'Song.en.lrc']],
    ['"" is no language', 'Song.mp3', { lang: '' }, ['Song.en.lrc', 'Song.lrc'], ['Song.lrc', 'Song.en.lrc']],
    ['beside the song before Lyrics/ and lyrics/, its own case first', 'Song.mp3', {},
      ['lyrics/Song.lrc', 'Lyrics/song.lrc', 'song.lrc', 'Song.lrc', 'LYRICS/Song.lrc'],
      ['Song.lrc', 'song.lrc', 'lyrics/Song.lrc', 'Lyrics/song.lrc']],
    ['the host\'s order, which alone decides what goes', 'Song.mp3', { extensions: ' LRC , .ttml,.jpg' },
      ['Song.ttml', 'Song.srt', 'Song.jpg', 'Song.lrc', 'Song.yrc'],
      ['Song.lrc', 'Song.ttml', 'Song.jpg']],
    ['an empty order lets nothing go', 'Song.mp3', { extensions: '' }, ['Song.lrc'], []],
    ['language and order together', 'Song.mp3', { lang: 'ja', extensions: '.lrc' },
      ['Song.ttml', 'Song.lrc', 'Song.ja.lrc'], ['Song.ja.lrc', 'Song.lrc']],
    ['beyond the Basic Multilingual Plane, whole', '🎵 ode.flac', undefined, ['🎶 Ode.lrc', '🎵 Ode.lrc'], ['🎵 Ode.lrc']],
    ['CJK names with a language part', '月亮.m4a', { lang: 'zh-Hant' },
      ['月亮.zh-Hans.lrc', '月亮.ZH-HANT.lrc', '月.lrc'], ['月亮.ZH-HANT.lrc', '月亮.zh-Hans.lrc']],
    ['only A to Z fold, nothing is normalised', 'Café.mp3', undefined,
      ['CAFé.lrc', 'CafÉ.lrc', 'Cafe\u0301.lrc', 'Café.lrc'], ['Café.lrc', 'CAFé.lrc']],
    ['a lone surrogate is itself, not U+FFFD', 'a\uD800.mp3', undefined,
      ['a\uFFFD.lrc', 'a\uDC00.lrc', 'a\uD800.lrc', 'a\uD800\uDC00.lrc'], ['a\uD800.lrc']],
    ['U+FFFD is not a lone surrogate', 'a\uFFFD.mp3', undefined, ['a\uD800.lrc', 'a\uFFFD.lrc'], ['a\uFFFD.lrc']],
    ['a name with a NUL goes with nothing, and moves no other', 'Song.mp3', undefined,
      ['Song.lrc\0.txt', 'Song.srt', 'Song\0.lrc', 'Song.ttml'], ['Song.ttml', 'Song.srt']],
    ['a song name with a NUL has no lyrics', 'Song\0.mp3', undefined, ['Song.lrc', 'Song\0.lrc'], []],
    ['an empty listing', 'Song.mp3', undefined, [], []],
    ['a song whose name less its extension is empty', '.mp3', undefined, ['.lrc', 'lrc'], []],
  ];
  for (const [what, song, options, names, best] of cases) {
    assert.deepEqual(zolrc.rankLyrics(song, names, options), best, what);
    // The listing in reverse: the same names go.
    assert.deepEqual(zolrc.rankLyrics(song, [...names].reverse(), options).sort(), [...best].sort(), `${what}, reversed`);
  }
});

test('rankLyrics takes any iterable of names and a listing of any length', () => {
  const names = new Set(['Song.lrc', 'Song.ttml']);
  assert.deepEqual(zolrc.rankLyrics('Song.mp3', names), ['Song.ttml', 'Song.lrc']);
  assert.deepEqual(zolrc.rankLyrics('Song.mp3', (function* () { yield 'x.lrc'; yield 'Song.srt'; })()), ['Song.srt']);
  // A folder of many songs: the song's own files, wherever they are in it.
  const folder = [];
  for (let i = 0; i < 20000; i++) folder.push(`Track ${i}.lrc`, `Lyrics/Track ${i}.ttml`);
  folder.push('Song.lrc');
  assert.deepEqual(zolrc.rankLyrics('Track 19999.flac', folder), ['Lyrics/Track 19999.ttml', 'Track 19999.lrc']);
  assert.deepEqual(zolrc.rankLyrics('Song.flac', folder), ['Song.lrc']);
  // The module's memory stays level.
  const before = zolrc.memoryUsage().heap;
  for (let k = 0; k < 200; k++) zolrc.rankLyrics('Track 5.flac', folder.slice(0, 100), { lang: 'en', extensions: '.lrc' });
  assert.equal(zolrc.memoryUsage().heap, before);
});

test('rankLyrics: bad arguments throw a TypeError', () => {
  const bad = [
    [() => zolrc.rankLyrics(undefined, ['Song.lrc']), 'no song name'],
    [() => zolrc.rankLyrics(7, ['Song.lrc']), 'a number as the song'],
    [() => zolrc.rankLyrics('Song.mp3', 'Song.lrc'), 'one name as a string'],
    [() => zolrc.rankLyrics('Song.mp3'), 'no names'],
    [() => zolrc.rankLyrics('Song.mp3', { length: 1, 0: 'Song.lrc' }), 'an array-like that is no iterable'],
    [() => zolrc.rankLyrics('Song.mp3', ['Song.lrc', null]), 'a name that is null'],
    [() => zolrc.rankLyrics('Song.mp3', ['Song.lrc'], 'en'), 'options as a string'],
    [() => zolrc.rankLyrics('Song.mp3', ['Song.lrc'], { lang: 1 }), 'a language that is no string'],
    [() => zolrc.rankLyrics('Song.mp3', ['Song.lrc'], { extensions: ['.lrc'] }), 'extensions as an array'],
    [() => zolrc.rankLyrics('Song.mp3', ['Song.lrc'], { lang: 'e\0n' }), 'a language with a NUL'],
  ];
  for (const [call, what] of bad) assert.throws(call, TypeError, what);
});

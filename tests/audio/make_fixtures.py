#!/usr/bin/python3
"""Writes the tagged audio fixtures of the tag reader's and writer's tests into this folder.

A tenth of a second of a quiet tone in each format (made by ffmpeg), tagged by
mutagen with one lyrics payload of each kind, or none, and with other tags (a
title, an artist, a picture) that a lyrics write must keep. The results are
committed, so the suite needs neither tool to read them; run this again only
to change them (scripts/deps.sh --fixtures installs ffmpeg and mutagen).
Debian's python3 has mutagen; a pyenv python may not.
"""
import base64
import os
import subprocess

from mutagen.aiff import AIFF
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, COMM, ID3, SYLT, TIT2, TPE1, USLT
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE

HERE = os.path.dirname(os.path.abspath(__file__))
LRC = "[ti:Paper Moons]\n[00:10.00]<00:10.00>Paper <00:10.50>moons\n[00:12.00]Glass stars\n"
PLAIN = "Paper moons\nGlass stars\n"
WORDS = [("Paper ", 10000), ("moons", 10500), ("\nGlass ", 12000), ("stars", 12400)]
# A 1x1 PNG, as a cover.
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==")


def tone(name, *codec):
    path = os.path.join(HERE, name)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000",
                    "-af", "volume=0.1", "-t", "0.1", "-ac", "1", "-map_metadata", "-1", "-bitexact", *codec, path],
                   check=True)
    return path


def id3_others(tag, picture=True):
    tag.add(TIT2(encoding=3, text="Paper Moons"))
    tag.add(TPE1(encoding=3, text="Someone"))
    if picture:
        tag.add(APIC(encoding=3, mime="image/png", type=3, desc="cover", data=PNG))


def vorbis_others(f, picture=False):
    f["TITLE"] = "Paper Moons"
    f["ARTIST"] = "Someone"
    if picture:
        p = Picture()
        p.type = 3
        p.mime = "image/png"
        p.desc = "cover"
        p.width = p.height = 1
        p.depth = 24
        p.data = PNG
        f.add_picture(p)


def mp4_others(f):
    f["\xa9nam"] = ["Paper Moons"]
    f["\xa9ART"] = ["Someone"]
    f["covr"] = [MP4Cover(PNG, imageformat=MP4Cover.FORMAT_PNG)]


MP3 = ("-c:a", "libmp3lame", "-b:a", "8k")


def main():
    # MP3, ID3v2.4: a SYLT in milliseconds and a USLT holding LRC text.
    path = tone("sylt-uslt.mp3", *MP3)
    tag = ID3()
    id3_others(tag)
    tag.add(SYLT(encoding=3, lang="eng", format=2, type=1, desc="words", text=WORDS))
    tag.add(USLT(encoding=1, lang="eng", desc="lrc", text=LRC))
    tag.save(path, v2_version=4)
    # MP3, ID3v2.3: a SYLT in MPEG frames (of 72 ms at 8 kHz, MPEG 2.5 layer III), UTF-16.
    path = tone("sylt-frames.mp3", *MP3)
    tag = ID3()
    id3_others(tag, picture=False)
    tag.add(COMM(encoding=1, lang="deu", desc="", text="Kommentar"))
    tag.add(SYLT(encoding=1, lang="deu", format=1, type=1, desc="", text=[("Eins", 10), ("\nZwei", 20)]))
    tag.save(path, v2_version=3)
    # MP3 with unsynced lyrics only, and an ID3v1 tag at its end.
    path = tone("uslt-plain.mp3", *MP3)
    tag = ID3()
    id3_others(tag, picture=False)
    tag.add(USLT(encoding=3, lang="eng", desc="", text=PLAIN))
    tag.save(path, v2_version=4, v1=2)
    # MP3 without lyrics, and without any tag at all.
    path = tone("none.mp3", *MP3)
    # FLAC: LYRICS with LRC, UNSYNCEDLYRICS with plain text; and one without.
    path = tone("lyrics.flac", "-c:a", "flac")
    f = FLAC(path)
    vorbis_others(f, picture=True)
    f["LYRICS"] = LRC
    f["UNSYNCEDLYRICS"] = PLAIN
    f.save()
    path = tone("none.flac", "-c:a", "flac")
    f = FLAC(path)
    vorbis_others(f, picture=True)
    f.save()
    # Ogg Vorbis: lyrics, lower case as some taggers write it; and one without.
    path = tone("lyrics.ogg", "-c:a", "libvorbis", "-q:a", "0")
    f = OggVorbis(path)
    vorbis_others(f)
    f["lyrics"] = LRC
    f.save()
    path = tone("none.ogg", "-c:a", "libvorbis", "-q:a", "0")
    f = OggVorbis(path)
    vorbis_others(f)
    f.save()
    # Opus: SYNCEDLYRICS; and one without.
    path = tone("synced.opus", "-c:a", "libopus", "-b:a", "6k")
    f = OggOpus(path)
    vorbis_others(f)
    f["SYNCEDLYRICS"] = LRC
    f.save()
    path = tone("none.opus", "-c:a", "libopus", "-b:a", "6k")
    f = OggOpus(path)
    vorbis_others(f)
    f.save()
    # M4A: ©lyr; and one without.
    path = tone("lyrics.m4a", "-c:a", "aac", "-b:a", "8k")
    f = MP4(path)
    mp4_others(f)
    f["\xa9lyr"] = [LRC]
    f.save()
    path = tone("none.m4a", "-c:a", "aac", "-b:a", "8k")
    f = MP4(path)
    mp4_others(f)
    f.save()
    # WAV with an ID3v2 chunk: a USLT; and one without lyrics.
    path = tone("uslt.wav", "-c:a", "pcm_u8")
    f = WAVE(path)
    f.add_tags()
    id3_others(f.tags, picture=False)
    f.tags.add(USLT(encoding=3, lang="eng", desc="", text=LRC))
    f.save()
    path = tone("none.wav", "-c:a", "pcm_u8")
    f = WAVE(path)
    f.add_tags()
    id3_others(f.tags, picture=False)
    f.save()
    # AIFF with an ID3v2 chunk: a SYLT in milliseconds; and one without lyrics.
    path = tone("sylt.aiff", "-c:a", "pcm_s16be")
    f = AIFF(path)
    f.add_tags()
    id3_others(f.tags)
    f.tags.add(SYLT(encoding=3, lang="eng", format=2, type=1, desc="", text=WORDS))
    f.save()
    path = tone("none.aiff", "-c:a", "pcm_s16be")
    f = AIFF(path)
    f.add_tags()
    id3_others(f.tags)
    f.save()


if __name__ == "__main__":
    main()

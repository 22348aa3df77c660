#!/usr/bin/python3
"""Writes the tagged audio fixtures of the tag reader's tests into this folder.

A tenth of a second of silence in each format (made by ffmpeg), tagged by
mutagen with one lyrics payload of each kind. The results are committed, so
the suite needs neither tool; run this again only to change them
(scripts/deps.sh --fixtures installs ffmpeg and mutagen). Debian's python3
has mutagen; a pyenv python may not.
"""
import os
import subprocess

from mutagen.flac import FLAC
from mutagen.id3 import ID3, SYLT, USLT
from mutagen.mp4 import MP4
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE

HERE = os.path.dirname(os.path.abspath(__file__))
LRC = "[ti:Paper Moons]\n[00:10.00]<00:10.00>Paper <00:10.50>moons\n[00:12.00]Glass stars\n"
PLAIN = "Paper moons\nGlass stars\n"
WORDS = [("Paper ", 10000), ("moons", 10500), ("\nGlass ", 12000), ("stars", 12400)]


def silence(name, *codec):
    path = os.path.join(HERE, name)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono",
                    "-t", "0.1", "-map_metadata", "-1", *codec, path], check=True)
    return path


def main():
    # MP3, ID3v2.4: a SYLT in milliseconds and a USLT holding LRC text.
    path = silence("sylt-uslt.mp3", "-c:a", "libmp3lame", "-b:a", "8k")
    tag = ID3()
    tag.add(SYLT(encoding=3, lang="eng", format=2, type=1, desc="words", text=WORDS))
    tag.add(USLT(encoding=1, lang="eng", desc="lrc", text=LRC))
    tag.save(path, v2_version=4)
    # MP3, ID3v2.3: a SYLT in MPEG frames (of 72 ms at 8 kHz, MPEG 2.5 layer III), UTF-16.
    path = silence("sylt-frames.mp3", "-c:a", "libmp3lame", "-b:a", "8k")
    tag = ID3()
    tag.add(SYLT(encoding=1, lang="deu", format=1, type=1, desc="", text=[("Eins", 10), ("\nZwei", 20)]))
    tag.save(path, v2_version=3)
    # MP3 with unsynced lyrics only.
    path = silence("uslt-plain.mp3", "-c:a", "libmp3lame", "-b:a", "8k")
    tag = ID3()
    tag.add(USLT(encoding=3, lang="eng", desc="", text=PLAIN))
    tag.save(path, v2_version=4)
    # FLAC: LYRICS with LRC, UNSYNCEDLYRICS with plain text.
    path = silence("lyrics.flac", "-c:a", "flac")
    f = FLAC(path)
    f["LYRICS"] = LRC
    f["UNSYNCEDLYRICS"] = PLAIN
    f.save()
    # Ogg Vorbis: lyrics, lower case as some taggers write it.
    path = silence("lyrics.ogg", "-c:a", "libvorbis", "-q:a", "0")
    f = OggVorbis(path)
    f["lyrics"] = LRC
    f.save()
    # Opus: SYNCEDLYRICS.
    path = silence("synced.opus", "-c:a", "libopus", "-b:a", "6k")
    f = OggOpus(path)
    f["SYNCEDLYRICS"] = LRC
    f.save()
    # M4A: ©lyr.
    path = silence("lyrics.m4a", "-c:a", "aac", "-b:a", "8k")
    f = MP4(path)
    f["\xa9lyr"] = [LRC]
    f.save()
    # WAV with an ID3v2 chunk: a USLT.
    path = silence("uslt.wav", "-c:a", "pcm_u8")
    f = WAVE(path)
    f.add_tags()
    f.tags.add(USLT(encoding=3, lang="eng", desc="", text=LRC))
    f.save()
    # No lyrics at all.
    silence("none.mp3", "-c:a", "libmp3lame", "-b:a", "8k")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Prints what mutagen reads of an audio file's tags, as one JSON object.

The tag writer's tests read every file written with this as well as with
TagLib: another reader, written by other people, must find the lyrics and
every other tag. "lyrics" lists the lyrics payloads (ID3 SYLT with its
elements, USLT, Vorbis comments, MP4's ©lyr); "others" every other tag as
mutagen shows it; "id3" the ID3v2 version.
"""
import hashlib
import json
import sys

import mutagen
from mutagen.id3 import ID3

LYRICS_KEYS = {"LYRICS", "UNSYNCEDLYRICS", "UNSYNCED LYRICS", "SYNCEDLYRICS"}


def shown(value):
    if isinstance(value, bytes):
        return "sha256:" + hashlib.sha256(value).hexdigest()
    if isinstance(value, list):
        return [shown(v) for v in value]
    return value if isinstance(value, (str, int, float, bool)) or value is None else repr(value)


def main(path):
    f = mutagen.File(path)
    out = {"kind": type(f).__name__ if f else None, "lyrics": [], "others": {}, "id3": None}
    tags = f.tags if f else None
    if isinstance(tags, ID3):
        out["id3"] = list(tags.version)
        for key, frame in sorted(tags.items()):
            if frame.FrameID == "SYLT":
                out["lyrics"].append({"key": "SYLT", "lang": frame.lang, "desc": frame.desc, "format": frame.format,
                                      "type": frame.type, "elements": [[t, ms] for t, ms in frame.text]})
            elif frame.FrameID == "USLT":
                out["lyrics"].append({"key": "USLT", "lang": frame.lang, "desc": frame.desc, "text": frame.text})
            elif frame.FrameID == "APIC":
                out["others"][key] = [frame.mime, frame.type, frame.desc, shown(frame.data)]
            else:
                out["others"][key] = repr(frame)
    elif tags is not None and hasattr(tags, "items") and not isinstance(tags, dict) and type(f).__name__ != "MP4":
        for key, value in tags.items():
            if key.upper() in LYRICS_KEYS:
                out["lyrics"].append({"key": key.upper(), "text": value})
            else:
                out["others"].setdefault(key.upper(), []).append(value)
        for p in getattr(f, "pictures", []):
            out["others"].setdefault("picture", []).append([p.type, p.mime, p.desc, shown(p.data)])
    elif tags is not None:
        for key, value in sorted(tags.items()):
            if key == "\xa9lyr":
                out["lyrics"] += [{"key": key, "text": v} for v in value]
            else:
                out["others"][key] = [shown(bytes(v)) if isinstance(v, bytes) else shown(v) for v in value]
    print(json.dumps(out, sort_keys=True))


if __name__ == "__main__":
    main(sys.argv[1])

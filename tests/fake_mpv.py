#!/usr/bin/env python3
"""A stand-in for mpv's JSON IPC server, for the play tests.

Listens on a UNIX socket as mpv --input-ipc-server does, plays a clock from
START seconds at real time (times speed), answers observe_property with the
current value and sends property-change events for time-pos (every 50 ms
while playing), pause and speed; duration is the song's length, DURATION
seconds (null without). Takes the commands zolrc sends (set_property
pause/speed, seek absolute/relative, cycle pause), logging each one as a line
of JSON to LOG. Quits after SECONDS, or at the first client's end.

Usage: fake_mpv.py SOCKET LOG START [SECONDS [DURATION]]
"""
import json
import os
import select
import socket
import sys
import time


def main():
    path, log_path, start = sys.argv[1], sys.argv[2], float(sys.argv[3])
    limit = float(sys.argv[4]) if len(sys.argv) > 4 else 60
    duration = float(sys.argv[5]) if len(sys.argv) > 5 else None
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(1)
    server.settimeout(limit)
    conn, _ = server.accept()
    conn.setblocking(False)
    log = open(log_path, "a", buffering=1)
    state = {"pos": start, "at": time.monotonic(), "pause": False, "speed": 1.0}

    def now():
        if state["pause"]:
            return state["pos"]
        return state["pos"] + (time.monotonic() - state["at"]) * state["speed"]

    def send(obj):
        try:
            conn.sendall((json.dumps(obj) + "\n").encode())
        except OSError:
            sys.exit(0)

    def change(name, value):
        send({"event": "property-change", "id": ids.get(name, 0), "name": name, "data": value})

    ids = {}
    pending = b""
    deadline = time.monotonic() + limit
    last_tick = 0.0
    while time.monotonic() < deadline:
        ready, _, _ = select.select([conn], [], [], 0.05)
        if ready:
            data = conn.recv(65536)
            if not data:
                break
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                msg = json.loads(line)
                cmd = msg.get("command", [])
                log.write(json.dumps(cmd) + "\n")
                if cmd[:1] == ["observe_property"]:
                    ids[cmd[2]] = cmd[1]
                    send({"request_id": 0, "error": "success"})
                    value = {"time-pos": now(), "pause": state["pause"], "speed": state["speed"],
                             "duration": duration}.get(cmd[2])
                    change(cmd[2], value)
                elif cmd[:2] == ["set_property", "pause"] or cmd == ["cycle", "pause"]:
                    state["pos"], state["at"] = now(), time.monotonic()
                    state["pause"] = cmd[2] if len(cmd) > 2 else not state["pause"]
                    change("pause", state["pause"])
                    change("time-pos", now())
                elif cmd[:2] == ["set_property", "speed"]:
                    state["pos"], state["at"] = now(), time.monotonic()
                    state["speed"] = float(cmd[2])
                    change("speed", state["speed"])
                elif cmd[:1] == ["seek"]:
                    to = float(cmd[1]) + (now() if len(cmd) < 3 or cmd[2] == "relative" else 0)
                    state["pos"], state["at"] = max(0.0, to), time.monotonic()
                    change("time-pos", now())
        if not state["pause"] and time.monotonic() - last_tick >= 0.05 and ids.get("time-pos") is not None:
            change("time-pos", now())
            last_tick = time.monotonic()
    conn.close()
    os.unlink(path)


if __name__ == "__main__":
    main()

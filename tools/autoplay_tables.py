#!/usr/bin/env python3
"""Plays autoplayed tables headless, one per seed, and reports any that does not reach the game's
end: a table that waits on the user, or runs out of time. Run by hand:

    tools/autoplay_tables.py build/release/fivehundred 1 1000
"""
import json
import subprocess
import sys
import tempfile

CHUNK = 10.0  # game seconds between looks
STALL = 60.0  # a user's choice awaited this long, with nothing moving, is a stall
LIMIT = 20000.0  # game seconds for a whole game


def play(binary, seed):
    with tempfile.TemporaryDirectory() as data:
        game = subprocess.Popen([binary, "--headless", "--automation", "--data-dir", data, "--seed", str(seed)],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

        def ask(command):
            game.stdin.write(json.dumps(command) + "\n")
            game.stdin.flush()
            return json.loads(game.stdout.readline())

        try:
            ask({"cmd": "advance", "seconds": 5})
            ask({"cmd": "tap", "path": "playNow"})
            ask({"cmd": "advance", "seconds": 5})
            ask({"cmd": "autoplay", "on": True})
            last, still, played = None, 0.0, 0.0
            while played < LIMIT:
                ask({"cmd": "advance", "seconds": CHUNK})
                played += CHUNK
                t = ask({"cmd": "state"}).get("table")
                if t is None:
                    return "no table"
                if t["isGameOver"]:
                    return None
                awaited = t["bidBox"] is not None or t["isMyTurn"] or t["isCardThrown"]
                now = json.dumps([t["phase"], t["seats"], t["trick"], t["RoundScore"], t["selected"]])
                still = still + CHUNK if awaited and now == last else 0.0
                if still >= STALL:
                    return "waits on the user in " + t["phase"] + " at " + json.dumps(t["bidBox"])
                last = now
            return "unfinished after %d s" % LIMIT
        finally:
            try:
                ask({"cmd": "quit"})
            except (BrokenPipeError, ValueError):
                pass
            game.wait()


def main():
    binary, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    bad = {}
    for seed in range(first, last + 1):
        problem = play(binary, seed)
        if problem:
            bad[seed] = problem
            print("seed %d: %s" % (seed, problem), flush=True)
    print("%d tables, %d finished, %d did not" % (last - first + 1, last - first + 1 - len(bad), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

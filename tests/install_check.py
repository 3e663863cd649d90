#!/usr/bin/env python3
"""The installed game: `cmake --install` into a DESTDIR puts everything in place, the desktop
checkers accept the entry and the metainfo, the installed binary started from another folder shows
the lobby with its texts, a lone copy of the binary says where its assets are missing, and CPack
makes a .deb that depends on the libraries opened at run time.

Usage: install_check.py BUILD_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

APP = "com.fivehundred.game"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def play(exe, cwd, *extra):
    """Runs the game headless on a fresh data folder; the lobby's nodes and the log."""
    data = Path(cwd) / "data"
    commands = [{"cmd": "advance", "seconds": 1.5}, {"cmd": "state"}, {"cmd": "nodes"}, {"cmd": "quit"}]
    run = subprocess.run([str(exe), "--headless", "--automation", "--data-dir", str(data), *extra],
                         input="".join(json.dumps(c) + "\n" for c in commands), capture_output=True, text=True,
                         cwd=cwd, timeout=60)
    answers = [json.loads(l) for l in run.stdout.splitlines() if l.strip()]
    return run, answers


def main():
    build = Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory(prefix="fh-install-") as tmp:
        tmp = Path(tmp)
        root = tmp / "root"
        env = dict(os.environ, DESTDIR=str(root))
        subprocess.run(["cmake", "--install", str(build), "--prefix", "/usr"], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        usr = root / "usr"
        for path in ["bin/fivehundred", "share/fivehundred/config.json", "share/fivehundred/fonts/DejaVuSans.ttf",
                     "share/fivehundred/fonts/LICENSE", "share/fivehundred/NewCards",
                     f"share/applications/{APP}.desktop", f"share/metainfo/{APP}.metainfo.xml",
                     "share/man/man6/fivehundred.6"] + \
                [f"share/icons/hicolor/{s}x{s}/apps/{APP}.png" for s in (16, 32, 48, 64, 128, 256)]:
            check((usr / path).exists(), "installed " + path)
        config = json.loads((usr / "share/fivehundred/config.json").read_text())
        version = subprocess.run([str(usr / "bin/fivehundred"), "--version"], capture_output=True, text=True)
        check(version.stdout.strip() == "fivehundred " + config["app_version"] and "@" not in version.stdout,
              "the installed --version is the shipped app_version: " + version.stdout.strip())
        man = (usr / "share/man/man6/fivehundred.6").read_text()
        check("\\-\\-assets" in man and ".SH OPTIONS" in man, "the man page lists the options")

        for tool, args in (("desktop-file-validate", [str(usr / f"share/applications/{APP}.desktop")]),
                           ("appstreamcli", ["validate", "--no-net", "--explain",
                                             str(usr / f"share/metainfo/{APP}.metainfo.xml")])):
            if shutil.which(tool) is None:
                check(False, tool + " is installed (setup.sh)")
                continue
            result = subprocess.run([tool, *args], capture_output=True, text=True)
            check(result.returncode == 0, f"{tool} accepts it\n{result.stdout}{result.stderr}")

        elsewhere = tmp / "elsewhere"
        elsewhere.mkdir()
        run, answers = play(usr / "bin/fivehundred", elsewhere)
        check(run.returncode == 0, "the installed game runs and quits: " + run.stderr[-500:])
        state = answers[1] if len(answers) > 1 else {}
        check(state.get("scene") == "Dashboard", "the installed game shows the lobby")
        labels = [n["label"] for n in (answers[2].get("nodes", []) if len(answers) > 2 else []) if n.get("label")]
        check(len(labels) >= 5, f"the lobby has its texts ({len(labels)} labelled nodes)")
        check("cannot read" not in run.stderr and "text is off" not in run.stderr, "no asset is missing")

        lone = tmp / "lone"
        lone.mkdir()
        shutil.copy(usr / "bin/fivehundred", lone / "fivehundred")
        run, answers = play(lone / "fivehundred", lone)
        check(run.returncode == 1 and "run with --assets DIR" in run.stderr and not answers,
              "a lone binary says where the assets are missing: " + run.stderr.strip())
        run, answers = play(lone / "fivehundred", lone, "--assets", str(usr / "share/fivehundred"))
        check(run.returncode == 0 and len(answers) > 1 and answers[1].get("scene") == "Dashboard",
              "--assets points a lone binary at them")

        out = tmp / "deb"
        result = subprocess.run(["cpack", "-G", "DEB", "-B", str(out), "--config", str(build / "CPackConfig.cmake")],
                                capture_output=True, text=True, cwd=build)
        debs = list(out.glob("*.deb"))
        check(result.returncode == 0 and len(debs) == 1, "cpack -G DEB gives a .deb " + result.stderr[-500:])
        if debs:
            depends = subprocess.run(["dpkg-deb", "-f", str(debs[0]), "Depends"], capture_output=True,
                                     text=True).stdout
            for lib in ("libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libsdl2-image-2.0-0", "libcurl4", "xdg-utils",
                        "libsqlite3-0"):
                check(lib in depends, "the .deb depends on " + lib)
            listing = subprocess.run(["dpkg-deb", "-c", str(debs[0])], capture_output=True, text=True).stdout
            check("./usr/bin/fivehundred" in listing and f"./usr/share/applications/{APP}.desktop" in listing,
                  "the .deb holds the binary and the desktop entry")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

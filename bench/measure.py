#!/usr/bin/env python3
"""The end-to-end figures of the performance budgets, measured with public tools and printed as one
table: start-up to the first drawn lobby frame, CPU while idle, resident memory, sizes, and the
Google Benchmark programs' figures. The peer is aisleriot (/usr/games/sol), run in the same way
under the same Xvfb, so that a loaded machine weighs on both alike. Run through bench/measure.sh."""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TICKS = os.sysconf("SC_CLK_TCK")
FIRST_LOBBY_FRAME = re.compile(r"first frame of Dashboard presented .* \(at ([0-9]+\.[0-9]+)\)")
FLOOR_FRAME = re.compile(r"first frame of Floor presented .* \(at ([0-9]+\.[0-9]+)\)")
PEER = "/usr/games/sol"


def cpu_seconds(pid):
    """User + system time of the whole process (every thread), from /proc/<pid>/stat."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime: fields 14 and 15


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def idle_cpu_percent(pid, seconds):
    """Share of one core used over `seconds` of wall time."""
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return 100 * (c1 - c0) / (t1 - t0)


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Xvfb:
    """A private X server; -displayfd picks a free display number. Every program measured is the
    first client of a server of its own: an X server resets when its last client leaves, and a
    program started in the next 100 ms or so waits up to 70 ms for its connection; a server that
    does not reset keeps what earlier clients left on it (GTK caches the GL visuals it probed in a
    property of the root window, which halves aisleriot's memory at its later starts)."""

    def __enter__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise SystemExit("measure: Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)
        return self

    def __exit__(self, *exc):
        stop(self.proc)


class Game:
    """The windowed game under automation: one JSON line in, one answer out."""

    def __init__(self, exe, data_dir, env, log_path, wrapper=(), protocol=True):
        """Without the protocol the game starts as a player starts it (and with no advertising
        stand-in, which only the protocol brings); it is then closed by a signal."""
        self.log = open(log_path, "w")
        self.t0 = time.time()
        self.protocol = protocol
        args = [*wrapper, exe, *(["--automation"] if protocol else []), "--log-first-frame", "--data-dir",
                data_dir, "--seed", "1"]
        pipe = subprocess.PIPE if protocol else subprocess.DEVNULL
        self.proc = subprocess.Popen(args, stdin=pipe, stdout=pipe, stderr=self.log, env=env, text=True,
                                     bufsize=1)
        self.log_path = log_path
        self.pid = self.proc.pid
        if wrapper:  # the game is the wrapper's child
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as f:
                    children = f.read().split()
                if children:
                    self.pid = int(children[0])
                    break
                time.sleep(0.001)

    def send(self, command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError(f"the game ended; its log: {self.log_path}")
        return json.loads(line)

    def first_lobby_frame_ms(self, timeout=15):
        """Milliseconds from just before the start to the first lobby frame on screen (the game's log)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.log_path) as f:
                found = FIRST_LOBBY_FRAME.search(f.read())
            if found:
                return (float(found.group(1)) - self.t0) * 1000
            if self.proc.poll() is not None:
                break
            time.sleep(0.002)
        raise RuntimeError(f"no lobby frame logged; see {self.log_path}")

    def close(self):
        if not self.protocol:
            stop(self.proc)  # SDL turns the signal into a quit: the store is flushed as on any exit
            self.log.close()
            return
        try:
            self.send({"cmd": "quit"})
        except (RuntimeError, BrokenPipeError, ValueError):
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            if self.pid != self.proc.pid:  # a wrapper does not pass a signal on to the game
                try:
                    os.kill(self.pid, 15)
                except ProcessLookupError:
                    pass
        stop(self.proc)
        self.log.close()


def logged_frame_ms(log_path, pattern, t0, proc, timeout=15):
    """Milliseconds from `t0` (just before the start) to the wall-clock moment a log line reports."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(log_path) as f:
            found = pattern.search(f.read())
        if found:
            return (float(found.group(1)) - t0) * 1000
        if proc.poll() is not None:
            break
        time.sleep(0.002)
    raise RuntimeError(f"no first frame logged; see {log_path}")


class Floor:
    """The least SDL2 program (bench_floor): the game's window, one cleared frame, then idle. It
    logs its first frame as the game does, so both are timed alike."""

    def __init__(self, exe, env, log_path):
        self.log = open(log_path, "w")
        self.t0 = time.time()
        self.proc = subprocess.Popen([exe], stdout=subprocess.DEVNULL, stderr=self.log, env=env)
        self.log_path = log_path

    def first_frame_ms(self):
        return logged_frame_ms(self.log_path, FLOOR_FRAME, self.t0, self.proc)

    def close(self):
        stop(self.proc)  # SDL turns the signal into a quit event
        self.log.close()


def peer_window_ms(env, timeout=15):
    """Starts aisleriot; milliseconds until its window is mapped (xdotool polling), and the process."""
    t0 = time.time()
    proc = subprocess.Popen([PEER], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
        if found:
            return (time.time() - t0) * 1000, proc
        time.sleep(0.001)
    stop(proc)
    raise RuntimeError("aisleriot showed no window")


def wait_for_user_card(game, hands_before=0, timeout=120):
    """The user's seat plays by the robots' rules through `hands_before` whole hands and the bid and
    discards of the next one; then the table waits for the user's card. Returns the table snapshot."""
    game.send({"cmd": "autoplay", "on": True})
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        table = game.send({"cmd": "state"})["table"] or {}
        if str(table.get("phase")).lower() == "play" and table.get("PlayingRound", 0) >= hands_before:
            break
        game.send({"cmd": "advance", "seconds": 0.25})
    game.send({"cmd": "autoplay", "on": False})
    while time.monotonic() < deadline:
        state = game.send({"cmd": "state"})
        table = state["table"] or {}
        if table.get("isMyTurn") and table.get("playable") and not state["screens"]:
            return table
        game.send({"cmd": "advance", "seconds": 0.25})
    raise RuntimeError("the table never waited for the user's card")


def run_benchmark(exe, bench_filter=None):
    args = [exe, "--benchmark_format=json"]
    if bench_filter:
        args.append("--benchmark_filter=" + bench_filter)
    out = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    return json.loads(out)["benchmarks"]


def find(benchmarks, prefix, suffix=""):
    """The run whose name starts with `prefix` (options such as /min_time: may follow) and ends
    with `suffix` (_median for an aggregate)."""
    for b in benchmarks:
        name = b["name"]
        if name.startswith(prefix) and name.endswith(suffix) and (suffix or b.get("run_type") != "aggregate"):
            return b
    raise SystemExit(f"measure: no benchmark {prefix}...{suffix}")


def seconds(b):
    """A run's real time per iteration in seconds, whatever unit it reports."""
    return b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]


def size_mb(path):
    if os.path.isdir(path):
        return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(path) for f in files) / 2**20
    return os.path.getsize(path) / 2**20


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--runs", type=int, default=7, help="start-ups of each program (median)")
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--no-bench", action="store_true", help="skip the Google Benchmark programs")
    args = parser.parse_args()

    exe = os.path.join(args.build, "fivehundred")
    floor_exe = os.path.join(args.build, "bench", "bench_floor")
    for tool in ("Xvfb", "xdotool", "/usr/bin/time", PEER, exe, floor_exe):
        if not shutil.which(tool):
            raise SystemExit(f"measure: {tool} is missing (see bench/README.md)")
    rows = []  # figure, budget, measured, pass (None: no budget)
    work = tempfile.mkdtemp(prefix="fh_measure_")
    data = os.path.join(work, "data")
    peer_home = os.path.join(work, "peer_home")  # aisleriot's settings, kept out of the user's
    os.makedirs(peer_home)

    def peer_env(x):
        return dict(x.env, HOME=peer_home, XDG_CONFIG_HOME=os.path.join(peer_home, ".config"),
                    XDG_DATA_HOME=os.path.join(peer_home, ".local/share"))

    # Start-up: one first run of each writes its files, then alternate runs so that the load of
    # the machine falls on both alike.
    game_ms, floor_ms, peer_ms = [], [], []
    for run in range(args.runs + 1):
        with Xvfb() as x:
            game = Game(exe, data, x.env, os.path.join(work, f"start_{run}.log"), protocol=False)
            ms = game.first_lobby_frame_ms()
            game.close()
        with Xvfb() as x:
            floor = Floor(floor_exe, x.env, os.path.join(work, f"floor_{run}.log"))
            ms_floor = floor.first_frame_ms()
            floor.close()
        with Xvfb() as x:
            ms_peer, peer = peer_window_ms(peer_env(x))
            stop(peer)
        if run > 0:
            game_ms.append(ms)
            floor_ms.append(ms_floor)
            peer_ms.append(ms_peer)
    start, start_peer = statistics.median(game_ms), statistics.median(peer_ms)
    start_floor = statistics.median(floor_ms)
    rows.append(("start to first lobby frame, windowed (ms)", "<= 250", f"{start:.0f}", start <= 250))
    rows.append(("  the floor, start to its first frame (ms)", "", f"{start_floor:.0f}", None))
    rows.append(("  ratio to the floor", "<= 2.0", f"{start / start_floor:.2f}", start / start_floor <= 2.0))
    rows.append(("  aisleriot start to window shown (ms)", "", f"{start_peer:.0f}", None))
    rows.append(("  ratio to aisleriot", "<= 0.5", f"{start / start_peer:.2f}", start / start_peer <= 0.5))

    # Idle in the lobby, then at the table waiting for the user's card; /usr/bin/time -v adds
    # the run's peak.
    idle_log = os.path.join(work, "idle.log")
    with Xvfb() as x:
        game = Game(exe, data, x.env, idle_log, wrapper=("/usr/bin/time", "-v"))
        try:
            game.first_lobby_frame_ms()
            game.send({"cmd": "advance", "seconds": 3})  # the opening animations end
            lobby_cpu = idle_cpu_percent(game.pid, args.idle_seconds)
            lobby_rss = rss_mb(game.pid)
            game.send({"cmd": "tap", "path": "playNow"})
            game.send({"cmd": "advance", "seconds": 2})
            wait_for_user_card(game)
            game.send({"cmd": "advance", "seconds": 2})  # the last card settles
            table_cpu = idle_cpu_percent(game.pid, args.idle_seconds)
            first_rss = rss_mb(game.pid)
            still_waiting = (game.send({"cmd": "state"})["table"] or {}).get("isMyTurn")
            # Memory once a whole hand has shown every card face, in its second hand.
            wait_for_user_card(game, hands_before=1)
            game.send({"cmd": "advance", "seconds": 1})
            second_rss = rss_mb(game.pid)
            table_rss = max(first_rss, second_rss)
        finally:
            game.close()
    with open(idle_log) as f:
        peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
    peak_rss = int(peak.group(1)) / 1024 if peak else float("nan")

    with Xvfb() as x:
        floor = Floor(floor_exe, x.env, os.path.join(work, "floor_idle.log"))
        try:
            floor.first_frame_ms()
            time.sleep(2)  # as long as aisleriot is given
            floor_rss = rss_mb(floor.proc.pid)
            floor_cpu = idle_cpu_percent(floor.proc.pid, args.idle_seconds)
        finally:
            floor.close()

    with Xvfb() as x:
        _, peer = peer_window_ms(peer_env(x))
        try:
            time.sleep(2)
            peer_cpu = idle_cpu_percent(peer.pid, args.idle_seconds)
            peer_rss = rss_mb(peer.pid)
        finally:
            stop(peer)

    secs = f"{args.idle_seconds:g} s"
    rows.append((f"idle CPU in the lobby, {secs} (% of a core)", "<= 1", f"{lobby_cpu:.2f}", lobby_cpu <= 1))
    ok = table_cpu <= 1 and bool(still_waiting)
    rows.append((f"idle CPU waiting for the user's card, {secs} (%)", "<= 1", f"{table_cpu:.2f}", ok))
    rows.append((f"  the floor idle, {secs} (%)", "", f"{floor_cpu:.2f}", None))
    rows.append((f"  aisleriot idle, {secs} (%)", "", f"{peer_cpu:.2f}", None))
    rows.append(("resident memory at the table (MB)", "<= 60", f"{table_rss:.1f}", table_rss <= 60))
    rows.append(("  first card of the first hand (MB)", "", f"{first_rss:.1f}", None))
    rows.append(("  first card of the second hand (MB)", "", f"{second_rss:.1f}", None))
    rows.append(("  in the lobby (MB)", "", f"{lobby_rss:.1f}", None))
    rows.append(("  peak of the run, /usr/bin/time -v (MB)", "", f"{peak_rss:.1f}", None))
    rows.append(("  the floor after its first frame (MB)", "", f"{floor_rss:.1f}", None))
    rows.append(("  ratio to the floor", "<= 2.5", f"{table_rss / floor_rss:.2f}", table_rss / floor_rss <= 2.5))
    rows.append(("  aisleriot after start-up (MB)", "", f"{peer_rss:.1f}", None))
    rows.append(("  ratio to aisleriot", "<= 0.5", f"{table_rss / peer_rss:.2f}", table_rss / peer_rss <= 0.5))
    stripped = os.path.join(work, "fivehundred.stripped")
    shutil.copy(exe, stripped)
    subprocess.run(["strip", stripped], check=False)
    rows.append(("executable (MB)", "", f"{size_mb(exe):.2f}", None))
    rows.append(("  stripped (MB)", "", f"{size_mb(stripped):.2f}", None))
    rows.append(("assets (MB)", "", f"{size_mb(os.path.join(ROOT, 'assets')):.2f}", None))

    if not args.no_bench:
        rules = run_benchmark(os.path.join(args.build, "bench", "bench_rules"))
        hands = find(rules, "BM_HandsDealToScore", "_median")["items_per_second"]
        ratio = find(rules, "BM_RatioToReference")["ratio"]
        bid = seconds(find(rules, "BM_RobotBidDecision", "_median")) * 1e6  # µs
        card = seconds(find(rules, "BM_RobotCardDecision", "_median")) * 1e6
        rows.append(("rules: hands per second, one core", ">= 250000", f"{hands:.0f}", hands >= 250000))
        rows.append(("  ratio to the reference loop", ">= 0.5", f"{ratio:.2f}", ratio >= 0.5))
        rows.append(("robot bid decision, median (us)", "<= 1", f"{bid:.3f}", bid <= 1))
        rows.append(("robot card decision, median (us)", "<= 1", f"{card:.3f}", card <= 1))
        game_bench = run_benchmark(os.path.join(args.build, "bench", "bench_game"),
                                   "WholeGame|AnimationFrameTimes|IdleCountdown")
        whole = seconds(find(game_bench, "BM_WholeGameHeadless", "_median")) * 1000  # ms
        rows.append(("whole game to 500, headless, median (ms)", "<= 50", f"{whole:.1f}", whole <= 50))
        for size, label in (("720", "1280x720"), ("1080", "1920x1080")):
            frames = find(game_bench, f"BM_AnimationFrameTimes/{size}/")
            for what, name in (("deal", "the deal"), ("trick", "a trick's collection")):
                p95 = frames[f"{what}_p95_ms"]
                rows.append((f"frame p95, {name}, {label} (ms)", "<= 16.7", f"{p95:.1f}", p95 <= 16.7))
                rows.append((f"  p50 / p99 (ms)", "", f"{frames[what + '_p50_ms']:.1f}/{frames[what + '_p99_ms']:.1f}",
                             None))
        for arg, where in (("0", "lobby"), ("1", "table")):
            countdown = find(game_bench, f"BM_IdleCountdown/{arg}/")["percent_of_a_core"]
            rows.append((f"bonus countdown, idle {where}, CPU (%)", "<= 0.3", f"{countdown:.2f}", countdown <= 0.3))

    shutil.rmtree(work, ignore_errors=True)
    width = max(len(r[0]) for r in rows)
    print(f"{'figure':<{width}}  {'budget':>10}  {'measured':>9}  result")
    for figure, budget, measured, passed in rows:
        result = "" if passed is None else ("pass" if passed else "FAIL")
        print(f"{figure:<{width}}  {budget:>10}  {measured:>9}  {result}")
    print(f"({os.cpu_count()} cores; start-up medians of {args.runs} runs each)")
    return 0 if all(r[3] is not False for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())

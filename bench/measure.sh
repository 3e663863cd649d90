#!/usr/bin/env bash
# The end-to-end performance figures against their budgets, in one table (about two minutes).
# Usage: bench/measure.sh [--build DIR] [--runs N] [--idle-seconds S] [--no-bench]
# Needs the release build (cmake --preset release && cmake --build --preset release), Xvfb,
# xdotool and aisleriot; bench/README.md says how to install them.
set -euo pipefail
exec python3 "$(dirname "$0")/measure.py" "$@"

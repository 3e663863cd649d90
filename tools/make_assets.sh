#!/bin/sh
# Builds the asset generator and redraws everything it makes in assets/.
#   tools/make_assets.sh [PREVIEW_DIR]   also writes contact sheets (cards_grid.png, ...) there
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build/tools"
generator=
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
# shellcheck disable=SC2086
cmake -S "$here" -B "$build" $generator -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target asset_maker
if [ $# -gt 0 ]; then
  "$build/asset_maker" "$root/assets" --preview "$1"
else
  "$build/asset_maker" "$root/assets"
fi

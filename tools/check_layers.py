#!/usr/bin/env python3
"""Fails when a source file includes a layer it may not use (docs/ARCHITECTURE.md, "Layers").

The link graph keeps SDL and the bindings out of game code; this keeps the folders that share one
target (the game) from forming circles, and the rules free of everything but the standard library.
"""
import pathlib
import re
import sys

RULES = {"base", "engine", "robots"}
GAME = RULES | {"platform", "core"}
# What each folder may include, besides the standard library and itself.
ALLOWED = {
    "base": set(),
    "engine": {"base"},
    "robots": {"base", "engine"},
    "platform": {"base"},
    "platform/sdl": {"base", "platform"},
    "platform/headless": {"base", "platform"},
    "platform/web": {"base", "platform"},
    "core": {"base", "engine", "robots", "platform"},
    "screens": GAME,
    "progression": GAME | {"screens"},
    "services": GAME | {"screens"},
    # The scenes and progression reach the outside services through their links only.
    "lobby": GAME | {"screens", "progression"},
    "table": GAME | {"screens", "progression"},
    "app": None,  # composition: everything
}
# Outside libraries and who may use them.
OUTSIDE = {"SDL2/": {"platform/sdl"}, "ft2build": {"platform/sdl"}, "freetype/": {"platform/sdl"}}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(relative):
    parts = relative.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = layer_of(path.relative_to(src).as_posix())
        allowed = ALLOWED.get(layer, set())
        for kind, name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if kind == "<":
                for prefix, users in OUTSIDE.items():
                    if name.startswith(prefix) and layer not in users:
                        faults.append(f"{path}: <{name}> belongs to {', '.join(sorted(users))}")
                continue
            target = layer_of(name)
            if allowed is None or target == layer or target in allowed:
                continue
            faults.append(f"{path}: \"{name}\" is not a layer {layer} may use")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

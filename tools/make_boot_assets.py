#!/usr/bin/env python3
"""Makes the splash logo and the click sound of assets/ (pure Python, no outside libraries)."""
import math
import os
import struct
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def rounded_inside(x, y, w, h, r):
    cx = min(max(x, r), w - r)
    cy = min(max(y, r), h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def logo_pixel(x, y):
    # A white card with a gold rim and a red diamond: the game's mark.
    size = 220
    cw, ch = 150, 200
    ox, oy = (size - cw) / 2, (size - ch) / 2
    lx, ly = x - ox, y - oy
    if not rounded_inside(lx, ly, cw, ch, 16):
        return (0, 0, 0, 0)
    if not rounded_inside(lx - 6, ly - 6, cw - 12, ch - 12, 12):
        return (0xF2, 0xC1, 0x4E, 255)
    dx, dy = abs(lx - cw / 2) / 48, abs(ly - ch / 2) / 70
    if dx + dy <= 1:
        return (0xC6, 0x28, 0x28, 255)
    return (255, 255, 255, 255)


def write_click(path):
    rate = 22050
    frames = bytearray()
    for i in range(int(rate * 0.06)):
        t = i / rate
        amp = math.exp(-t * 70) * 0.6
        frames.extend(struct.pack("<h", int(32767 * amp * math.sin(2 * math.pi * 1800 * t))))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    write_png(os.path.join(ROOT, "splash", "logo.png"), 220, 220, logo_pixel)
    write_click(os.path.join(ROOT, "sounds", "click.wav"))

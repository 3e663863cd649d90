#!/usr/bin/env python3
"""Writes the man page of fivehundred from its own --help text, so the two never disagree.

Usage: tools/make_manpage.py EXECUTABLE VERSION OUT
"""
import subprocess
import sys


def roff(text):
    text = text.replace("\\", "\\\\").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def main():
    exe, version, out = sys.argv[1:4]
    lines = subprocess.run([exe, "--help"], check=True, capture_output=True, text=True).stdout.splitlines()
    usage = [l for l in lines if l.startswith(("usage:", "      "))]
    body = lines[len(usage):]
    page = [f'.TH FIVEHUNDRED 6 "" "fivehundred {version}" "Games"', ".SH NAME",
            "fivehundred \\- the card game Five Hundred against three robots", ".SH SYNOPSIS", ".nf"]
    page += [roff(l.replace("usage:", "", 1).strip()) for l in usage]
    page += [".fi", ".SH DESCRIPTION"]
    options = False
    for line in body:
        if not line.strip():
            continue
        if line.startswith("  --"):
            if not options:
                page.append(".SH OPTIONS")
                options = True
            name, _, help_text = line.strip().partition("  ")
            page += [".TP", "\\fB" + roff(name) + "\\fR"]
            if help_text.strip():
                page.append(roff(help_text.strip()))
        elif options:
            page.append(roff(line.strip()))
        else:
            page.append(roff(line.strip()))
    page += [".SH FILES", ".TP", "\\fI$XDG_DATA_HOME/fivehundred\\fR",
             "the profile, its pictures and hands.jsonl (default \\fI~/.local/share/fivehundred\\fR)"]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()

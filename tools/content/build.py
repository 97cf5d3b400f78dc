#!/usr/bin/env python3
"""Builds everything the game ships: pictures, effects, tunes, charts.

Usage: build.py [REPO_ROOT] [--only PART[,PART...]]
Parts: title, effects (more are added as the content grows). Every part writes the same
bytes on every run: fixed seeds, no timestamps.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import effects  # noqa: E402
import pictures  # noqa: E402


def build_title(root):
    pictures.title_band(os.path.join(root, "game", "data", "title.png"))


def build_effects(root):
    effects.make_effects(os.path.join(root, "game", "wav"))


PARTS = {
    "title": build_title,
    "effects": build_effects,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root", nargs="?", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    wanted = [p for p in args.only.split(",") if p] or list(PARTS)
    for name in wanted:
        print("content:", name, flush=True)
        PARTS[name](args.root)


if __name__ == "__main__":
    main()

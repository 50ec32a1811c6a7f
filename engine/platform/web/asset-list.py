#!/usr/bin/env python3
"""Copies the packaged assets next to the page for the fetch-each-file way of loading them, and
writes the list of them (paths relative to the assets folder, CREDITS.md left out) as JSON.

usage: asset-list.py ASSETS_DIR OUT_DIR LIST_FILE
"""
import json
import shutil
import sys
from pathlib import Path


def main(source, out, listing):
    source, out = Path(source), Path(out)
    names = sorted(str(p.relative_to(source)) for p in source.rglob("*")
                   if p.is_file() and p.name != "CREDITS.md")
    if out.exists():
        shutil.rmtree(out)
    for name in names:
        (out / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source / name, out / name)
    Path(listing).write_text(json.dumps(names) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))

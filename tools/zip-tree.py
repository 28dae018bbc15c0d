#!/usr/bin/env python3
"""Packs a directory into a zip archive whose bytes depend on its files alone.

    zip-tree.py ROOT NAME TIME OUT.zip

Packs ROOT/NAME (entries named NAME/...), in the sorted order of their
names, every entry dated TIME (seconds since 1970, UTC), with the mode of a
plain file or of an executable one, compressed at the same level.
"""
import os
import sys
import time
import zipfile


def main():
    root, name, stamp, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    date = time.gmtime(max(stamp, 315532800))[:6]  # zip dates start in 1980
    paths = []
    for folder, _, files in os.walk(os.path.join(root, name)):
        for file in files:
            paths.append(os.path.relpath(os.path.join(folder, file), root))
    with zipfile.ZipFile(out, "w") as archive:
        for path in sorted(paths, key=lambda p: p.replace(os.sep, "/").encode()):
            full = os.path.join(root, path)
            entry = zipfile.ZipInfo(path.replace(os.sep, "/"), date)
            entry.create_system = 3
            mode = 0o755 if os.access(full, os.X_OK) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(full, "rb") as data:
                archive.writestr(entry, data.read(), compresslevel=9)


if __name__ == "__main__":
    main()

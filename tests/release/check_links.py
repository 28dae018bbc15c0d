#!/usr/bin/env python3
"""Every link of the Markdown documents in a directory leads inside it.

    check_links.py DIRECTORY

A relative link must name a file of DIRECTORY (resolved from the document
that holds it), and its #anchor, if any, a heading of that file; links with a
scheme (https:, mailto:) are left alone.  Prints each broken link and exits 1
when there is one.
"""
import os
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#+\s+(.*?)\s*$", re.M)
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


def anchor(heading):
    """The anchor a heading gets: lower case, punctuation dropped, spaces to hyphens."""
    text = re.sub(r"[^\w\- ]", "", heading.lower())
    return text.replace(" ", "-")


def main():
    root = os.path.realpath(sys.argv[1])
    broken = []
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(".md"):
                continue
            path = os.path.join(folder, name)
            with open(path) as f:
                text = FENCE.sub("", f.read())
            for target in LINK.findall(text):
                if re.match(r"[a-z]+:", target):
                    continue
                file, _, fragment = target.partition("#")
                resolved = os.path.realpath(os.path.join(folder, file)) if file else path
                where = os.path.relpath(path, root)
                if not resolved.startswith(root + os.sep) or not os.path.isfile(resolved):
                    broken.append(f"{where}: {target}: no such file in the bundle")
                    continue
                if fragment:
                    with open(resolved) as f:
                        anchors = {anchor(h) for h in HEADING.findall(FENCE.sub("", f.read()))}
                    if fragment not in anchors:
                        broken.append(f"{where}: {target}: no such heading")
    for line in broken:
        print("      " + line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())

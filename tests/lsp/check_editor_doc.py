#!/usr/bin/env python3
"""The commands of docs/editor.md: its shell commands run, its usage line is
the server's, its Neovim snippet loaded into a headless Neovim that then
opens a program and gets its diagnostics, and its Emacs snippet starts the
same command."""

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def blocks(text, language):
    """The fenced blocks of a language ("" for none), in order."""
    found, current, inside = [], None, False
    for line in text.splitlines(keepends=True):
        if line.startswith("```"):
            if inside:
                if current is not None:
                    found.append("".join(current))
                current, inside = None, False
            else:
                inside = True
                current = [] if line[3:].strip() == language else None
        elif inside and current is not None:
            current.append(line)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True, help="the zek-sim the snippets start")
    args = parser.parse_args()
    sim = os.path.abspath(args.sim)
    with open(os.path.join(ROOT, "docs/editor.md"), encoding="utf-8") as f:
        doc = f.read()
    failures = []

    help_text = ""
    for block in blocks(doc, "sh"):
        for line in block.splitlines():
            words = line.split()
            if words[0] == "dist/tools/native/zek-sim":
                words[0] = sim
            run = subprocess.run(words, capture_output=True, text=True, timeout=30)
            if run.returncode != 0:
                failures.append("%s: exit status %d" % (line, run.returncode))
            help_text += run.stdout
    # The server's usage: the plain block that starts as its command does.
    usage = next((b.strip() for b in blocks(doc, "") if b.startswith("zek-sim lsp")), "")
    if "usage: " + usage not in help_text:
        failures.append("the usage line %r is not the server's: %r" % (usage, help_text.splitlines()[:1]))

    lua = blocks(doc, "lua")
    elisp = blocks(doc, "elisp")
    if len(lua) != 1 or len(elisp) != 1:
        failures.append("one Neovim and one Emacs snippet, found %d and %d" % (len(lua), len(elisp)))
    else:
        command = re.search(r"cmd = \{ (.*?) \}", lua[0]).group(1).replace(",", "").split()
        emacs = re.search(r"'\(zek-sim-mode (.*?)\)\)", elisp[0]).group(1).split()
        if command != emacs:
            failures.append("Emacs starts %s, Neovim %s" % (emacs, command))
        with tempfile.TemporaryDirectory() as scratch:
            os.symlink(sim, os.path.join(scratch, command[0].strip('"')))
            init = os.path.join(scratch, "init.lua")
            with open(init, "w", encoding="utf-8") as f:
                f.write(lua[0])
            environment = dict(os.environ, PATH=scratch + os.pathsep + os.environ["PATH"], ZEK_ROOT=ROOT)
            run = subprocess.run(["nvim", "--headless", "-u", init, "-i", "NONE", "-n", "-c",
                                  "luafile " + os.path.join(HERE, "nvim_doc_check.lua")],
                                 capture_output=True, text=True, timeout=60, env=environment)
            if run.returncode != 0:
                failures.append("the Neovim snippet: %s%s" % (run.stdout, run.stderr))
    for failure in failures:
        print("FAIL: " + failure)
    print("%d checks failed" % len(failures) if failures else "docs/editor.md: its commands work")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

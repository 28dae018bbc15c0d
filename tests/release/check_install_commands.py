#!/usr/bin/env python3
"""Runs the commands of a release's INSTALL.md as an integrator would.

    check_install_commands.py dist/release/zek-VERSION ZEK-SIM

Every ```console block of the bundle's INSTALL.md is run, in order, in one
shell: a line "$ COMMAND" is a command, the lines after it up to the next
command or the end of the block are what it prints (standard output and
error together; a line "..." stands for any number of lines).  Each command
must print exactly that, ignoring trailing blanks, and exit with status 0.
The shell starts in a scratch download directory that holds the release
archive and its checksum file, with LIBDIR a scratch directory standing for
the runtime's library directory, HOME a scratch home and ZEK_SIM the
simulator of this source tree.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap

FENCE = re.compile(r"^( *)```console\n(.*?)^\1```$", re.M | re.S)
MARK = "::zek-install-check::"


def commands(text):
    """The (command, expected lines) of every console block, in order."""
    found = []
    for block in FENCE.finditer(text):
        for line in textwrap.dedent(block.group(2)).splitlines():
            if line.startswith("$ "):
                found.append((line[2:], []))
            elif found:
                found[-1][1].append(line)
    return found


def normal(lines):
    lines = [line.expandtabs().rstrip() for line in lines]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def matches(expected, actual):
    """Whether the actual lines are the expected ones, "..." standing for any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[skip:]) for skip in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


def main():
    bundle, sim = (os.path.abspath(arg) for arg in sys.argv[1:3])
    name = os.path.basename(bundle)
    with open(os.path.join(bundle, "INSTALL.md")) as f:
        steps = commands(f.read())
    if not steps:
        print("FAIL  INSTALL.md has no ```console block to run")
        return 1

    with tempfile.TemporaryDirectory(prefix="zek-install.") as scratch:
        download, libdir, home = (os.path.join(scratch, d) for d in ("download", "libdir", "home"))
        for directory in (download, libdir, home):
            os.mkdir(directory)
        for file in (name + ".tar.gz", name + ".tar.gz.sha256"):
            shutil.copy(os.path.join(os.path.dirname(bundle), file), download)
        script = ["set -o pipefail"]
        for number, (command, _) in enumerate(steps):
            script += [f"echo '{MARK} {number}'", f"{{ {command}\n}} 2>&1",
                       f"printf '\\n{MARK} status %d\\n' $?"]
        environment = dict(os.environ, LIBDIR=libdir, HOME=home, ZEK_SIM=sim)
        result = subprocess.run(["bash", "-c", "\n".join(script)], cwd=download, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)

    runs = re.findall(rf"^{MARK} (\d+)\n(.*?)\n{MARK} status (\d+)$", result.stdout, re.M | re.S)
    printed = {int(number): (text, int(status)) for number, text, status in runs}
    failed = 0
    for number, (command, expected) in enumerate(steps):
        text, status = printed.get(number, ("(not run)", -1))
        actual = normal(text.split("\n"))
        if status == 0 and matches(normal(expected), actual):
            print(f"ok    $ {command}")
            continue
        failed += 1
        print(f"FAIL  $ {command}  (exit status {status})")
        print(textwrap.indent("expected:\n" + "\n".join(expected) + "\ngot:\n" + "\n".join(actual),
                              "      "))
    if result.stderr:
        print(textwrap.indent(result.stderr, "      "))
    print(f"INSTALL.md commands: {len(steps) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

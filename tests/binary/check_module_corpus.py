#!/usr/bin/env python3
"""Bad module files through every tool that loads one, on every target.

For each target the corpus holds its deliverable cut at the ends of its
headers, segments and sections (and a few places between), its headers
damaged where a loader must notice, the other targets' deliverables, a
directory, /dev/null, an empty file and a text file.  Each file goes through
`zek-sim --target T --module FILE --list` and through the target's zek-demo
under its emulator: every run must exit with status 1, print nothing on
standard output and a message naming the file on standard error; none may
end by a signal.  The deliverables themselves must still run.

    check_module_corpus.py --dist DIR [--pe-info FILE] [--jobs N] [--target T ...]

With --pe-info, the windows corpus goes through zek-pe-info (our PE reader,
an i386 program) as well.
"""

import argparse
import concurrent.futures
import os
import struct
import subprocess
import sys
import tempfile



def emulators():
    """The emulator commands, from their one definition (cmake/emulators.conf)."""
    conf = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "emulators.conf")
    commands = {}
    with open(conf) as f:
        for line in f:
            name, sep, command = line.strip().partition("=")
            if sep and not name.startswith("#"):
                commands[name] = command.split()
    return commands["ZEK_EMULATOR_ARM"], commands["ZEK_EMULATOR_I386"]


QEMU_ARM, QEMU_I386 = emulators()

# target: (deliverable inside dist, zek-demo command inside dist)
TARGETS = {
    "native": ("tools/native/zek-native-x86_64.so", [], "tools/native/zek-demo"),
    "arm-eabi4": ("libzek.so", QEMU_ARM, "tools/arm/zek-demo"),
    "arm-eabi5": ("zek.qrb.so", QEMU_ARM, "tools/arm/zek-demo"),
    "windows": ("zek.qrb", QEMU_I386, "tools/windows/zek-demo"),
}


def elf_cuts_and_damage(data):
    """Lengths to cut an ELF file at, and (name, offset, byte) damages."""
    wide = data[4] == 2
    header = 64 if wide else 52
    if wide:
        phoff, shoff = struct.unpack_from("<QQ", data, 32)
        phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHxxHH", data, 54)
    else:
        phoff, shoff = struct.unpack_from("<II", data, 28)
        phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHxxHH", data, 42)
    cuts = {1, 4, 19, header - 1, header, phoff + phentsize * phnum - 1, shoff, len(data) // 2, len(data) - 1}
    damage = [("magic", 1, ord("e")), ("class", 4, 9), ("byte order", 5, 2), ("type", 16, 1),
              ("machine", 18, 0x2A), ("program header offset", 35 if wide else 31, 0x7F),
              ("program header count", 57 if wide else 45, 0x7F),
              ("section header offset", (43 if wide else 35), 0x7F)]
    for index in range(phnum):
        at = phoff + phentsize * index
        kind = struct.unpack_from("<I", data, at)[0]
        if wide:
            offset, filesize = struct.unpack_from("<Q", data, at + 8)[0], struct.unpack_from("<Q", data, at + 32)[0]
        else:
            offset, filesize = struct.unpack_from("<II", data, at + 4)[0], struct.unpack_from("<I", data, at + 16)[0]
        if kind in (1, 2):  # loadable and dynamic segments: cut inside their ends
            cuts.add(offset + filesize - 1)
        if kind == 2:
            damage.append(("dynamic segment offset", at + (8 if wide else 4) + 3, 0x7F))
        if kind == 1 and index == 0:
            damage.append(("first segment size", at + (32 if wide else 16) + 3, 0x7F))
    if not wide:
        eabi = data[39]
        damage.append(("EABI version", 39, 5 if eabi == 4 else 4))
    return sorted(c for c in cuts if 0 < c < len(data)), damage


def pe_cuts_and_damage(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, symbols, symbol_count, optional = struct.unpack_from("<HxxxxIIH", data, pe + 6)
    table = pe + 24 + optional
    cuts = {1, 0x3F, 0x40, pe + 3, pe + 24 + 95, table + 40 * sections - 1, len(data) // 2, len(data) - 1}
    for index in range(sections):
        raw_size, raw_offset = struct.unpack_from("<II", data, table + 40 * index + 16)
        if raw_size:
            cuts.add(raw_offset + raw_size - 1)
    if symbols:
        cuts.add(symbols + 18 * symbol_count + 2)
    damage = [("MZ", 0, ord("X")), ("PE header offset", 0x3F, 0x7F), ("PE signature", pe + 1, ord("X")),
              ("machine", pe + 4, 0x64), ("not a DLL", pe + 4 + 19, 0), ("section count", pe + 7, 0x40),
              ("optional header magic", pe + 24, 0x0C), ("image size", pe + 24 + 59, 0x7F),
              ("first section's raw offset", table + 20 + 3, 0x7F)]
    return sorted(c for c in cuts if 0 < c < len(data)), damage


def make_corpus(directory, dist, target):
    """The files of a target's corpus: (description, path)."""
    deliverable = os.path.join(dist, TARGETS[target][0])
    with open(deliverable, "rb") as f:
        data = f.read()
    cuts, damage = (pe_cuts_and_damage if target == "windows" else elf_cuts_and_damage)(data)
    corpus = []
    for length in cuts:
        path = os.path.join(directory, f"{target}-cut-{length}")
        with open(path, "wb") as f:
            f.write(data[:length])
        corpus.append((f"cut at {length} bytes", path))
    for name, offset, value in damage:
        if data[offset] == value:
            continue
        path = os.path.join(directory, f"{target}-damaged-{name.replace(' ', '-')}")
        with open(path, "wb") as f:
            f.write(data[:offset] + bytes([value]) + data[offset + 1:])
        corpus.append((f"damaged {name}", path))
    for other, (file, _, _) in TARGETS.items():
        if other != target:
            corpus.append((f"the file for {other}", os.path.join(dist, file)))
    empty = os.path.join(directory, "empty")
    text = os.path.join(directory, "text.so")
    open(empty, "wb").close()
    with open(text, "w") as f:
        f.write("word a\n")
    corpus += [("a directory", directory), ("/dev/null", "/dev/null"), ("an empty file", empty),
                ("a text file", text)]
    return corpus


def run(command):
    try:
        done = subprocess.run(command, capture_output=True, timeout=60)
        return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return "timeout", "", ""


def commands(dist, target, path, pe_info):
    sim = [os.path.join(dist, "tools/native/zek-sim"), "--target", target, "--module", path, "--list"]
    _, emulator, demo = TARGETS[target]
    tools = [("zek-sim", sim), ("zek-demo", emulator + [os.path.join(dist, demo), path, target])]
    if target == "windows" and pe_info:
        tools.append(("zek-pe-info", QEMU_I386 + [pe_info, path]))
    return tools


def check(item):
    target, description, path, tool, command = item
    status, out, err = run(command)
    problems = []
    if status != 1:
        problems.append(f"exit status {status}")
    if out:
        problems.append("output on stdout")
    if not err.startswith(tool + ": ") or path not in err:
        problems.append("no message naming the file")
    if any(word in err for word in ("signal", "core dumped", "terminate called", "Aborted")):
        problems.append("died")
    return target, description, tool, problems, err.strip().splitlines()[:1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--pe-info")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--target", nargs="+", default=list(TARGETS))
    args = parser.parse_args()
    dist = os.path.abspath(args.dist)

    failures = 0
    with tempfile.TemporaryDirectory(prefix="zek-module-corpus-") as directory:
        items = []
        good = []
        for target in args.target:
            own = os.path.join(directory, target)
            os.mkdir(own)
            for description, path in make_corpus(own, dist, target):
                for tool, command in commands(dist, target, path, args.pe_info):
                    items.append((target, description, path, tool, command))
            for tool, command in commands(dist, target, os.path.join(dist, TARGETS[target][0]), args.pe_info):
                good.append((target, tool, command))
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for target, tool, command in good:
                status, out, err = run(command)
                if status != 0 or not out:
                    failures += 1
                    print(f"FAIL {target}: {tool} does not run the deliverable itself: {status} {err.strip()}")
            results = list(pool.map(check, items))
        for target, description, tool, problems, first in results:
            if problems:
                failures += 1
                print(f"FAIL {target}, {description}, {tool}: {', '.join(problems)}: {first}")
    runs = len(items) + len(good)
    print(f"{runs - failures} passed, {failures} failed ({len(items)} bad module files and "
          f"{len(good)} good ones through zek-sim, zek-demo{' and zek-pe-info' if args.pe_info else ''} "
          f"on {', '.join(args.target)})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Size of each deliverable: the file, its sections, the definition table.

  sizes.py BUILD
Reads BUILD/arm-eabi4/libzek.so, BUILD/arm-eabi5/zek.qrb.so and
BUILD/windows-dll/zek.qrb where present.
"""
import os
import subprocess
import sys


def sections(objdump, path):
    out = subprocess.run([objdump, "-h", path], check=True, capture_output=True, text=True).stdout
    sizes = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 3 and fields[0].isdigit():
            sizes[fields[1]] = int(fields[2], 16)
    return sizes


def main(build):
    print("deliverable\tfile bytes\t.text\t.rodata/.rdata\tdata (.data, .data.rel.ro, .got, .dynamic)\t"
          "table\t.bss\tsymbol tables (not loaded)")
    for tree, name, objdump in (("arm-eabi4", "libzek.so", "arm-linux-gnueabi-objdump"),
                                ("arm-eabi5", "zek.qrb.so", "arm-linux-gnueabi-objdump"),
                                ("windows-dll", "zek.qrb", "i686-w64-mingw32-objdump")):
        path = os.path.join(build, tree, name)
        if not os.path.exists(path):
            continue
        s = sections(objdump, path)
        data = sum(s.get(k, 0) for k in (".data", ".data.rel.ro", ".got", ".dynamic"))
        if tree.startswith("arm"):
            table = "%d (QRBDEF)" % s.get("QRBDEF", 0)
            rodata = s.get(".rodata", 0)
            symtab = "see readelf"
            out = subprocess.run(["arm-linux-gnueabi-readelf", "-S", "-W", path], check=True,
                                 capture_output=True, text=True).stdout
            symtab = 0
            for line in out.splitlines():
                if ".symtab" in line or ".strtab" in line:
                    fields = line.replace("[ ", "[").split()
                    symtab += int(fields[5], 16)
        else:
            table = "2064 (in .data)"
            rodata = s.get(".rdata", 0)
            symtab = "-"
        print("%s\t%d\t%d\t%d\t%d\t%s\t%d\t%s" % (name, os.path.getsize(path), s.get(".text", 0),
                                                 rodata, data, table, s.get(".bss", 0), symtab))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

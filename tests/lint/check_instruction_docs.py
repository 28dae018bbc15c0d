#!/usr/bin/env python3
"""Every instruction of the module's list (src/interface/instruction_list.h)
has its section in docs/instructions.md: a "## " heading that names it.

  check_instruction_docs.py SOURCE_ROOT
"""
import os
import re
import sys


def main(root):
    with open(os.path.join(root, "src", "interface", "instruction_list.h")) as f:
        mnemonics = re.findall(r"^\s*ZEK_INSTRUCTION\((\w+),", f.read(), re.M)
    with open(os.path.join(root, "docs", "instructions.md")) as f:
        headings = [line for line in f if line.startswith("## ")]
    if not mnemonics:
        print("  instruction docs: no instruction found in src/interface/instruction_list.h")
        return 1
    missing = [m for m in mnemonics if not any(re.search(r"\b%s\b" % m, h) for h in headings)]
    for m in missing:
        print("  instruction docs: %s has no section (## %s ...) in docs/instructions.md" % (m, m))
    if not missing:
        print("  instruction docs: %d instructions, each with its section" % len(mnemonics))
    return 1 if missing else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

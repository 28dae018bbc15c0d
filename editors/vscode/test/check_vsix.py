#!/usr/bin/env python3
"""Checks the packed extension as VS Code receives it:
  check_vsix.py VSIX VERSION TIME
its entries (order, date, mode), the content types and the manifest, the
packed package.json (the version stamped), exactly the runtime packages,
the extension loaded from the unpacked .vsix with the client it carries,
and the same bytes packed again from a copy of the sources elsewhere."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
ROOT = os.path.dirname(os.path.dirname(SOURCE))
failures = 0


def check(description, ok, details=()):
    global failures
    print(f"{'ok  ' if ok else 'FAIL'}  {description}")
    if not ok:
        failures += 1
        for line in list(details)[:10]:
            print(f"      {line}")


def main(vsix, version, stamp):
    archive = zipfile.ZipFile(vsix)
    infos = archive.infolist()
    names = [info.filename for info in infos]
    date = time.gmtime(int(stamp))[:6]
    date = date[:5] + (date[5] // 2 * 2,)
    check("entries in name order, files only, mode 0644", names == sorted(names) and
          all(not n.endswith("/") and info.external_attr >> 16 == 0o100644 for n, info in zip(names, infos)))
    check(f"every entry dated {time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(int(stamp)))} UTC",
          all(info.date_time == date for info in infos))

    ns = {"t": "http://schemas.openxmlformats.org/package/2006/content-types"}
    types = ET.fromstring(archive.read("[Content_Types].xml"))
    defaults = {d.get("Extension") for d in types.findall("t:Default", ns)}
    overrides = {o.get("PartName") for o in types.findall("t:Override", ns)}
    untyped = [n for n in names if n != "[Content_Types].xml" and os.path.splitext(n)[1].lower() not in defaults
               and "/" + n not in overrides]
    check("[Content_Types].xml gives every entry a type", not untyped, untyped)

    with open(os.path.join(SOURCE, "package.json"), encoding="utf-8") as f:
        source = json.load(f)
    packed = json.loads(archive.read("extension/package.json"))
    expected = dict(source, version=version)
    expected.pop("devDependencies")
    check(f"extension/package.json is the source's with version {version}", packed == expected)
    ns = {"v": "http://schemas.microsoft.com/developer/vsx-schema/2011"}
    manifest = ET.fromstring(archive.read("extension.vsixmanifest"))
    identity = manifest.find("v:Metadata/v:Identity", ns)
    engine = manifest.find("v:Metadata/v:Properties/v:Property[@Id='Microsoft.VisualStudio.Code.Engine']", ns)
    assets = [a.get("Path") for a in manifest.findall("v:Assets/v:Asset", ns)]
    check(f"extension.vsixmanifest: {source['publisher']}.{source['name']} {version}, engine, assets present",
          identity.get("Version") == version and identity.get("Id") == source["name"] and
          identity.get("Publisher") == source["publisher"] and engine.get("Value") == source["engines"]["vscode"] and
          all(a in names for a in assets))

    with open(os.path.join(SOURCE, "package-lock.json"), encoding="utf-8") as f:
        lock = json.load(f)["packages"]
    runtime = {k[len("node_modules/"):] for k, v in lock.items() if k and not v.get("dev")}
    development = {k[len("node_modules/"):] for k, v in lock.items() if k and v.get("dev")}
    carried = {n[len("extension/node_modules/"):].rsplit("/package.json", 1)[0] for n in names
               if n.startswith("extension/node_modules/") and n.endswith("/package.json")
               and (n.count("/node_modules/") == n[len("extension/"):].count("node_modules/"))}
    own = {n for n in names if n.startswith("extension/") and "/node_modules/" not in n}
    check(f"the runtime packages and no other: {', '.join(sorted(runtime))}",
          runtime <= carried and not (carried & development) and "vscode-languageclient" in runtime)
    check("the extension's own files: no tests, no lockfile", own == {
        "extension/" + f for f in ("package.json", "extension.js", "language-configuration.json",
                                   "syntaxes/zek-sim.tmLanguage.json", "README.md", "LICENSE.txt")}, sorted(own))

    scratch = tempfile.mkdtemp(prefix="zek-vsix-")
    try:
        archive.extractall(scratch)
        load = subprocess.run(["node", os.path.join(HERE, "load_packed.js"), os.path.join(scratch, "extension")],
                              capture_output=True, text=True, timeout=60)
        loaded = json.loads(load.stdout or "{}")
        check("the unpacked extension loads, with the language client it carries",
              load.returncode == 0 and loaded.get("exports") == ["activate", "deactivate"] and
              loaded.get("client") == "node_modules/vscode-languageclient/lib/node/main.js",
              (load.stdout + load.stderr).splitlines())
        # The sources copied elsewhere, newer files on another path: the same bytes.
        copy = os.path.join(scratch, "elsewhere", "vscode")
        shutil.copytree(SOURCE, copy, ignore=shutil.ignore_patterns("node_modules", "test"))
        for directory, _, files in os.walk(copy):
            for name in files:
                os.utime(os.path.join(directory, name), (12345, 12345))
        again = os.path.join(scratch, "again.vsix")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make-vsix.py"), version, stamp, copy, again,
                        "--modules", os.path.join(SOURCE, "node_modules")], check=True)
        with open(vsix, "rb") as a, open(again, "rb") as b:
            check("packed again from a copy of the sources elsewhere: the same bytes", a.read() == b.read())
    finally:
        shutil.rmtree(scratch)
    print(f"{failures and 'FAILED: ' or ''}{os.path.basename(vsix)}: {len(names)} entries, "
          f"{os.path.getsize(vsix)} bytes")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: check_vsix.py VSIX VERSION TIME")
    sys.exit(main(*sys.argv[1:]))

#!/usr/bin/env python3
"""Packs the VS Code extension into a .vsix:
  make-vsix.py VERSION TIME SOURCE OUT.vsix [--modules DIR]
SOURCE is editors/vscode; its runtime npm packages are read from DIR
(default SOURCE/node_modules, as `npm ci` installs them), exactly those the
lockfile lists for run time, each at the version it pins.  A .vsix is a zip
holding [Content_Types].xml, extension.vsixmanifest and extension/.  VERSION
is stamped into the packed package.json; TIME (seconds since 1970) dates
every entry, and entries go in name order with fixed modes: the same inputs
give the same bytes."""
import json
import os
import sys
import time
import zipfile
from xml.sax.saxutils import escape, quoteattr

# The extension's own files, as they lie in SOURCE.
FILES = ["extension.js", "language-configuration.json", "syntaxes/zek-sim.tmLanguage.json", "README.md"]
# Declarations and source maps: nothing the editor runs.
SKIPPED_SUFFIXES = (".d.ts", ".map")
CONTENT_TYPES = {".js": "application/javascript", ".json": "application/json", ".md": "text/markdown",
                 ".txt": "text/plain", ".vsixmanifest": "text/xml", ".yml": "text/yaml", ".sh": "application/x-sh"}


def fail(message):
    print(f"make-vsix: {message}", file=sys.stderr)
    sys.exit(1)


def runtime_packages(source, modules):
    """(path in node_modules, folder) of every package the lockfile keeps for run time."""
    with open(os.path.join(source, "package-lock.json"), encoding="utf-8") as f:
        lock = json.load(f)
    packages = []
    for key, entry in sorted(lock["packages"].items()):
        if not key or entry.get("dev") or entry.get("optional"):
            continue
        relative = key[len("node_modules/"):]
        folder = os.path.join(modules, relative)
        try:
            with open(os.path.join(folder, "package.json"), encoding="utf-8") as f:
                installed = json.load(f).get("version")
        except OSError:
            installed = None
        if installed != entry["version"]:
            fail(f"{folder} is not {relative} {entry['version']} as package-lock.json pins it "
                 f"(found {installed or 'nothing'}): run make deps")
        packages.append((relative, folder))
    return packages


def package_files(relative, folder):
    """The files of one package, its own nested node_modules left to their own entries."""
    files = []
    for directory, subdirectories, names in os.walk(folder):
        subdirectories[:] = sorted(d for d in subdirectories if not (directory == folder and d == "node_modules"))
        for name in sorted(names):
            if name.endswith(SKIPPED_SUFFIXES):
                continue
            path = os.path.join(directory, name)
            files.append(("node_modules/" + relative + "/" + os.path.relpath(path, folder).replace(os.sep, "/"), path))
    return files


def read(path):
    with open(path, "rb") as f:
        return f.read()


def content_types(names):
    defaults = sorted({os.path.splitext(n)[1].lower() for n in names} - {""})
    lines = [f'<Default Extension="{d}" ContentType="{CONTENT_TYPES.get(d, "application/octet-stream")}"/>'
             for d in defaults]
    lines += [f'<Override PartName={quoteattr("/" + n)} ContentType="application/octet-stream"/>'
              for n in names if not os.path.splitext(n)[1]]
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            + "".join(lines) + "</Types>\n")


def vsix_manifest(manifest):
    categories = ",".join(manifest.get("categories", []))
    # The tags the gallery finds an extension by: its name, its languages' names, and
    # __ext_EXT for each file extension it reads.
    languages = manifest["contributes"]["languages"]
    tags = [manifest["name"]] + [a for lang in languages for a in lang.get("aliases", [])]
    tags += ["__ext_" + e.lstrip(".") for lang in languages for e in lang.get("extensions", [])]
    tags = ",".join(dict.fromkeys(tags))
    return f"""<?xml version="1.0" encoding="utf-8"?>
<PackageManifest Version="2.0.0" xmlns="http://schemas.microsoft.com/developer/vsx-schema/2011" xmlns:d="http://schemas.microsoft.com/developer/vsx-schema-design/2011">
  <Metadata>
    <Identity Language="en-US" Id={quoteattr(manifest["name"])} Version={quoteattr(manifest["version"])} Publisher={quoteattr(manifest["publisher"])}/>
    <DisplayName>{escape(manifest["displayName"])}</DisplayName>
    <Description xml:space="preserve">{escape(manifest["description"])}</Description>
    <Tags>{escape(tags)}</Tags>
    <Categories>{escape(categories)}</Categories>
    <GalleryFlags>Public</GalleryFlags>
    <Properties>
      <Property Id="Microsoft.VisualStudio.Code.Engine" Value={quoteattr(manifest["engines"]["vscode"])}/>
      <Property Id="Microsoft.VisualStudio.Code.ExtensionDependencies" Value=""/>
      <Property Id="Microsoft.VisualStudio.Code.ExtensionPack" Value=""/>
      <Property Id="Microsoft.VisualStudio.Code.ExtensionKind" Value="workspace"/>
      <Property Id="Microsoft.VisualStudio.Code.LocalizedLanguages" Value=""/>
      <Property Id="Microsoft.VisualStudio.Code.EnabledApiProposals" Value=""/>
      <Property Id="Microsoft.VisualStudio.Code.ExecutesCode" Value="true"/>
      <Property Id="Microsoft.VisualStudio.Services.GitHubFlavoredMarkdown" Value="true"/>
      <Property Id="Microsoft.VisualStudio.Services.Content.Pricing" Value="Free"/>
    </Properties>
    <License>extension/LICENSE.txt</License>
  </Metadata>
  <Installation>
    <InstallationTarget Id="Microsoft.VisualStudio.Code"/>
  </Installation>
  <Dependencies/>
  <Assets>
    <Asset Type="Microsoft.VisualStudio.Code.Manifest" Path="extension/package.json" Addressable="true"/>
    <Asset Type="Microsoft.VisualStudio.Services.Content.Details" Path="extension/README.md" Addressable="true"/>
    <Asset Type="Microsoft.VisualStudio.Services.Content.License" Path="extension/LICENSE.txt" Addressable="true"/>
  </Assets>
</PackageManifest>
"""


def main(argv):
    modules = None
    if "--modules" in argv:
        at = argv.index("--modules")
        modules = argv[at + 1]
        del argv[at:at + 2]
    if len(argv) != 4:
        fail("usage: make-vsix.py VERSION TIME SOURCE OUT.vsix [--modules DIR]")
    version, stamp, source, out = argv
    if not stamp.isdigit():
        fail(f"the date '{stamp}' is not seconds since 1970")
    modules = modules or os.path.join(source, "node_modules")
    with open(os.path.join(source, "package.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    manifest["version"] = version
    manifest.pop("devDependencies", None)

    entries = {"extension/package.json": (json.dumps(manifest, indent=2, ensure_ascii=False) + "\n").encode()}
    for name in FILES:
        entries["extension/" + name] = read(os.path.join(source, name))
    license_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "LICENSE")
    entries["extension/LICENSE.txt"] = read(license_file)
    for relative, folder in runtime_packages(source, modules):
        for name, path in package_files(relative, folder):
            entries["extension/" + name] = read(path)
    entries["extension.vsixmanifest"] = vsix_manifest(manifest).encode()
    entries["[Content_Types].xml"] = content_types(sorted(entries)).encode()

    # A zip entry's date has no zone and counts seconds in twos, from 1980.
    date = time.gmtime(max(int(stamp), 315532800))[:6]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    partial = out + ".partial"
    with zipfile.ZipFile(partial, "w") as vsix:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            vsix.writestr(info, entries[name], compresslevel=9)
    os.replace(partial, out)


if __name__ == "__main__":
    main(sys.argv[1:])

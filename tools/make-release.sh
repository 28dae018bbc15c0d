#!/usr/bin/env bash
# Makes the release bundle from the deliverables in DIST:
#   make-release.sh VERSION TIME DIST DOC...
#   make-release.sh --check-sources      only the refusal below
# DOC... are the documents the bundle holds beside INSTALL.md, CHANGELOG.md
# and LICENSE, each at its place in the source tree (docs/x.md in docs/).
# A release is made from committed sources: when tracked files differ from
# the last commit it refuses and names them, unless RELEASE_ALLOW_CHANGES=1
# (make test's own bundle), and the build record (BUILDINFO) then lists them.
# TIME (seconds since 1970) stamps every file of the archive, which is packed
# with a fixed order, owner and mode: the same inputs give the same bytes.
set -euo pipefail
tools=$(dirname "$0")

refuse_changed_sources() {
  local changes
  [ "${RELEASE_ALLOW_CHANGES:-0}" != 1 ] || return 0
  changes=$(bash "$tools/source-info.sh" changes) || return 0
  [ -n "$changes" ] || return 0
  echo "make-release: these tracked files differ from the last commit:" >&2
  sed 's/^/  /' <<<"$changes" >&2
  echo "make-release: a release is made from committed sources; commit or stash them first" >&2
  exit 1
}

if [ "${1:-}" = --check-sources ]; then
  refuse_changed_sources
  exit 0
fi
version=$1 time=$2 dist=$3
shift 3
name=zek-$version
release=$dist/release
bundle=$release/$name

if ! [[ $time =~ ^[0-9]+$ ]]; then
  echo "make-release: the release date '$time' is not seconds since 1970" >&2
  exit 2
fi

refuse_changed_sources
missing=()
for file in libzek.so zek.qrb.so zek.qrb; do
  [ -f "$dist/$file" ] || missing+=("$file")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "make-release: $dist/ lacks ${missing[*]}: run make first" >&2
  exit 1
fi

# The VS Code extension, packed by make dist (tools/make-vsix.py).
vsix=zek-sim-$version.vsix
if [ ! -f "$dist/$vsix" ]; then
  echo "make-release: $dist/ lacks $vsix: run make first" >&2
  exit 1
fi

rm -rf "$bundle" "$bundle.tar.gz" "$bundle.tar.gz.sha256"
mkdir -p "$bundle"
install -m 644 "$dist/libzek.so" "$dist/zek.qrb.so" "$dist/zek.qrb" "$bundle/"
install -m 644 "$dist/$vsix" "$bundle/"
for doc in INSTALL.md CHANGELOG.md LICENSE "$@"; do
  install -m 644 -D "$doc" "$bundle/$doc"
done
bash "$tools/build-record.sh" "$version" "$time" "$bundle" > "$bundle/BUILDINFO"
chmod 644 "$bundle/BUILDINFO"
(cd "$bundle" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort \
  | xargs sha256sum > SHA256SUMS)
chmod 644 "$bundle/SHA256SUMS"

tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$time" \
    --mode='u=rwX,go=rX' -C "$release" -cf - "$name" | gzip -n -9 > "$bundle.tar.gz"
(cd "$release" && sha256sum "$name.tar.gz" > "$name.tar.gz.sha256")

echo "release bundle: $bundle/"
(cd "$bundle" && find . -type f | sed 's|^\./|  |' | LC_ALL=C sort)
echo "archive: $bundle.tar.gz"
echo "  $(cat "$bundle.tar.gz.sha256")"

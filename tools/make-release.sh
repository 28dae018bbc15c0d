#!/usr/bin/env bash
# Makes the release bundle from the deliverables in DIST:
#   make-release.sh VERSION TIME DIST DOC...
# TIME (seconds since 1970) stamps every file of the archive, which is packed
# with a fixed order, owner and mode: the same inputs give the same bytes.
set -euo pipefail
version=$1 time=$2 dist=$3
shift 3
name=zek-$version
release=$dist/release
bundle=$release/$name

rm -rf "$bundle" "$bundle.tar.gz" "$bundle.tar.gz.sha256"
mkdir -p "$bundle/docs"
install -m 644 "$dist/libzek.so" "$dist/zek.qrb.so" "$dist/zek.qrb" "$bundle/"
install -m 644 "$@" "$bundle/docs/"
install -m 644 INSTALL.md CHANGELOG.md LICENSE "$bundle/"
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

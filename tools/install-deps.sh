#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing.  Run as root (or with sudo available).
set -eu

packages=(
  cmake make g++ python3
  g++-arm-linux-gnueabi      # libzek.so, zek.qrb.so and their ARM test host
  g++-mingw-w64-i686         # zek.qrb
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix  # zek-sim.exe and its 32-bit helper
  wine64                     # make test runs zek-sim.exe
  libc6-armel-cross          # the ARM C library the ARM zek-sim runs on under qemu-arm
  g++-i686-linux-gnu         # the i386 host that loads zek.qrb
  qemu-user                  # qemu-arm, qemu-i386
  googletest                 # the test framework, built from source per target
  libbenchmark-dev valgrind  # benchmarks and instruction counts
  clang libclang-rt-14-dev   # the fuzzers (libFuzzer, ASan, UBSan)
  clang-tidy cppcheck        # make lint
  nlohmann-json3-dev         # zek-sim's JSON output (header-only)
  libcli11-dev               # the command lines of zek-sim and zek-demo (header-only)
  chromium                   # make test opens zek-sim's report pages headless
  python3-pil                # ... and reads their screenshots
  neovim                     # make test talks to zek-sim lsp through its client
  lcov                       # genhtml renders zek-sim test --coverage tracefiles
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# The VS Code extension's packages and tests run on node and npm: Debian's,
# unless a node and npm of another origin are already there.
command -v node > /dev/null && command -v npm > /dev/null || missing+=(nodejs npm)

if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  run=()
  [ "$(id -u)" -eq 0 ] || run=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${run[@]}" apt-get update -q
  "${run[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The npm packages of the VS Code extension, as editors/vscode/package-lock.json
# pins them; installed again only when the lockfile changed, so that the
# registry is needed here alone, never by a build or a test.
vscode=$(dirname "$0")/../editors/vscode
stamp=$vscode/node_modules/.package-lock.sha256
if [ "$(sha256sum < "$vscode/package-lock.json")" != "$(cat "$stamp" 2> /dev/null)" ]; then
  echo "installing the npm packages of editors/vscode (npm ci)"
  (cd "$vscode" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  sha256sum < "$vscode/package-lock.json" > "$stamp"
fi

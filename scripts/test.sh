#!/usr/bin/env bash
# Builds and runs every test: the release build with GCC and with Clang, the
# debug build under AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer, the concurrency test under ThreadSanitizer, and
# each fuzz target for a minute. After the release build it proves the
# install, the CMake package, pkg-config and the Debian package, the Python
# wheel in a fresh venv, the Windows DLL under Wine, and the WebAssembly
# engine, the page and the npm package against the native tool; then the
# 64-bit ARM cross build's release suite under qemu-aarch64 and its arm64
# packages. Any compiler warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh clang libclang-rt-14-dev pkg-config dpkg-dev groff-base lintian \
  python3-pytest python3-dask python3-distributed python3-numpy

jobs="$(nproc)"
# Each stage's start is printed with the minutes and seconds since the first,
# so a slow run shows where its time went.
stage() { printf '=== %s (at %dm%02ds)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }
SECONDS=0
for preset in release clang-release debug-asan; do
  stage "${preset}"
  cmake --preset "${preset}" -DQUINDLE_WARNINGS_AS_ERRORS=ON > /dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  stage "${preset} tests"
  ctest --preset "${preset}" -j "${jobs}"
  if [ "${preset}" = release ]; then
    stage check-install; scripts/check-install.sh
    stage check-python; scripts/check-python.sh
    stage test-windows; scripts/test-windows.sh
    stage test-web; scripts/test-web.sh
    stage test-arm64; scripts/test-arm64.sh
  fi
done

stage tsan
cmake --preset tsan -DQUINDLE_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build --preset tsan -j "${jobs}"
stage "tsan tests"
ctest --preset tsan

stage fuzz
scripts/fuzz.sh --seconds "${QUINDLE_FUZZ_SECONDS:-60}"
stage done

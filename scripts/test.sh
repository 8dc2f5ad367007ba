#!/usr/bin/env bash
# Builds and runs every test: the release build with GCC, the debug build with
# Clang under AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer, the concurrency test under ThreadSanitizer, and
# each fuzz target for half a minute (QUINDLE_FUZZ_SECONDS). After the
# release build it proves the install, the CMake package, pkg-config and the
# Debian package, the Python wheel in a fresh venv, the Windows DLL and tool
# under Wine, and the WebAssembly engine, the page and the npm package against
# the native tool; the 64-bit ARM cross build's release suite runs under
# qemu-aarch64, with its arm64 packages. Any compiler warning fails the build;
# Clang's warnings do not depend on the optimisation, so its sanitizer build
# checks the same ones as an optimised Clang build.
#
# The stages run in two lanes side by side: much of a test stage is waiting
# (on Wine, Chromium, timers, child processes), and the other lane's compiler
# fills it. Each lane writes its own log, printed whole at the end; the start
# of every stage is printed as it happens.
set -euo pipefail
cd "$(dirname "$0")/.."

# Everything the stages need, installed before they run side by side.
scripts/install-deps.sh clang libclang-rt-14-dev pkg-config dpkg-dev groff-base lintian \
  python3 python3-pytest python3-dask python3-distributed python3-numpy python3-setuptools \
  python3-wheel python3-pip python3-venv g++-mingw-w64-x86-64 wine64 zip unzip \
  emscripten node-acorn chromium g++-aarch64-linux-gnu qemu-user googletest

jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "${logs}"' EXIT
exec 3>&1
# Each lane is a process group of its own (job control), with Ctrl-C and the
# rest as the tests expect them rather than ignored as in a background job;
# stopping the script stops both lanes whole.
set -m
trap 'kill -- -"${pid_release:-0}" -"${pid_others:-0}" 2> /dev/null; exit 130' INT TERM
SECONDS=0

# Prints a stage's start, with the time since the first, to the terminal and
# to the lane's log.
stage() {
  local line
  line="$(printf '=== %s: %s (at %dm%02ds)' "${lane}" "$1" $((SECONDS / 60)) $((SECONDS % 60)))"
  echo "${line}"
  echo "${line}" >&3
}

# Builds a preset, warnings as errors, and runs its tests; more arguments go
# to ctest.
preset() {
  stage "$1"
  cmake --preset "$1" -DQUINDLE_WARNINGS_AS_ERRORS=ON > /dev/null
  cmake --build --preset "$1" -j "${jobs}"
  stage "$1 tests"
  ctest --preset "$1" -j "${jobs}" "${@:2}"
}

# The Python package's tests run once, over the wheel in a fresh venv
# (check-python), rather than a second time from the source tree.
lane_release() {
  preset release -E '^python_package$'
  stage check-install; scripts/check-install.sh
  stage check-python; scripts/check-python.sh
  stage test-windows; scripts/test-windows.sh
  stage test-web; scripts/test-web.sh
  stage fuzz; scripts/fuzz.sh --seconds "${QUINDLE_FUZZ_SECONDS:-30}"
}

lane_others() {
  stage test-arm64; scripts/test-arm64.sh
  preset debug-asan
  stage tsan
  cmake --preset tsan -DQUINDLE_WARNINGS_AS_ERRORS=ON > /dev/null
  cmake --build --preset tsan -j "${jobs}"
  stage "tsan tests"
  ctest --preset tsan
}

for lane in release others; do
  (set -Eeuo pipefail
   trap 'stage "FAILED: ${BASH_COMMAND}"' ERR
   "lane_${lane}"
   stage done) < /dev/null > "${logs}/${lane}.log" 2>&1 &
  eval "pid_${lane}=$!"
done
failed=()
for lane in release others; do
  pid="pid_${lane}"
  wait "${!pid}" || failed+=("${lane}")
done

for lane in release others; do
  echo
  echo "######## the ${lane} lane's log"
  cat "${logs}/${lane}.log"
done
echo
if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: the ${failed[*]} lane(s), after $((SECONDS / 60))m$((SECONDS % 60))s; see the log(s) above" >&2
  exit 1
fi
echo "every stage passed in $((SECONDS / 60))m$((SECONDS % 60))s"

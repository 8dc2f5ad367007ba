#!/usr/bin/env bash
# Builds the page and serves it on this computer only (127.0.0.1), printing
# its address. Usage: scripts/serve-page.sh [--no-build] [PORT]
# PORT defaults to 8018; 0 picks a free one.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
if [ "${1:-}" = --no-build ]; then
  build=0
  shift
fi
port="${1:-8018}"

if [ "${build}" = 1 ]; then
  scripts/install-deps.sh emscripten node-acorn nodejs python3 >&2
  cmake --preset wasm > /dev/null
  cmake --build --preset wasm -j "$(nproc)" >&2
fi

# http.server prints "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/)".
exec python3 -u -m http.server --bind 127.0.0.1 --directory build/wasm/web "${port}"

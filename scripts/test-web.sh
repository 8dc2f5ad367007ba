#!/usr/bin/env bash
# Builds the WebAssembly engine, the page and the npm package (preset wasm),
# and tests them under Node and in headless Chromium against the native tool,
# build/release/tools/quindle-bmp (built here when missing). The JavaScript
# test tools come from tests/web/package-lock.json through `npm ci`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh emscripten node-acorn chromium python3
# Node and npm may come from elsewhere than Debian; any 18 or later serves.
command -v node > /dev/null || scripts/install-deps.sh nodejs
command -v npm > /dev/null || scripts/install-deps.sh npm

jobs="$(nproc)"
if [ ! -x build/release/tools/quindle-bmp ]; then
  cmake --preset release -DQUINDLE_WARNINGS_AS_ERRORS=ON > /dev/null
  cmake --build --preset release -j "${jobs}" --target quindle-bmp
fi

echo "=== wasm"
cmake --preset wasm -DQUINDLE_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build --preset wasm -j "${jobs}"

cd tests/web
npm ci --no-audit --no-fund
node --test engine.test.js package.test.js page.test.js

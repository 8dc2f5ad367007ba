#!/usr/bin/env bash
# Measures the WebAssembly engine: in Node against the native tool on
# 6000 x 4000 files at 24 and 8 bits, and in the page the time from a slider
# change to the updated result. Prints Markdown tables (docs/web.md keeps the
# last ones). Needs the release tool and the wasm build, as
# scripts/test-web.sh leaves them.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --build --preset release -j "$(nproc)" --target make_bench_images quindle-bmp c_api_memory > /dev/null
folder="$(mktemp -d)"
trap 'rm -rf "${folder}"' EXIT
build/release/bench/make_bench_images "${folder}" 6000 4000 > /dev/null
node bench/web/engine-vs-native.mjs "${folder}"
echo
echo "Load average $(cut -d" " -f1-3 /proc/loadavg) before the page."
node bench/web/slider-latency.mjs

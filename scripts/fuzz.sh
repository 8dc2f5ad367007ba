#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time on its seeds and recorded findings.
#
#   scripts/fuzz.sh [--seconds N] [--corpus DIR] [TARGET...]
#
# Targets: load_round_trip, brightness, streaming_brightness, scale_and_copy,
# run_length, streamed_scale, shown_rows, c_api (all by default).
# --seconds  how long each target runs (default 60)
# --corpus   keep the grown corpus in DIR/TARGET across runs (default: a
#            temporary folder, removed afterwards)
# A finding stops the run with a non-zero status; its input is written to
# build/fuzz-findings/TARGET/. After fixing the fault, keep the input as a
# regression file in fuzz/regressions/TARGET/, which the tests replay.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
corpus_root=""
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --corpus) corpus_root="$2"; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  targets=(load_round_trip brightness streaming_brightness scale_and_copy run_length streamed_scale shown_rows c_api)
fi

scripts/install-deps.sh clang libclang-rt-14-dev
cmake --preset fuzz > /dev/null
# Only the targets to run: the tool, examples and benchmarks are not fuzzed.
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}" > /dev/null

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT

# Runs one target for the set time; its log goes to the work folder.
fuzz_one() {
  local target="$1" corpus findings
  corpus="${corpus_root:+${corpus_root}/${target}}"
  corpus="${corpus:-${work}/${target}}"
  findings="build/fuzz-findings/${target}"
  mkdir -p "${corpus}" "${findings}"
  local inputs=("${corpus}" "fuzz/seeds/${target}")
  if [ -d "fuzz/regressions/${target}" ]; then
    inputs+=("fuzz/regressions/${target}")
  fi
  # New inputs go to the first folder only; the committed ones stay as they are.
  "build/fuzz/fuzz/fuzz_${target}" -max_total_time="${seconds}" -timeout=10 \
    -rss_limit_mb=3072 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="${findings}/" "${inputs[@]}" > "${work}/${target}.log" 2>&1
}

# Reports a finished target; false on a finding.
report() {
  local target="$1" status="$2"
  echo "=== fuzz ${target} for ${seconds} s"
  if [ "${status}" -ne 0 ]; then
    tail -n 60 "${work}/${target}.log"
    echo "fuzz ${target}: FINDING, input kept in build/fuzz-findings/${target}/" >&2
    return 1
  fi
  grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb' "${work}/${target}.log" || true
}

# As many targets at once as there are cores, each single-threaded.
parallel="$(nproc)"
failed=0
for ((first = 0; first < ${#targets[@]}; first += parallel)); do
  batch=("${targets[@]:first:parallel}")
  pids=()
  for target in "${batch[@]}"; do
    fuzz_one "${target}" &
    pids+=("$!")
  done
  for i in "${!batch[@]}"; do
    status=0
    wait "${pids[i]}" || status=$?
    report "${batch[i]}" "${status}" || failed=1
  done
  if [ "${failed}" -ne 0 ]; then
    exit 1
  fi
done
echo "fuzz: ${#targets[@]} passed, 0 failed"

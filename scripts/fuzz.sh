#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/, runs every input kept in tests/fuzz/regressions once, then fuzzes each
# target for a bounded time from its seed corpus in tests/fuzz/corpus.
#
#   scripts/fuzz.sh [SECONDS]    seconds per target, 60 when not given
#
# As many targets run at once as there are cores (at most TAVELO_FUZZ_JOBS, when set). A crash
# or a failed property fails the run: the input is printed and kept in build-fuzz/fuzz-crashes,
# ready to be added to tests/fuzz/regressions/<target>/. Each target's log, with its
# executions and coverage, is in build-fuzz/fuzz-logs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build=$root/build-fuzz
targets=(reply settings_file multi_replace code_page script_line)
jobs=${TAVELO_FUZZ_JOBS:-$(nproc)}

if ! command -v clang++-14 >/dev/null; then
    echo "fuzz.sh needs clang (Debian packages clang-14 and libclang-rt-14-dev)" >&2
    exit 1
fi
# Configured on every call, so that a reused build directory cannot keep other options.
werror=OFF
[[ "${CI:-}" == true ]] && werror=ON
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DTAVELO_WERROR=$werror \
    -DTAVELO_GUI=OFF -DTAVELO_BENCH=OFF -DTAVELO_SANITIZE=address,undefined \
    -DTAVELO_FUZZ=ON >/dev/null
cmake --build "$build" --target tavelo_fuzz_targets

logs=$build/fuzz-logs
crashes=$build/fuzz-crashes
mkdir -p "$logs" "$crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# fuzz_one NAME: the regression inputs, then the bounded run; the outcome in NAME.status.
fuzz_one() {
    local name=$1
    local binary=$build/tests/fuzz/tavelo_fuzz_$name
    local log=$logs/$name.log
    local work=$build/fuzz-work/$name
    local kept=("$root/tests/fuzz/regressions/$name"/*)
    mkdir -p "$work"
    : >"$log"
    local status=0
    if [[ -e "${kept[0]}" ]]; then
        "$binary" "${kept[@]}" >>"$log" 2>&1 || status=$?
    fi
    if [[ $status -eq 0 ]]; then
        "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 \
            -print_final_stats=1 -artifact_prefix="$crashes/$name-" \
            "$work" "$root/tests/fuzz/corpus/$name" >>"$log" 2>&1 || status=$?
    fi
    echo "$status" >"$logs/$name.status"
}

running=0
for name in "${targets[@]}"; do
    if [[ $running -ge $jobs ]]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$name" &
    running=$((running + 1))
done
wait

failed=0
failures=0
for name in "${targets[@]}"; do
    log=$logs/$name.log
    status=$(cat "$logs/$name.status")
    summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
    echo "$name: ${summary:-no summary} (exit $status)"
    if [[ $status -ne 0 ]]; then
        failed=1
        failures=$((failures + 1))
        echo "---- $name failed; the end of its log ($log):"
        tail -n 40 "$log"
        for input in $(grep -oE "Test unit written to [^ ]+" "$log" | awk '{print $5}'); do
            echo "---- input kept as $input (add it to tests/fuzz/regressions/$name/):"
            od -A x -t x1z -v "$input" | head -n 64
        done
    fi
done
echo "fuzzing: $((${#targets[@]} - failures)) passed, $failures failed"
exit $failed

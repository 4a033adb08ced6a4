#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz/, and runs each one for SECONDS
# (default 60) on its kept corpus in tests/fuzz/corpus. Prints each target's
# executions and findings; a finding is saved to build-fuzz/findings/ and makes
# the script fail. Keep a finding as a regression seed by copying it into the
# target's corpus folder. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
targets=(hostState presetFile favouritesFile settingsFile)
build_dir="${HALCYON_FUZZ_BUILD_DIR:-build-fuzz}"

scripts/install-deps.sh clang-14 libclang-rt-14-dev

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DHALCYON_BUILD_FUZZERS=ON -DHALCYON_BUILD_BENCHMARKS=OFF >/dev/null
echo "building the fuzz targets (log: $build_dir/build.log)"
# The whole log goes to the file; a line at every tenth of the way shows the build moving.
set +e
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}" 2>&1 \
    | tee "$build_dir/build.log" \
    | awk -F'[][/]' '/^\[[0-9]+\/[0-9]+\]/ { p = int(10 * $2 / $3); if (p > shown) { shown = p; printf "  %d%% (%d of %d steps)\n", 10 * p, $2, $3; fflush() } }'
build_status=${PIPESTATUS[0]}
set -e
if [ "$build_status" -ne 0 ]; then
    tail -30 "$build_dir/build.log"
    exit 1
fi

mkdir -p "$build_dir/findings" "$build_dir/corpus"
status=0
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in "${targets[@]}"; do
    # New inputs found while fuzzing go to the build folder; the kept seeds stay as they are.
    work="$build_dir/corpus/$target"
    mkdir -p "$work"
    log="$build_dir/fuzz-$target.log"
    # The XML targets mutate with the tokens of our documents (references, tags, attributes).
    dict=()
    [ "$target" = favouritesFile ] || dict=(-dict=tests/fuzz/xml.dict)
    if "$build_dir/tests/fuzz_$target" "$work" "tests/fuzz/corpus/$target" "${dict[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$build_dir/findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
        result="no findings"
    else
        result="FINDING (see $log and $build_dir/findings/)"
        status=1
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    printf '%-16s %10s executions in %ss: %s\n' "$target" "$runs" "$seconds" "$result"
done
exit $status

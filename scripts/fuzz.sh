#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ (or BUILD_DIR) and runs each on its seed corpus (tests/fuzz/<target>/) for
# FUZZ_SECONDS (default 10) seconds. New inputs go to a scratch corpus, so the committed seeds stay as
# they are; a crash, leak or sanitizer finding stops the run with the input under
# BUILD_DIR/fuzz-artifacts/ (add it to the target's seeds as a regression case once mended).
# Extra arguments name the targets to run (default: all), e.g. scripts/fuzz.sh save_record_fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-10}
JOBS=${JOBS:-4}
CXX_CLANG=${CXX_CLANG:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$CXX_CLANG" ]; then
  echo "fuzz.sh: clang++ is not installed (Debian's clang and its libFuzzer runtime are needed)" >&2
  exit 2
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CXX_CLANG" \
  -DTERMINUS_FUZZ=ON -DTERMINUS_BUILD_TESTS=OFF -DTERMINUS_BUILD_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$BUILD_DIR/fuzz-artifacts"
for target in "${targets[@]}"; do
  seeds="tests/fuzz/${target%_fuzz}"
  scratch="$BUILD_DIR/fuzz-corpus/$target"
  mkdir -p "$scratch"
  echo "== $target: ${FUZZ_SECONDS} s from $seeds"
  log="$BUILD_DIR/fuzz-artifacts/$target.log"
  status=0
  "$BUILD_DIR/$target" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD_DIR/fuzz-artifacts/$target-" "$scratch" "$seeds" >"$log" 2>&1 || status=$?
  grep -E "^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)" "$log" || true
  if [ "$status" -ne 0 ]; then
    grep -E "ERROR|SUMMARY|Test unit written|artifact" "$log" | head -20 >&2 || true
    echo "fuzz.sh: $target failed (log: $log); the input is under $BUILD_DIR/fuzz-artifacts/" >&2
    exit 1
  fi
done

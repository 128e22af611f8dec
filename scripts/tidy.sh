#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source file of src/, using the compile
# commands of a configured build (build/ unless BUILD_DIR says otherwise). Exits non-zero on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
TIDY=${CLANG_TIDY:-$(command -v clang-tidy || command -v clang-tidy-14)}
[ -f "$BUILD_DIR/compile_commands.json" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
git ls-files 'src/*.cpp' | xargs -P "$(nproc)" -n 4 "$TIDY" -p "$BUILD_DIR" --quiet --extra-arg=-Wno-unknown-warning-option

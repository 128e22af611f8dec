#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that open windows run under a virtual X display with
# Mesa's software renderer, so no real display or GPU is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export LIBGL_ALWAYS_SOFTWARE=1
build_dir=${BUILD_DIR:-build}
# The result is ctest's own: xvfb-run's exit status can also report trouble tidying its files away.
status_file="$build_dir/.ctest-status"
echo 1 >"$status_file"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  sh -c 'ctest --test-dir "$0" --output-on-failure -j "$1"; echo $? >"$2"' "$build_dir" "$(nproc)" "$status_file" || true
status=$(cat "$status_file")
rm -f "$status_file"
exit "$status"

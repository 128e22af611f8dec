#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that open windows run under a virtual X display with
# Mesa's software renderer, so no real display or GPU is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Sets up, builds and starts Terminus. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/terminus --assets assets "$@"

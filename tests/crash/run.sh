#!/usr/bin/env bash
# Kill trials of the store's writes: builds tessaly_kill_trials in build/native and runs TRIALS
# trials (default 1000) in build/crash, each a writer on a 200-card store killed with SIGKILL at a
# random moment. Prints good / corrupted / lost and the temporary files the kills left; exits
# non-zero unless every trial was good. Further options go to the program (--seed S to repeat a
# run, --cards, --ops, --trials-per-seed).
#   tests/crash/run.sh [TRIALS] [OPTIONS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
trials="${1:-1000}"
shift || true
if [ ! -f build/native/build.ninja ]; then
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build/native --target tessaly_kill_trials >/dev/null
exec build/native/tessaly_kill_trials --trials "$trials" --dir build/crash "$@"

#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs each for SECONDS (default 60), every
# target on its own growing corpus (build/fuzz/corpus/TARGET) seeded from the test fixtures.
#   fuzz/run.sh [SECONDS] [TARGET...]     targets: profile cipher text card sealed (default: all);
#                                         one worker per processor, WORKERS=N for another number
#   fuzz/run.sh --smoke RUNS [TARGET...]  the quick check of ./test.sh
# Prints the executions of each target; exits non-zero when one found a fault (the input that did
# it is kept in build/fuzz/artifacts/).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
# --smoke RUNS: a fixed seed, a fixed number of runs and a fresh corpus from the seeds alone, so
# that ./test.sh checks the same inputs on every machine instead of a new draw each time.
smoke_runs=""
if [ "${1:-}" = --smoke ]; then
  smoke_runs="${2:?--smoke needs a number of runs}"
  shift 2
  set -- 0 "$@"
fi
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile cipher text card sealed)
out="$root/build/fuzz"

# ccache with paths relative to the checkout: another clone's build serves this one.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
# -O2: the targets run a quarter faster than at -O1, and the sanitizers see the same faults.
cmake -S fuzz -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2" >/dev/null
cmake --build "$out" --target "${targets[@]/%/_fuzzer}"

# Seeds: the stores of the test data (the protected ones of fuzz/seeds among them), the cipher
# vectors as key and cipher text, and the store's lines for the text helpers. libFuzzer reads a
# key up to a backslash and the character after it.
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{profile,cipher,text,card,sealed}
for f in tests/data/*.ini fuzz/seeds/*.ini; do
  cp "$f" "$seeds/profile/"
  cp "$f" "$seeds/card/"
  cp "$f" "$seeds/sealed/"
done
unhex() { printf '%b' "$(sed 's/../\\x&/g' <<<"$1")"; }
n=0
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  # Tabs are split by hand: read would merge the two around an empty key.
  key="${line%%$'\t'*}"
  rest="${line#*$'\t'}"
  plain="${rest%%$'\t'*}"
  cipher="${rest#*$'\t'}"
  n=$((n + 1))
  { unhex "$key"; printf '\\|%s' "$cipher"; } >"$seeds/cipher/vector-$n"
  { printf ',\\|'; unhex "$plain"; } >"$seeds/text/plain-$n"
done <tests/data/cipher-vectors.tsv
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf ',\\|%s' "$line" >"$seeds/text/line-$n"
done <tests/data/KWB-demo.ini

# The address sanitizer's allocator set for many short runs in one process: a use after free is
# caught in the input that makes it, so the quarantine of freed memory holds 16 MB instead of
# 256 MB (the larger one is handed back to the system and faulted in again, which halved the
# rate of the sealed target after a minute), and a report keeps five frames of where a block was
# allocated and freed (the input kept in artifacts/ gives the whole stack when run again alone).
# The smoke keeps the defaults: its few thousand runs are short, and the larger quarantine
# catches a use after free across more of them.
[ -n "$smoke_runs" ] || export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=5}"

# A timed run has one worker per processor (WORKERS=N chooses): each its own process on the one
# corpus, which reads what the others added to it every ten seconds. The smoke has one, so that
# its inputs are the same on every machine.
workers="${WORKERS:-$(nproc)}"
[ -z "$smoke_runs" ] || workers=1
[[ "$workers" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz/run.sh: WORKERS must be a positive number" >&2; exit 2; }

mkdir -p "$out/artifacts"
status=0
summary=()
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t"
  limit=(-max_total_time="$seconds")
  if [ -n "$smoke_runs" ]; then
    corpus="$out/smoke-corpus/$t"
    rm -rf "$corpus"
    limit=(-seed=1 -runs="$smoke_runs")
  fi
  mkdir -p "$corpus"
  # -reload=0 for a lone worker: no other process adds to the corpus, so it is not read again.
  reload=0
  [ "$workers" -eq 1 ] || reload=10
  pids=()
  logs=()
  for ((w = 0; w < workers; w++)); do
    log="$out/$t.log"
    [ "$workers" -eq 1 ] || log="$out/$t-$w.log"
    logs+=("$log")
    "$out/${t}_fuzzer" "${limit[@]}" -print_final_stats=1 -rss_limit_mb=1024 -reload=$reload \
      -timeout=10 -artifact_prefix="$out/artifacts/$t-" "$corpus" "$seeds/$t" >"$log" 2>&1 &
    pids+=($!)
  done
  failed_logs=()
  for ((w = 0; w < workers; w++)); do
    wait "${pids[$w]}" || failed_logs+=("${logs[$w]}")
  done
  execs=0
  each=()
  for log in "${logs[@]}"; do
    n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    each+=("${n:-?}")
    execs=$((execs + ${n:-0}))
  done
  workers_said=""
  [ "$workers" -eq 1 ] || workers_said=" ($workers workers: ${each[*]})"
  if [ ${#failed_logs[@]} -gt 0 ]; then
    status=1
    for log in "${failed_logs[@]}"; do
      echo "== $log"
      tail -40 "$log"
    done
    summary+=("$(printf '%-8s FAULT   %s executions%s (log: %s)' "$t" "$execs" "$workers_said" "${failed_logs[*]}")")
  else
    summary+=("$(printf '%-8s ok      %s executions%s, corpus %s inputs' "$t" "$execs" "$workers_said" \
      "$(find "$corpus" -type f | wc -l)")")
  fi
done
printf '%s\n' "${summary[@]}"
exit $status

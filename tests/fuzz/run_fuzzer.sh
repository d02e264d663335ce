#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a scratch copy of its seed corpus; non-zero on any crash,
# hang, leak, sanitizer report or broken invariant. The input that failed stays in WORK/artifacts/.
#   run_fuzzer.sh TARGET SEEDS WORK SECONDS
set -euo pipefail
target=$1 seeds=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp -r "$seeds"/. "$work/corpus/"
exec "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus"

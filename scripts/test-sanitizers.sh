#!/usr/bin/env bash
# The sanitizer run: builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (scripts/build-sanitizers.sh) and runs it with leak detection on. Non-zero on any failed
# test and on any sanitizer report, also one from a program that a test started and whose end it did not
# check (the reports are kept in build-asan/sanitizer-reports/).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build-sanitizers.sh"

if [ -x "$top/scripts/start-pulseaudio.sh" ]; then
  eval "$("$top/scripts/start-pulseaudio.sh")"
fi

reports="$top/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"

cd "$top/build-asan"
status=0
ctest --output-on-failure -j "$(nproc)" --timeout 600 --label-exclude fuzz || status=$?

if [ -n "$(ls -A "$reports")" ]; then
  echo "test-sanitizers.sh: sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit $status

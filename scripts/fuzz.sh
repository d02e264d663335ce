#!/usr/bin/env bash
# The fuzz run: builds the fuzz targets in build-asan/ (scripts/build-sanitizers.sh) and runs each for a
# bounded time (30 s; the CMake setting TARVEX_FUZZ_SECONDS changes it) on a scratch copy of its seed
# corpus. Non-zero on any crash, hang, leak, sanitizer report or broken invariant; the input that failed
# is kept in build-asan/tests/fuzz/NAME/artifacts/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build-sanitizers.sh"

export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cd "$top/build-asan"
ctest --output-on-failure -j "$(nproc)" --label-regex fuzz

#!/usr/bin/env bash
# Configures (once) and builds the sanitizer configuration in build-asan/: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the test suite and the fuzz targets, no benchmarks. An up-to-date build
# does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/build.sh build-asan -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTARVEX_SANITIZE=ON -DTARVEX_FUZZ=ON -DTARVEX_BUILD_BENCH=OFF

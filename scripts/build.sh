#!/usr/bin/env bash
# Configures (once) and builds Tarvex in a build folder; an up-to-date build does nothing.
#   build.sh                        the normal build in build/, every target
#   build.sh --target NAME ...      only those targets (and what they need), in build/
#   build.sh FOLDER CMAKE-ARG...    another configuration; the arguments are used when FOLDER is configured
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
while [ $# -gt 0 ] && [ "$1" = "--target" ]; do
  targets+=(--target "$2")
  shift 2
done
folder=build
if [ $# -gt 0 ]; then
  folder=$1
  shift
fi
if [ ! -f "$folder/build.ninja" ]; then
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$folder" -j "$(nproc)" "${targets[@]}"

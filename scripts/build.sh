#!/usr/bin/env bash
# Configures (once) and builds Tarvex in a build folder; an up-to-date build does nothing.
#   build.sh                        the normal build in build/
#   build.sh FOLDER CMAKE-ARG...    another configuration; the arguments are used when FOLDER is configured
set -euo pipefail
cd "$(dirname "$0")/.."
folder=build
if [ $# -gt 0 ]; then
  folder=$1
  shift
fi
if [ ! -f "$folder/build.ninja" ]; then
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$folder" -j "$(nproc)"

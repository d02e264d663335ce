#!/usr/bin/env bash
# The test command: installs what is missing, builds and runs the whole test suite; non-zero on any failure.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

# The recording tests need an audio server; a null source stands in for a microphone.
if [ -x "$top/scripts/start-pulseaudio.sh" ]; then
  eval "$("$top/scripts/start-pulseaudio.sh")"
fi

cd "$top/build"
ctest --output-on-failure -j "$(nproc)" --timeout 600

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

# Ninja's moc step reruns only when a file it has already seen changes, so after an update that adds Qt
# classes to a target its moc files would be missing. When the list files have changed since the last
# build, the moc output is made afresh.
lists_hash=$(find . -name CMakeLists.txt -not -path './build*' -print0 | sort -z | xargs -0 cat | sha256sum)
if [ -f "$folder/lists.sha256" ] && [ "$(cat "$folder/lists.sha256")" != "$lists_hash" ]; then
  find "$folder" -type d -name '*_autogen' -prune -exec rm -rf {} +
fi
cmake --build "$folder" -j "$(nproc)"
echo "$lists_hash" > "$folder/lists.sha256"

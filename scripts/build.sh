#!/usr/bin/env bash
# Configures (once) and builds Tarvex in build/; an up-to-date build does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

# Ninja's moc step reruns only when a file it has already seen changes, so after an update that adds Qt
# classes to a target its moc files would be missing. When the list files have changed since the last
# build, the moc output is made afresh.
lists_hash=$(find . -name CMakeLists.txt -not -path './build*' -print0 | sort -z | xargs -0 cat | sha256sum)
if [ -f build/lists.sha256 ] && [ "$(cat build/lists.sha256)" != "$lists_hash" ]; then
  find build -type d -name '*_autogen' -prune -exec rm -rf {} +
fi
cmake --build build -j "$(nproc)"
echo "$lists_hash" > build/lists.sha256

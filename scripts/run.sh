#!/usr/bin/env bash
# The run command: installs what is missing, builds the program and tarvex-cli (the tests and benchmarks
# are left to the test command), prepares the program folder run/ (first start: an empty database made by
# tarvex-cli init-db) and starts Tarvex there.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" --target tarvex --target tarvex-cli

program_folder="${TARVEX_HOME:-$top/run}"
mkdir -p "$program_folder/DB"
cd "$program_folder"
echo "Program folder: $program_folder"
"$top/build/tools/cli/tarvex-cli" init-db

if [ -x "$top/build/tarvex/app/tarvex" ]; then
  echo "Starting Tarvex"
  exec "$top/build/tarvex/app/tarvex"
fi
exec "$top/build/tools/cli/tarvex-cli" show

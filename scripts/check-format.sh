#!/usr/bin/env bash
# Checks, without changing a file, that every C++ line of the checkout it runs in that changed since the
# format base is laid out as .clang-format says. The base is the commit in .ci/format-base (the code before
# it keeps its layout until someone touches it) or the commit given as the argument. Prints the layout
# clang-format wants and fails when any changed line differs from it.
#   check-format.sh [BASE-COMMIT]
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
base=${1:-$(cat .ci/format-base)}
if ! git rev-parse --verify --quiet "$base^{commit}" > /dev/null; then
  echo "check-format.sh: the format base $base is not in this clone's history (a shallow clone?)" >&2
  exit 2
fi
wanted="$(git clang-format-14 --binary clang-format-14 --diff "$base" --)"
if grep -q '^@@' <<< "$wanted"; then
  echo "$wanted"
  echo "check-format.sh: lines changed since ${base:0:12} differ from .clang-format (git clang-format $base fixes them)" >&2
  exit 1
fi
echo "check-format.sh: every line changed since ${base:0:12} follows .clang-format"

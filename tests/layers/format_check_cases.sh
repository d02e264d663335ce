#!/usr/bin/env bash
# The format check in a scratch repository: it passes when only old lines are out of layout, fails on a
# changed line out of layout (committed or not) and leaves every file as it was.
#   format_check_cases.sh CHECK-FORMAT.SH CLANG-FORMAT-FILE
set -euo pipefail
check=$1
style=$2
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
repo=$scratch/repo
mkdir -p "$repo/.ci"
cd "$repo"
git init -q
git config user.email check@example.invalid
git config user.name check
cp "$style" .clang-format
printf 'int  old_layout( int a ){return a;}\n' > old.cpp
git add -A
git commit -qm base
git rev-parse HEAD > .ci/format-base
git add -A
git commit -qm "format base"

failed=0
expect() {
  local wanted=$1 what=$2 status=0
  bash "$check" > "$scratch/out" 2>&1 || status=$?
  if [ "$wanted" = pass ] && [ "$status" -ne 0 ]; then
    echo "FAIL: $what is refused"
    sed 's/^/    /' "$scratch/out"
    failed=1
  elif [ "$wanted" = fail ] && [ "$status" -ne 1 ]; then
    echo "FAIL: $what passes (status $status)"
    sed 's/^/    /' "$scratch/out"
    failed=1
  fi
}

expect pass "an old line out of layout, untouched"
printf 'int new_layout(int a)\n{\n    return a;\n}\n' > new.cpp
git add new.cpp
git commit -qm "a new file in layout"
expect pass "a new file in layout"
printf 'int  bad( int a ){return a;}\n' >> new.cpp
before=$(sha1sum new.cpp old.cpp)
expect fail "an uncommitted line out of layout"
[ "$before" = "$(sha1sum new.cpp old.cpp)" ] || { echo "FAIL: the check changed a file"; failed=1; }
git commit -qam "a line out of layout"
expect fail "a committed line out of layout"
[ "$failed" -eq 0 ] && echo "format check: old lines left alone, changed lines out of layout refused"
exit "$failed"

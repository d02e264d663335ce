#!/usr/bin/env bash
# Fails on an include that crosses the layers of docs/architecture.md, naming each such line:
#   - Kalvo includes no Tarvex code;
#   - nothing below tarvex/app/ includes a file of app/;
#   - settings and editors do not include each other;
#   - a tarvex_core file includes no Qt Widgets header and no file of tarvex_ui (widgets, dialogs, windows).
#   check-includes.sh TOP CORE-SOURCES UI-SOURCES QT-WIDGETS-INCLUDE-FOLDER
# TOP holds tarvex/ and kalvo/; the two lists name the sources of tarvex_core and tarvex_ui, one path a
# line (absolute or relative to TOP), as the build has them.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 TOP CORE-SOURCES UI-SOURCES QT-WIDGETS-INCLUDE-FOLDER" >&2
  exit 2
fi
top="$(cd "$1" && pwd)"
core_list=$2
ui_list=$3
widgets_headers=$4
[ -d "$widgets_headers" ] || { echo "$0: no Qt Widgets headers in $widgets_headers" >&2; exit 2; }

tarvex_folders='base|store|image|assembly|site|transfer|settings|editors|app|widgets|exchange|report|res'

# The sources of a list, relative to TOP, one a line.
relative_sources() {
  sed -e "s|^$top/||" -e 's|^\./||' "$1" | grep -v '^/' | sort -u
}
declare -A is_core is_ui
while read -r file; do is_core[$file]=1; done < <(relative_sources "$core_list")
while read -r file; do is_ui[$file]=1; done < <(relative_sources "$ui_list")

failures=0
refuse() {
  echo "$1: includes $2: $3"
  failures=$((failures + 1))
}

# The file an include names: "folder/file.h" from tarvex/, a bare name from the including file's folder.
resolved_header() {
  local file=$1 name=$2
  if [[ $name == */* ]]; then
    echo "tarvex/$name"
  else
    echo "$(dirname "$file")/$name"
  fi
}

check_core_include() {
  local file=$1 name=$2
  if [[ $name == QtWidgets* ]] || { [[ $name != */* ]] && [ -e "$widgets_headers/$name" ] &&
    [ ! -e "$top/$(dirname "$file")/$name" ]; }; then
    refuse "$file" "$name" "a core file uses Qt Widgets"
  elif [[ $name == widgets/* ]]; then
    refuse "$file" "$name" "a core file uses the controls of tarvex/widgets"
  elif [ -n "${is_ui[$(resolved_header "$file" "$name")]:-}" ] || [[ $name == *_dialog.h ]]; then
    refuse "$file" "$name" "a core file uses a dialog or window of tarvex_ui"
  fi
}

check_include() {
  local file=$1 name=$2
  case $file in
  kalvo/*)
    if [[ $name =~ ^($tarvex_folders)/ ]]; then refuse "$file" "$name" "Kalvo links no Tarvex code"; fi
    return
    ;;
  tarvex/settings/*)
    if [[ $name == editors/* ]]; then refuse "$file" "$name" "settings and editors stay apart"; fi
    ;;
  tarvex/editors/*)
    if [[ $name == settings/* ]]; then refuse "$file" "$name" "settings and editors stay apart"; fi
    ;;
  esac
  if [[ $file != tarvex/app/* && $name == app/* ]]; then
    refuse "$file" "$name" "nothing below app/ includes app/"
  fi
  if [ -n "${is_core[$file]:-}" ]; then
    check_core_include "$file" "$name"
  fi
}

cd "$top"
while IFS= read -r -d '' file; do
  while read -r name; do
    check_include "$file" "$name"
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/p' "$file")
done < <(find tarvex kalvo -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$failures" -gt 0 ]; then
  echo "check-includes.sh: $failures include(s) across the layers" >&2
  exit 1
fi
echo "check-includes.sh: every include keeps to its layer"

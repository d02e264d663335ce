#!/usr/bin/env bash
# Starts Tarvex under a virtual X server on the demo installation and saves a picture of its main window
# (default docs/screenshot.png). Installs and builds what is missing, as the run command does.
#   tools/screenshot/screenshot.sh [OUTPUT.png]
# SCREENSHOT_DELAY: seconds to wait for the window before taking the picture (default 4).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
output="$(realpath -m "${1:-$top/docs/screenshot.png}")"
delay="${SCREENSHOT_DELAY:-4}"

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

program="$top/build/tarvex/app/tarvex"
cli="$top/build/tools/cli/tarvex-cli"
for tool in "$program" "$cli"; do
  [ -x "$tool" ] || { echo "missing $tool after the build" >&2; exit 1; }
done

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/DB"
(cd "$folder" && "$cli" init-db --demo)
# The configuration image as the first start leaves it (327680 bytes of 0xFF), so that the first start's
# notice about the missing image does not cover the window.
head -c 327680 /dev/zero | tr '\0' '\377' > "$folder/PanelCfgV30.pel"

# The whole virtual screen is taken, then cut down to the window: without a window manager the window is
# the only thing on the black root window.
screen="$folder/screen.png"
export TARVEX_PROGRAM="$program" TARVEX_SCREEN="$screen" TARVEX_DELAY="$delay"
(cd "$folder" && xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$TARVEX_PROGRAM" &
  pid=$!
  sleep "$TARVEX_DELAY"
  import -window root "$TARVEX_SCREEN"
  kill "$pid"
  wait "$pid" || true')

mkdir -p "$(dirname "$output")"
convert "$screen" -trim +repage "$output"
echo "saved $output"

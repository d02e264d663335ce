#!/usr/bin/env bash
# Makes the pictures of two dialogs under a virtual X server of 1024 x 768, the smallest screen Tarvex is
# made for, on the demo installation: docs/keyboard_dialog.png (the keyboard settings over the main
# window) and docs/exit_question.png (the question on leaving). Installs and builds what is missing.
#   tools/screenshot/dialog_screenshots.sh [OUTPUT-FOLDER]
# SCREENSHOT_DELAY: seconds to wait for the dialog before taking the picture (default 4).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
output="$(realpath -m "${1:-$top/docs}")"
delay="${SCREENSHOT_DELAY:-4}"

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" --target tarvex-dialog-shot --target tarvex-cli

shot="$top/build/tools/screenshot/tarvex-dialog-shot"
cli="$top/build/tools/cli/tarvex-cli"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/DB" "$output"
(cd "$folder" && "$cli" init-db --demo >/dev/null)

export TARVEX_SHOT="$shot" TARVEX_DELAY="$delay"
for dialog in keyboards exit; do
  screen="$folder/$dialog.png"
  (cd "$folder" && TARVEX_DIALOG="$dialog" TARVEX_SCREEN="$screen" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      "$TARVEX_SHOT" "$TARVEX_DIALOG" &
      pid=$!
      sleep "$TARVEX_DELAY"
      import -window root "$TARVEX_SCREEN"
      kill "$pid"
      wait "$pid" || true')
done
# The keyboard dialog is shown on the whole screen, so that the picture shows it fits; the question is
# cut to the window around it.
convert "$folder/keyboards.png" "$output/keyboard_dialog.png"
convert "$folder/exit.png" -trim +repage "$output/exit_question.png"
echo "saved $output/keyboard_dialog.png and $output/exit_question.png"

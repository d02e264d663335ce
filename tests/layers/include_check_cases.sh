#!/usr/bin/env bash
# The include check on a small tree: clean it passes (its includes are the allowed edges: a dialog on the
# dialog kit, a window on core files of app/, core on Qt Core), and each crossing include added to it
# alone makes the check fail and name that file and include.
#   include_check_cases.sh CHECK-INCLUDES.SH QT-WIDGETS-INCLUDE-FOLDER
set -euo pipefail
check=$1
widgets_headers=$2
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

write_file() {
  mkdir -p "$(dirname "$scratch/tree/$1")"
  printf '%s\n' "${@:2}" > "$scratch/tree/$1"
}

make_tree() {
  rm -rf "$scratch/tree"
  write_file tarvex/base/result.h '#include <QString>'
  write_file tarvex/store/config_store.h '#include "base/result.h"' '#include <QObject>'
  write_file tarvex/image/config_image.cpp '#include "store/config_store.h"' '#include "regular_file.h"'
  write_file tarvex/transfer/serial_link.cpp '#include "image/config_image.h"'
  write_file tarvex/transfer/write_dialog.h '#include "widgets/dialog_kit.h"' '#include <QDialog>'
  write_file tarvex/settings/phone_settings.cpp '#include "store/config_store.h"'
  write_file tarvex/settings/phone_dialog.h '#include "phone_settings.h"' '#include "widgets/dialog_kit.h"'
  write_file tarvex/editors/zone_edit.cpp '#include "store/config_store.h"'
  write_file tarvex/widgets/dialog_kit.h '#include <QWidget>' '#include "base/result.h"'
  write_file tarvex/app/default_data.h '#include "store/config_store.h"'
  write_file tarvex/app/main_window.h '#include "app/default_data.h"' '#include "settings/phone_dialog.h"' \
    '#include <QMainWindow>'
  write_file kalvo/log_file.cpp '#include "kalvo.h"' '#include <QWidget>'
  printf "$scratch/tree/%s\n" tarvex/base/result.h tarvex/store/config_store.h \
    tarvex/image/config_image.cpp tarvex/transfer/serial_link.cpp tarvex/settings/phone_settings.cpp \
    tarvex/editors/zone_edit.cpp tarvex/app/default_data.h > "$scratch/core.txt"
  printf '%s\n' tarvex/transfer/write_dialog.h tarvex/settings/phone_dialog.h tarvex/widgets/dialog_kit.h \
    tarvex/app/main_window.h > "$scratch/ui.txt"
}

run_check() {
  bash "$check" "$scratch/tree" "$scratch/core.txt" "$scratch/ui.txt" "$widgets_headers" > "$scratch/out" 2>&1
}

failed=0
fail() {
  echo "FAIL: $1"
  sed 's/^/    /' "$scratch/out"
  failed=1
}

make_tree
run_check || fail "the clean tree is refused"

# file | include line added to it
cases=(
  'tarvex/store/config_store.h|#include <QLineEdit>'
  'tarvex/store/config_store.h|#include <QtWidgets/QWidget>'
  'tarvex/settings/phone_settings.cpp|#include "widgets/dialog_kit.h"'
  'tarvex/settings/phone_settings.cpp|#include "phone_dialog.h"'
  'tarvex/transfer/serial_link.cpp|#  include "transfer/write_dialog.h"'
  'tarvex/app/default_data.h|#include "app/main_window.h"'
  'tarvex/image/config_image.cpp|#include "app/default_data.h"'
  'tarvex/widgets/dialog_kit.h|#include "app/main_window.h"'
  'tarvex/settings/phone_dialog.h|#include "editors/zone_edit.h"'
  'tarvex/editors/zone_edit.cpp|#include "settings/phone_settings.h"'
  'kalvo/log_file.cpp|#include "base/result.h"'
)
for entry in "${cases[@]}"; do
  file=${entry%%|*}
  line=${entry#*|}
  make_tree
  echo "$line" >> "$scratch/tree/$file"
  name=$(sed -E 's/^#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"]$/\1/' <<< "$line")
  if run_check; then
    fail "$file with '$line' passes"
  elif ! grep -qF "$file: includes $name:" "$scratch/out"; then
    fail "$file with '$line' fails without naming it"
  elif [ "$(grep -c ': includes ' "$scratch/out")" -ne 1 ]; then
    fail "$file with '$line' names more than that include"
  fi
done
[ "$failed" -eq 0 ] && echo "include check: the clean tree passes, ${#cases[@]} crossing includes refused"
exit "$failed"

#!/usr/bin/env bash
# A message catalog placed between the stub and the archive translates the
# start dialog's title, labels and buttons and widens it by 30 % (scale
# entry 130*100; the dialog keeps its place, and wider would leave the
# screen): the dialog is found by its translated title, its controls read
# the translations, and it and its controls are wider than without the
# catalog by that much, at the same height. The screenshots show both.
source "$(dirname "$0")/harness.sh"
e2e_begin install_catalog

make_payload "$WORK/payload"
make_installer "$WORK/plain.exe" "" "$WORK/payload" -- app
# Keys: CRC-32 of "$", the template's name and the English text; the scale
# entry is the translation of the empty text.
title="Selbstentpackendes Archiv"
printf '%s\r\n' \
    "541f1a03=\"$title\"" \
    '077e53df="Installieren"' \
    'e040fd4a="Abbrechen"' \
    '858e1138="&Zielordner"' \
    '64e322fd="Fortschritt der Installation"' \
    '3478d231="130*100"' >"$WORK/catalog.txt"
make_installer "$WORK/translated.exe" "" "$WORK/payload" -catalog "$WORK/catalog.txt" -- app

# rect TITLE ID: a control's (or, for 0, the dialog's) screen rectangle:
# left, top, width and height in pixels.
rect() { controls "$1" | awk -F'\t' -v id="$2" '$1 == id { print $3; exit }'; }

run_installer "$WORK/plain.exe"
wait_window "$START_DIALOG" 60 >/dev/null
screenshot english
read -r plain_x plain_y plain_w plain_h <<<"$(rect "$START_DIALOG" 0)"
read -r plain_bar_x plain_bar_y plain_bar_w plain_bar_h <<<"$(rect "$START_DIALOG" 104)"
click_control "$START_DIALOG" 2
wait_installer 30
expect_exit 255

run_installer "$WORK/translated.exe"
wait_window "$title" 60 >/dev/null
screenshot translated
controls "$title" >"$ART/controls.txt"
[ "$(control_text "$title" 1)" = Installieren ] || fail "Install reads \"$(control_text "$title" 1)\""
[ "$(control_text "$title" 2)" = Abbrechen ] || fail "Cancel reads \"$(control_text "$title" 2)\""
for label in "&Zielordner" "Fortschritt der Installation"; do
    grep -qF "	$label" "$ART/controls.txt" || fail "no label reads \"$label\" (see controls.txt)"
done
read -r x y w h <<<"$(rect "$title" 0)"
read -r bar_x bar_y bar_w bar_h <<<"$(rect "$title" 104)"
[ "$h" = "$plain_h" ] && [ "$bar_h" = "$plain_bar_h" ] || fail "heights changed: dialog $plain_h to $h, bar $plain_bar_h to $bar_h"
[ $((bar_y - y)) = $((plain_bar_y - plain_y)) ] || fail "the progress bar moved up or down in the dialog"
# The client area grows by 30 %, the frame does not: the outer width grows
# a little less.
[ $((w * 100 / plain_w)) -ge 125 ] && [ $((w * 100 / plain_w)) -le 130 ] ||
    fail "the dialog's width went from $plain_w to $w, not by 30 %"
[ $((bar_w * 100 / plain_bar_w)) -ge 129 ] && [ $((bar_w * 100 / plain_bar_w)) -le 131 ] ||
    fail "the progress bar's width went from $plain_bar_w to $bar_w, not by 30 %"
click_control "$title" 2
wait_installer 30
expect_exit 255

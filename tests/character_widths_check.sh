#!/bin/sh
# The committed width table is what scripts/make-character-widths.sh makes from this machine's
# Unicode data. Skipped (77) without that data, or where it is of another Unicode version than
# the table's: the table is then older or newer than the C library, not wrong.
set -e
root=$1
charmap=/usr/share/i18n/charmaps/UTF-8.gz
ctype=/usr/share/i18n/locales/i18n_ctype
table=$root/src/host/character_widths_table.h
[ -r "$charmap" ] && [ -r "$ctype" ] || { echo "no Unicode data of the C library here"; exit 77; }
made=$(mktemp)
trap 'rm -f "$made"' EXIT
sh "$root/scripts/make-character-widths.sh" "$charmap" "$ctype" "$made" 2>/dev/null
want=$(sed -n 's/^constexpr char kCharacterWidthsUnicodeVersion\[\] = "\(.*\)";$/\1/p' "$table")
have=$(sed -n 's/^constexpr char kCharacterWidthsUnicodeVersion\[\] = "\(.*\)";$/\1/p' "$made")
[ "$want" = "$have" ] || { echo "the data here is Unicode $have, the table's $want"; exit 77; }
if cmp -s "$table" "$made"; then
  echo "the table is what the script makes"
else
  diff "$table" "$made" | head -n 20
  exit 1
fi

#!/bin/sh
# Writes src/host/character_widths_table.h, the table of the cells a character takes on the
# terminal, from the C library's own Unicode data as Debian's locales package ships it: the
# WIDTH section of the UTF-8 charmap (wide characters, characters of no width), the "print" class
# of i18n_ctype (what can be shown at all) and its "combining" class (which of the characters of
# no width are combining marks). These are the files glibc's localedef builds the width table of
# every UTF-8 locale from, so the table answers as wcwidth does in such a locale.
#
# Usage: scripts/make-character-widths.sh [charmap.gz] [i18n_ctype] [output]
# Run it again (and commit the result) when the C library's Unicode version changes; it needs
# only sh, gzip and awk. A test checks that the committed table is what it makes from the
# machine's data, where that data is of the table's Unicode version.
set -e

charmap=${1:-/usr/share/i18n/charmaps/UTF-8.gz}
ctype=${2:-/usr/share/i18n/locales/i18n_ctype}
out=${3:-$(dirname "$0")/../src/host/character_widths_table.h}

for f in "$charmap" "$ctype"; do
  [ -r "$f" ] || { echo "make-character-widths: cannot read $f (Debian package locales)" >&2; exit 1; }
done

version=$(sed -n 's/^% Generated automatically by gen_unicode_ctype.py for Unicode \([0-9.]*\)\..*/\1/p' "$ctype" | head -n 1)

{
  gzip -dc "$charmap" | sed -n '/^WIDTH$/,/^END WIDTH$/p' | sed 's/^/W /'
  # The two classes, one entry a line: "P <U0020>..<U007E>", "C <U0300>".
  awk '
    /^print[ \t]*\/?$/ { cls = "P"; next }
    /^class "combining";/ { cls = "C"; next }
    cls != "" {
      line = $0
      more = sub(/\/[ \t]*$/, "", line)
      gsub(/[ \t]/, "", line)
      n = split(line, tokens, ";")
      for (i = 1; i <= n; ++i) if (tokens[i] != "") print cls, tokens[i]
      if (!more) cls = ""
    }
  ' "$ctype"
} | awk -v version="$version" '
  function hex(s,    i, c, v) {
    v = 0
    s = toupper(s)
    for (i = 1; i <= length(s); ++i) {
      c = index("0123456789ABCDEF", substr(s, i, 1)) - 1
      v = v * 16 + c
    }
    return v
  }
  # "<U0300>", "<U0300>..<U036F>" or "<U0300>...<U036F>": first and last code point.
  function span(token) {
    gsub(/[<>U]/, "", token)
    gsub(/\.\.\.?/, " ", token)
    split(token, ends, " ")
    first = hex(ends[1])
    last = ends[2] == "" ? first : hex(ends[2])
  }
  $1 == "W" && $2 ~ /^</ { span($2); for (c = first; c <= last; ++c) width[c] = $3; next }
  $1 == "P" { span($2); for (c = first; c <= last; ++c) printable[c] = 1; next }
  $1 == "C" { span($2); for (c = first; c <= last; ++c) combining[c] = 1; next }
  function kind(c) {
    if (!(c in printable)) return "kNone"
    if (c in width) {
      if (width[c] == 2) return "kWide"
      if (width[c] == 0) return (c in combining) ? "kMark" : "kZero"
    }
    return "kNarrow"
  }
  END {
    print "// The cells a character takes on the terminal, as ranges of code points in ascending order;"
    print "// every code point that no range holds takes one cell. Made by scripts/make-character-widths.sh"
    print "// from the C library'"'"'s Unicode data (Unicode " version ") as Debian'"'"'s locales package ships it:"
    print "// the WIDTH section of the UTF-8 charmap and the \"print\" and \"combining\" classes of i18n_ctype."
    print "// Do not edit: run the script again."
    print "#pragma once"
    print ""
    print "// The Unicode version of the data the table was made from."
    print "constexpr char kCharacterWidthsUnicodeVersion[] = \"" version "\";"
    print ""
    print "// kNone: cannot be shown; kZero: no width; kMark: a combining mark of no width; kWide: two cells."
    print "constexpr CharacterWidthRange kCharacterWidthRanges[] = {"
    line = ""
    count = 0
    start = 0
    current = kind(0)
    for (c = 1; c <= 1114112; ++c) {
      k = c < 1114112 ? kind(c) : "end"
      if (k == current) continue
      if (current != "kNarrow") {
        entry = sprintf("{0x%X, 0x%X, %s},", start, c - 1, current)
        if (length(line) + length(entry) + 1 > 96) { print "    " line; line = "" }
        line = line == "" ? entry : line " " entry
        ++count
      }
      start = c
      current = k
    }
    if (line != "") print "    " line
    print "};"
  }
' > "$out"
echo "make-character-widths: wrote $out" >&2

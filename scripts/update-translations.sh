#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings translations/*.ts up to date with the texts of the window program (lupdate): a new text
# comes in unfinished, for a translator to fill in; a text no longer used goes.
#   sh scripts/update-translations.sh           refresh every .ts file
#   sh scripts/update-translations.sh --add it  start translations/vellicor_it.ts (Italian)
#   sh scripts/update-translations.sh --check   change nothing; fail when a .ts file lacks a
#                                               finished translation of a text in use (CTest:
#                                               translations_complete)
# LUPDATE names the lupdate program (default: Qt 6's).
set -e
cd "$(dirname "$0")/.."
# The folders whose texts the window shows; cli/ stays English and is left out.
SOURCES="ui run listing platform picture settings"
if [ -z "$LUPDATE" ]; then
    LUPDATE="$(qtpaths6 --query QT_HOST_BINS 2>/dev/null)/lupdate"
    [ -x "$LUPDATE" ] || LUPDATE=/usr/lib/qt6/bin/lupdate
fi
OPTIONS="-I . -extensions cpp,h -locations none -no-obsolete -no-ui-lines
    -tr-function-alias QT_TRANSLATE_NOOP+=VELLICOR_TRANSLATE_NOOP"

if [ "$1" = "--add" ]; then
    [ -n "$2" ] || { echo "usage: $0 --add LANGUAGE (such as it or pt_BR)" >&2; exit 2; }
    # shellcheck disable=SC2086
    "$LUPDATE" $OPTIONS $SOURCES -target-language "$2" -ts "translations/vellicor_$2.ts"
    exit 0
fi
if [ "$1" != "--check" ]; then
    # shellcheck disable=SC2086
    "$LUPDATE" $OPTIONS $SOURCES -ts translations/vellicor_*.ts
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ts in translations/vellicor_*.ts; do
    copy="$work/$(basename "$ts")"
    cp "$ts" "$copy"
    # shellcheck disable=SC2086
    "$LUPDATE" -silent $OPTIONS $SOURCES -ts "$copy" >"$work/log" 2>&1 || {
        cat "$work/log"
        exit 1
    }
    # An entry still to be done is marked unfinished (a new text, or one whose source changed).
    missing=$(awk '
        /<source>/ { source = $0; sub(/.*<source>/, "", source); sub(/<\/source>.*/, "", source) }
        /<translation[^>]*type="unfinished"/ || /<translation\/>/ || /<translation><\/translation>/ {
            print "  " source
        }' "$copy")
    if [ -n "$missing" ]; then
        echo "$ts: no finished translation of:"
        echo "$missing"
        status=1
    fi
done
[ $status -eq 0 ] && echo "Every text has its translation in translations/vellicor_*.ts."
exit $status

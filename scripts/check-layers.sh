#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Each layer includes only its own headers and those of the layers below it (ARCHITECTURE.md).
# Prints every include that reaches upwards or sideways and fails when there is one.
cd "$(dirname "$0")/.."
status=0
check() {
    folder=$1
    allowed=$2
    for file in $(find "$folder" -name '*.h' -o -name '*.cpp' | sort); do
        grep -n '^#include "' "$file" | while IFS= read -r line; do
            target=$(printf '%s\n' "$line" | sed 's/.*#include "\([^/"]*\)\/.*/\1/')
            case " $allowed " in
                *" $target "*) ;;
                *) echo "$file:$line" ;;
            esac
        done
    done
}
wrong=$(
    check platform "platform"
    check run "run platform"
    check listing "listing run platform"
    check snapshot "snapshot run platform"
    check compare "compare listing run platform"
    check catalogue "catalogue listing snapshot run platform"
    check hash "hash platform"
    check duplicates "duplicates hash listing run platform"
    check settings "settings run platform"
    check picture "picture platform"
    check cli "cli picture compare catalogue snapshot duplicates hash listing run platform"
    check ui "ui settings picture compare catalogue snapshot hash listing run platform"
)
if [ -n "$wrong" ]; then
    echo "Includes across the layers:"
    echo "$wrong"
    status=1
fi
# The engine and the listing program start without Qt: no Qt header below settings/ and in the
# listing program's own files (the build-time table generator is the one exception).
qt=$(grep -ln '^#include <Q' platform/*.h platform/*.cpp run/*.h run/*.cpp listing/*.h listing/*.cpp snapshot/*.h snapshot/*.cpp compare/*.h compare/*.cpp catalogue/*.h catalogue/*.cpp hash/*.h hash/*.cpp duplicates/*.h duplicates/*.cpp \
    cli/main.cpp cli/cli_options.* cli/stop_signals.* cli/catalogue_command.* 2>/dev/null | grep -v '^platform/make_text_tables.cpp$')
if [ -n "$qt" ]; then
    echo "Qt headers in the engine or the listing program:"
    echo "$qt"
    status=1
fi
exit $status

#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file, build file and script names its licence in an SPDX line near its top.
# Prints each file without one and fails when there is one.
cd "$(dirname "$0")/.."
missing=$(git ls-files '*.cpp' '*.h' 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' '*.sh' '*.py' \
    '*.zsh' .ci/run 2>/dev/null | while IFS= read -r file; do
    [ -f "$file" ] || continue
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"
done)
if [ -n "$missing" ]; then
    echo "Files without the line 'SPDX-License-Identifier: GPL-3.0-or-later' at their top:"
    echo "$missing"
    exit 1
fi

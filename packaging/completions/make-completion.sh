#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the bash, zsh or fish completion of vellicor-cli from its --help text, so that every
# option the help lists, and the values it names, are completed without a second list to keep.
#
#   vellicor-cli --help | sh make-completion.sh bash|zsh|fish > FILE
#
# What it reads from the help (the conventions the help keeps):
#   - an option line starts with one to eight blanks and "-"; its options stand before the
#     first two blanks, separated by ", "; the description follows, or fills the next, deeper
#     indented lines (which may start with "-" too);
#   - "--opt=a|b|c" takes one of the listed words, "--opt[=a|b|c]" may take one after "=";
#   - "--opt FILE" takes a file, "--opt FOLDER" (or DIR) a folder, any other upper-case word
#     ("TEXT", "N") a value with nothing to complete;
#   - the last word of the first "Usage:" line names what the other arguments are (FOLDER).
set -e
shell="$1"
case "$shell" in
    bash | zsh | fish) ;;
    *)
        echo "usage: $0 bash|zsh|fish < help.txt" >&2
        exit 2
        ;;
esac

awk -v shell="$shell" '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
function kindOf(word) {
    if (word == "FILE") return "file"
    if (word == "FOLDER" || word == "DIR" || word == "DIRECTORY") return "dir"
    return "text"
}
# One option group: "-o, --output FILE" and its description.
function addGroup(column, description,    optforms, n, i, optform, name, rest, kind, values, metavar, g) {
    n = split(column, optforms, /, */)
    kind = "flag"; values = ""; metavar = ""
    g = ++groups
    groupDesc[g] = description
    for (i = 1; i <= n; i++) {
        optform = optforms[i]
        if (!match(optform, /^--?[A-Za-z0-9][A-Za-z0-9-]*/)) continue
        name = substr(optform, 1, RLENGTH)
        rest = substr(optform, RLENGTH + 1)
        if (rest ~ /^\[=/) {
            rest = substr(rest, 3); sub(/\]$/, "", rest)
            if (rest ~ /[a-z]/) { kind = "optchoice"; values = rest } else { kind = "opttext"; metavar = rest }
        } else if (rest ~ /^[= ]/) {
            rest = trim(substr(rest, 2))
            if (rest ~ /[a-z]/) { kind = "choice"; values = rest } else { kind = kindOf(rest); metavar = rest }
        }
        count[g]++
        member[g, count[g]] = name
    }
    if (count[g] == 0) { groups--; return }
    gsub(/\|/, " ", values)
    groupKind[g] = kind; groupValues[g] = values; groupMetavar[g] = tolower(metavar)
}
function flush() {
    if (pendingColumn != "") addGroup(pendingColumn, trim(pendingDesc))
    pendingColumn = ""; pendingDesc = ""
}
BEGIN { positional = "dir"; positionalName = "folder" }
/^Usage:/ && !usageSeen {
    usageSeen = 1
    n = split($0, w, / +/)
    positional = kindOf(w[n]); positionalName = tolower(w[n])
    next
}
match($0, /^ +-/) && RLENGTH <= 9 {
    flush()
    line = trim($0)
    split2 = index(line, "  ")
    if (split2 > 0) { pendingColumn = substr(line, 1, split2 - 1); pendingDesc = substr(line, split2) }
    else { pendingColumn = line; pendingDesc = "" }
    if (pendingColumn == "--") pendingColumn = ""  # the end of the options, not an option
    next
}
/^[ \t]+[^ \t]/ && pendingColumn != "" { pendingDesc = pendingDesc " " trim($0); next }
{ flush() }
END {
    flush()
    if (groups == 0) { print "make-completion.sh: no options in the help text" > "/dev/stderr"; exit 1 }
    if (shell == "bash") emitBash(); else if (shell == "zsh") emitZsh(); else emitFish()
}

function names(g,    i, s) {
    s = ""
    for (i = 1; i <= count[g]; i++) s = s (i > 1 ? " | " : "") member[g, i]
    return s
}
function emitBash(    g, i, word, words, valueCases, choiceCases, fileCases, dirCases, plainCases) {
    words = ""
    for (g = 1; g <= groups; g++) {
        for (i = 1; i <= count[g]; i++) {
            word = member[g, i]
            if (groupKind[g] == "choice" && word ~ /^--/) words = words " " word "="
            else if (groupKind[g] == "optchoice" || groupKind[g] == "opttext") words = words " " word " " word "="
            else words = words " " word
        }
        if (groupKind[g] == "choice")
            choiceCases = choiceCases "        " names(g) ")\n            COMPREPLY=($(compgen -W \x27" groupValues[g] "\x27 -- \"$cur\"))\n            return\n            ;;\n"
        else if (groupKind[g] == "optchoice")
            optCases = optCases "            " names(g) ")\n                COMPREPLY=($(compgen -W \x27" groupValues[g] "\x27 -- \"$cur\"))\n                return\n                ;;\n"
        else if (groupKind[g] == "file") fileCases = fileCases (fileCases == "" ? "" : " | ") names(g)
        else if (groupKind[g] == "dir") dirCases = dirCases (dirCases == "" ? "" : " | ") names(g)
        else if (groupKind[g] == "text") plainCases = plainCases (plainCases == "" ? "" : " | ") names(g)
    }
    print "# bash completion for vellicor-cli                          -*- shell-script -*-"
    print "# SPDX-License-Identifier: GPL-3.0-or-later"
    print "# Made from `vellicor-cli --help` by packaging/completions/make-completion.sh."
    print ""
    print "_vellicor_cli()"
    print "{"
    print "    local cur prev words cword split"
    print "    _init_completion -s || return"
    print ""
    print "    # After \"--\" every word is a " positionalName "."
    print "    local i"
    print "    for ((i = 1; i < cword; i++)); do"
    print "        if [[ ${words[i]} == -- ]]; then"
    print "            " (positional == "dir" ? "_filedir -d" : "_filedir")
    print "            return"
    print "        fi"
    print "    done"
    print ""
    if (optCases != "") {
        print "    # Values that are only taken after \"=\"."
        print "    if $split; then"
        print "        case $prev in"
        printf "%s", optCases
        print "        esac"
        print "    fi"
        print ""
    }
    print "    case $prev in"
    printf "%s", choiceCases
    if (fileCases != "") print "        " fileCases ")\n            _filedir\n            return\n            ;;"
    if (dirCases != "") print "        " dirCases ")\n            _filedir -d\n            return\n            ;;"
    if (plainCases != "") print "        " plainCases ")\n            return\n            ;;"
    print "    esac"
    print "    $split && return"
    print ""
    print "    if [[ $cur == -* ]]; then"
    print "        COMPREPLY=($(compgen -W \x27" substr(words, 2) "\x27 -- \"$cur\"))"
    print "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace"
    print "        return"
    print "    fi"
    print "    " (positional == "dir" ? "_filedir -d" : "_filedir")
    print "} &&"
    print "    complete -F _vellicor_cli vellicor-cli"
}

function zshText(s) {
    gsub(/\\/, "\\\\", s); gsub(/\[/, "\\[", s); gsub(/\]/, "\\]", s); gsub(/:/, "\\:", s)
    gsub(/\x27/, "\x27\\\x27\x27", s)
    return s
}
function emitZsh(    g, i, word, optform, action, exclusion, forms, message) {
    print "#compdef vellicor-cli"
    print "# zsh completion for vellicor-cli."
    print "# SPDX-License-Identifier: GPL-3.0-or-later"
    print "# Made from `vellicor-cli --help` by packaging/completions/make-completion.sh."
    print ""
    print "_arguments -s -S \\"
    for (g = 1; g <= groups; g++) {
        message = groupMetavar[g] != "" ? groupMetavar[g] : "value"
        if (groupKind[g] == "flag") action = ""
        else if (groupKind[g] == "choice") action = ":" message ":(" groupValues[g] ")"
        else if (groupKind[g] == "optchoice") action = "::" message ":(" groupValues[g] ")"
        else if (groupKind[g] == "file") action = ":" message ":_files"
        else if (groupKind[g] == "dir") action = ":" message ":_path_files -/"
        else if (groupKind[g] == "opttext") action = "::" message ": "
        else action = ":" message ": "
        exclusion = ""
        if (count[g] > 1 && groupKind[g] != "flag") {
            exclusion = "("
            for (i = 1; i <= count[g]; i++) exclusion = exclusion (i > 1 ? " " : "") member[g, i]
            exclusion = exclusion ")"
        }
        for (i = 1; i <= count[g]; i++) {
            word = member[g, i]
            if (groupKind[g] == "flag") optform = word
            else if (groupKind[g] == "optchoice" || groupKind[g] == "opttext") optform = word "=-"
            else if (word ~ /^--/) optform = word "="
            else optform = word "+"
            print "    \x27" exclusion optform "[" zshText(groupDesc[g]) "]" action "\x27 \\"
        }
    }
    print "    \x27*:" positionalName ":" (positional == "dir" ? "_path_files -/" : "_files") "\x27"
}

function fishText(s) {
    gsub(/\\/, "\\\\", s); gsub(/\x27/, "\\\x27", s)
    return s
}
function emitFish(    g, i, word, line) {
    print "# fish completion for vellicor-cli."
    print "# SPDX-License-Identifier: GPL-3.0-or-later"
    print "# Made from `vellicor-cli --help` by packaging/completions/make-completion.sh."
    print ""
    # The folder argument, but not in a word that starts like an option ("--date=" would
    # otherwise be offered folders beside its values).
    if (positional == "dir")
        print "complete -c vellicor-cli -f -n \x27not string match -qr -- \"^-\" (commandline -ct)\x27 -a \x27(__fish_complete_directories (commandline -ct))\x27"
    for (g = 1; g <= groups; g++) {
        line = "complete -c vellicor-cli"
        for (i = 1; i <= count[g]; i++) {
            word = member[g, i]
            if (word ~ /^--/) line = line " -l " substr(word, 3)
            else line = line " -s " substr(word, 2)
        }
        if (groupKind[g] == "choice") line = line " -x -a \x27" groupValues[g] "\x27"
        else if (groupKind[g] == "optchoice") line = line " -f -a \x27" groupValues[g] "\x27"
        else if (groupKind[g] == "file") line = line " -r -F"
        else if (groupKind[g] == "dir") line = line " -x -a \x27(__fish_complete_directories (commandline -ct))\x27"
        else if (groupKind[g] == "text") line = line " -x"
        if (groupDesc[g] != "") line = line " -d \x27" fishText(groupDesc[g]) "\x27"
        print line
    }
}
'

# SPDX-License-Identifier: GPL-3.0-or-later
# Runs zsh's completion for command lines, the way Tab does in an interactive shell, and
# prints every candidate the completion functions offer as <ITEM>candidate</ITEM>, each line's
# after a <CASE> mark:
#   zsh -f zsh-complete.zsh FUNCTION-FOLDER WORK-FOLDER 'vellicor-cli --mark=b' ...
# One interactive shell runs in a pseudo-terminal (zsh/zpty) and sources this file with
# "setup", which loads the completion system and catches what is handed to compadd.
if [[ $1 == setup ]]; then
    PROMPT='' RPROMPT=''
    fpath=($2 $fpath)
    autoload -Uz compinit && compinit -u -D
    zstyle ':completion:*' insert-tab false
    compadd() {
        # Calls that only ask for matches (-O, -A, -D) are the completion system's own.
        if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
            builtin compadd "$@"
            return
        fi
        local -a hits
        builtin compadd -A hits "$@"
        local hit
        for hit in $hits; do print -r -- "<ITEM>$hit</ITEM>"; done
    }
    capture-complete() {
        _main_complete "$@"
        compstate[insert]=''
        compstate[list]=''
        print -r -- '<END>'
    }
    zle -C capture-complete complete-word capture-complete
    bindkey '^I' capture-complete
    print -r -- '<READY>'
    return 0
fi

zmodload zsh/zpty || exit 3
cd $2 || exit 3
zpty shell zsh -f -i
zpty -w shell "source ${(q)0} setup ${(q)1}"
zpty -r -m shell out '*<READY>*' || exit 4
shift 2
for line in "$@"; do
    print -r -- '<CASE>'
    zpty -n -w shell "$line"$'\t'
    zpty -r -m shell out '*<END>*' || exit 5
    print -r -- $out
    zpty -n -w shell $'\C-u'
done
zpty -d shell

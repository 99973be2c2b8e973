# bash completion for moq: commands, the switches of each command, and
# file names elsewhere.
_moq() {
    local cur prev command switches
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W 'a x t l --help --version' -- "$cur"))
        return
    fi
    command=${COMP_WORDS[1]}
    case "$command" in
        a) switches='-m0 -m1 -m2 -m3 -m4 -m5 -mp -s -mt -ta -os -ow -p -hp -sfx -catalog -c -v -vn -x -q --help' ;;
        x) switches='-o -p -y -n -mt -q --help' ;;
        t) switches='-p -mt -q --help' ;;
        l) switches='-p -json --help' ;;
        *) return ;;
    esac
    case "$prev" in
        -o) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        -sfx|-catalog|-c) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        -x) return ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$switches" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _moq moq

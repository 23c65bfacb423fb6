# bash completion for tarnwick, Pellmark's engine, and pellmark, its tray application.

_tarnwick() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
        --interval | --renotify-mins)
            # A whole number of seconds or minutes: nothing to offer.
            return
            ;;
        -h | --help | -V | --version)
            return
            ;;
    esac
    COMPREPLY=($(compgen -W '--help --version --daemon --interval --json --critical-only
        --renotify-mins --gate --tabs --system-only' -- "$cur"))
} && complete -F _tarnwick tarnwick

_pellmark() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
} && complete -F _pellmark pellmark

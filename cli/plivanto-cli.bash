# bash completion for plivanto-cli: its commands and options (read from the program's own
# --help, so they follow the program), the drives `drives` lists, the virtual recorder's
# media after --drive virtual:, and file names where a command takes a file.

# The words before the cursor with the colons bash splits at joined back, as the program sees
# them: virtual:dvd+rw:/tmp/disc.img is one word.
_plivanto_cli_words() {
    local i word joined=0
    _plivanto_cli_w=()
    for ((i = 0; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $i -gt 0 && ($word == : || $joined -eq 1) && ${#_plivanto_cli_w[@]} -gt 0 ]]; then
            _plivanto_cli_w[-1]+=$word
        else
            _plivanto_cli_w+=("$word")
        fi
        [[ $word == : ]] && joined=1 || joined=0
    done
}

# The options a --help text lists (a command's, or the program's without one).
_plivanto_cli_options() {
    "$1" ${2:+"$2"} --help 2>/dev/null |
        sed -n 's/^  \(-[A-Za-z],\)\{0,1\}\(--[a-z0-9-]*\).*/\2/p'
}

_plivanto_cli_commands() {
    "$1" --help 2>/dev/null | sed -n '/^Subcommands:/,$s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

# Drive specs: the indices and virtual recorders `drives` lists, the devices of real drives,
# and a virtual recorder's MEDIUM: then FILE.
_plivanto_cli_drives() {
    local program=$1 cur=$2 media m
    if [[ $cur == virtual:*:* ]]; then
        local head=${cur%:*}
        compgen -f -- "${cur##*:}" | sed "s|^|$head:|"
    elif [[ $cur == virtual:* ]]; then
        media=$("$program" --drive 'virtual:?:/' drives 2>&1 | sed -n 's/.*(one of \(.*\))$/\1/p')
        for m in ${media//,/}; do
            [[ virtual:$m: == "$cur"* ]] && echo "virtual:$m:"
        done
    else
        "$program" drives 2>/dev/null | awk '$1 ~ /^[0-9]+\*?$/ { n = $1; sub(/\*/, "", n); print n }
            match($0, /  \[.*\]$/) { print substr($0, RSTART + 3, RLENGTH - 4) }'
        compgen -G '/dev/sr*' || true
        echo virtual:
    fi
}

_plivanto_cli() {
    local _plivanto_cli_w program cur prev command="" i word
    _plivanto_cli_words
    program=${_plivanto_cli_w[0]}
    cur=${_plivanto_cli_w[-1]}
    prev=""
    [[ ${#_plivanto_cli_w[@]} -gt 1 ]] && prev=${_plivanto_cli_w[-2]}
    for ((i = 1; i < ${#_plivanto_cli_w[@]} - 1; i++)); do
        word=${_plivanto_cli_w[i]}
        if [[ $word == --drive ]]; then
            ((i++))
        elif [[ $word != -* ]]; then
            command=$word
            break
        fi
    done

    local candidates="" files=0
    case $prev in
        --drive) candidates=$(_plivanto_cli_drives "$program" "$cur") ;;
        --sha256 | --boot | --expect) files=1 ;;
        --speed) candidates="max 1x 2x 4x 6x 8x 12x 16x 24x 32x 48x" ;;
        --session | --path | --cache | --retries | --size | --volume-id) ;;
        *)
            if [[ $cur == -* ]]; then
                candidates=$(_plivanto_cli_options "$program" "$command")
            elif [[ -z $command ]]; then
                candidates=$(_plivanto_cli_commands "$program")
            else
                files=1
            fi
            ;;
    esac

    if [[ $files -eq 1 ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -W "$candidates" -- "$cur")
    # A medium or a folder is not the word's end.
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *[:/] ]]; then
        compopt -o nospace 2>/dev/null
    fi
    # bash replaces only what follows the last colon of the word when it splits at colons.
    if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
        local strip=${cur%"${cur##*:}"}
        for i in "${!COMPREPLY[@]}"; do
            COMPREPLY[i]=${COMPREPLY[i]#"$strip"}
        done
    fi
}
complete -F _plivanto_cli plivanto-cli

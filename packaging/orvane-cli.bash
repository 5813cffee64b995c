# bash completion for orvane-cli
_orvane_cli() {
    local cur prev words cword
    _init_completion || return

    local commands="list extract test add freshen update move delete selftest"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${words[1]}
    if [[ $prev == --pattern ]]; then
        return
    fi
    if [[ $prev == --sort ]]; then
        COMPREPLY=($(compgen -W "name path type size packed ratio date" -- "$cur"))
        return
    fi

    # The options of this version, as its help lists them.
    local options
    case $command in
        list) options="--sort" ;;
        extract) options="--paths --overwrite --pattern --quiet --password --password-stdin" ;;
        test) options="--quiet --password --password-stdin" ;;
        add | freshen | update | move) options="-r -p -0 -1 -2 -3 -4 -5 -6 -7 -8 -9 --dos-names -q --password --password-stdin" ;;
        delete) options="--exact -q" ;;
        selftest) options="" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # The second word of every command but selftest is the archive; an
    # extraction's third is its target directory.
    local operand=0 i
    for ((i = 2; i < cword; i++)); do
        [[ ${words[i]} == -* || ${words[i - 1]} == --sort || ${words[i - 1]} == --pattern ]] || ((operand++))
    done
    if [[ $command == selftest || ($command == extract && $operand -eq 1) ]]; then
        _filedir -d
    elif [[ $operand -eq 0 ]]; then
        _filedir '@(zip|ZIP|tar|TAR|tgz|TGZ|gz|GZ|taz|TAZ|Z|lzh|LZH|lha|LHA|arj|ARJ|arc|ARC|exe|EXE|??_)'
    else
        _filedir
    fi
}
complete -F _orvane_cli orvane-cli

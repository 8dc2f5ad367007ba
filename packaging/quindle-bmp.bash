# bash completion for quindle-bmp
_quindle_bmp() {
  local current="${COMP_WORDS[COMP_CWORD]}"
  local previous="${COMP_WORDS[COMP_CWORD-1]}"
  local commands="brightness balance info scale help"
  local command="" word
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case "${word}" in
      brightness|balance|info|scale|help) command="${word}"; break ;;
    esac
  done

  local IFS=$'\n'
  COMPREPLY=()
  if [[ -z "${command}" ]]; then
    if [[ "${current}" == -* ]]; then
      COMPREPLY=($(compgen -W $'--help\n--version' -- "${current}"))
    else
      COMPREPLY=($(compgen -W "${commands// /$'\n'}" -- "${current}"))
    fi
    return 0
  fi

  case "${previous}" in
    --output-dir)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "${current}"))
      return 0 ;;
    -o|--output|--preview)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "${current}"))
      return 0 ;;
    --method)
      COMPREPLY=($(compgen -W $'gray-world\nwhite-patch' -- "${current}"))
      return 0 ;;
    -r|--red|-g|--green|-b|--blue|-j|--jobs|-p|--percent|-W|--width|-H|--height|-f|--fit|\
    --percentile|--neutral|--neutral-colour|--neutral-color)
      return 0 ;;
  esac

  local options
  case "${command}" in
    brightness)
      options=$'--red\n--green\n--blue\n--output\n--output-dir\n--in-place\n--jobs\n--quiet\n--allow-large\n--preview\n--help' ;;
    balance)
      options=$'--method\n--percentile\n--neutral\n--neutral-colour\n--neutral-color\n--output\n--output-dir\n--in-place\n--jobs\n--quiet\n--allow-large\n--preview\n--print\n--json\n--help' ;;
    info) options=$'--json\n--stats\n--help' ;;
    scale) options=$'--output\n--percent\n--width\n--height\n--fit\n--allow-large\n--help' ;;
    help)
      COMPREPLY=($(compgen -W "${commands// /$'\n'}" -- "${current}"))
      return 0 ;;
  esac
  if [[ "${current}" == -* ]]; then
    COMPREPLY=($(compgen -W "${options}" -- "${current}"))
    return 0
  fi
  # Inputs: BMP files in either case, and folders to reach them.
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -d -- "${current}"; compgen -f -X '!*.[bB][mM][pP]' -- "${current}";
               compgen -f -X '!*.[dD][iI][bB]' -- "${current}"))
  return 0
}
complete -F _quindle_bmp quindle-bmp

#!/usr/bin/env bash
# The manual page and the bash completion against the tool itself: every option that
# `wpg COMMAND --help` prints is in the page and in the completion of that command, and every
# command is in both.
. "$(dirname "$0")/lib.sh"
root=$project_root
page="$root/docs/man/wpg.1.scd"
completion="$root/docs/man/wpg.bash-completion"

# What the completion offers after "wpg WORDS...".
complete_after() {
    bash -c '
        shopt -s extglob
        . "$1"; shift
        COMP_WORDS=(wpg "$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
        _wpg; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}

commands=$(complete_after "")
for command in info decode encode extract; do
  grep -qx "$command" <<< "$commands" || fail "the completion does not offer the command $command"
  grep -q "^\*$command\*" "$page" || fail "the manual page has no entry for the command $command"
  offered=$(complete_after "$command" "-")
  for option in $("$WPG" "$command" --help | grep -oE '(^|[ [|])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
    grep -qF -- "*$option*" "$page" || fail "wpg $command: $option is not in the manual page"
    grep -qx -- "$option" <<< "$offered" || fail "wpg $command: the completion does not offer $option"
  done
done
for option in --help --version; do
  grep -qF -- "*$option*" "$page" || fail "$option is not in the manual page"
done
# Files: .wpg and documents for decode, .png for encode, documents for extract, folders for all.
mkdir "$work/folder" && touch "$work/a.wpg" "$work/b.png" "$work/c.txt" "$work/d.wpd"
grep -qx "$work/a.wpg" <<< "$(complete_after decode "$work/")" || fail "decode does not complete .wpg files"
grep -q "c.txt" <<< "$(complete_after decode "$work/")" && fail "decode offers a .txt file"
grep -qx "$work/b.png" <<< "$(complete_after encode "$work/")" || fail "encode does not complete .png files"
grep -qx "$work/folder" <<< "$(complete_after encode "$work/")" || fail "encode does not complete folders"
grep -qx "$work/d.wpd" <<< "$(complete_after extract "$work/")" || fail "extract does not complete .wpd documents"
grep -qx "$work/a.wpg" <<< "$(complete_after extract "$work/")" && fail "extract offers a .wpg file"
# The page builds to roff when scdoc is there (the install's copy is built from it).
if command -v scdoc > /dev/null; then
  scdoc < "$page" > "$work/wpg.1" || fail "scdoc cannot build the manual page"
fi
pass_or_fail

#!/usr/bin/env bash
# The host binds USER32, ADVAPI32 and VERSION on its first call into each:
# it imports none of them, and a command that needs none loads none, while
# the commands that need them still run.
#   check_host_imports.sh EXE SOURCE_ROOT
set -uo pipefail
exe="$1"
root="$2"
late='USER32.DLL|ADVAPI32.DLL|VERSION.DLL'
bad=0

imports="$(${READOBJ:-llvm-readobj} --coff-imports "$exe" | awk '
    /^Import \{/ {kind = "static"} /^DelayImport \{/ {kind = "delay"}
    /^  Name:/ {name = toupper($2)} /^ +Symbol:/ {print kind, name, $2}')"
if found="$(grep -E "^(static|delay) ($late) " <<<"$imports")"; then
    echo "$exe imports what it should bind on first call (list it in host/client/late_system_functions.cpp):" >&2
    echo "$found" >&2
    bad=1
fi

# Wine's loader says each DLL it loads.
loaded_by() {
    WINEDEBUG=+loaddll "$root/scripts/wine-run" "$exe" "$@" 2>&1 >/dev/null |
        grep -oiE "Loaded L\"[^\"]*\\\\($late)\"" | grep -oiE "$late" | tr '[:lower:]' '[:upper:]' | sort -u | tr '\n' ' '
}
for command in "expand x" "phrases"; do
    # shellcheck disable=SC2086
    loaded="$(loaded_by $command)"
    [ -z "$loaded" ] || { echo "$command loads $loaded" >&2; bad=1; }
done
# shellcheck disable=SC2086
for row in "sysinfo:ADVAPI32.DLL USER32.DLL VERSION.DLL " "fileinfo $(dirname "$exe")/VESKARO.DLL:VERSION.DLL " "registrations:ADVAPI32.DLL "; do
    loaded="$(loaded_by ${row%%:*})"
    [ "$loaded" = "${row#*:}" ] || { echo "${row%%:*} loads '$loaded', not '${row#*:}'" >&2; bad=1; }
done
exit $bad

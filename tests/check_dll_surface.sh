#!/usr/bin/env bash
# The DLL exports exactly its four names, imports only what both Windows 95
# and NT 4.0 export (the lists in oldest-windows/), and carries no
# thread-local-storage directory, which Windows 95 refuses to load.
#   check_dll_surface.sh DLL SOURCE_ROOT
# An import that Windows 95 has only as a failing stub (win95-stubs.txt)
# needs its caller named where it is imported or shimmed, in a comment
# "Windows 95 stubs: NAME, ...: CALLER ..." in the sources under SOURCE_ROOT.
# Every failure is reported, not only the first.
set -euo pipefail
dll="$1"
sources="$2"
lists="$(dirname "${BASH_SOURCE[0]}")/oldest-windows"
dump="$(${OBJDUMP:-i686-w64-mingw32-objdump} -p "$dll")"
bad=0
fail() { echo "$*" >&2; bad=1; }

exports="$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\] ' | grep -o '[A-Za-z_@0-9]*$' | sort | tr '\n' ' ')"
expected="GetCfgFileInfo GetExtDLLVersion StartDLL StopDLL "
[ "$exports" = "$expected" ] || fail "exports are '$exports', expected '$expected'"

# Data directory entry 9: address and size of the TLS directory.
tls="$(printf '%s\n' "$dump" | awk '$1 == "Entry" && $2 == "9" {print $3 $4}')"
case "$tls" in
    ""|0000000000000000) ;;
    *) fail "carries a thread-local-storage directory, which Windows 95 refuses to load" ;;
esac

# One "DLL function" line per static import.
imports="$(printf '%s\n' "$dump" | sed -n '/The Import Tables/,/The Export Tables/p' | awk '
    /DLL Name:/ {dll = $3; next}
    dll != "" && /^\t[0-9a-f]+\t/ && NF >= 3 {print dll, $3}')"
[ -n "$imports" ] || fail "no imports found in $dll"

list_of() {  # the list file of a DLL name, whatever its case
    local dll="${1%.*}" f
    for f in "$lists"/*.txt; do
        [ "${dll^^}" = "$(basename "${f%.txt}" | tr a-z A-Z)" ] && { printf '%s\n' "$f"; return; }
    done
}

stubs=()
while read -r dll name; do
    list="$(list_of "$dll")"
    if [ -z "$list" ]; then
        fail "imports from $dll, which is not a DLL of the oldest Windows"
    elif ! grep -qxF "$name" "$list"; then
        fail "imports $dll $name, which Windows 95 or NT 4.0 lacks"
    fi
    grep -qxF "$name" "$lists/win95-stubs.txt" && stubs+=("$name")
done <<< "$imports"

# Each such comment, its continuation lines joined.
notes="$(find "$sources" -path "$sources/build" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 awk '
    FNR == 1 && open {print note; open = 0}
    /\/\/.*Windows 95 stubs?:/ {note = $0; open = 1; next}
    open && /^[[:space:]]*\/\// {note = note " " $0; next}
    open {print note; open = 0}')"
for name in ${stubs[@]+"${stubs[@]}"}; do
    if ! printf '%s\n' "$notes" | grep -qE "\\b$name\\b"; then
        fail "imports $name, a failing stub on Windows 95, and no comment names the caller that avoids it there"
    fi
done

[ $bad -eq 0 ] && echo "4 exports, no TLS directory, $(printf '%s\n' "$imports" | wc -l) imports of the oldest Windows (${#stubs[@]} of them Windows 95 stubs with their callers named)"
exit $bad

#!/usr/bin/env bash
# The DLL exports exactly its four names and imports system DLLs only.
set -euo pipefail
dll="$1"
dump="$(${OBJDUMP:-i686-w64-mingw32-objdump} -p "$dll")"

exports="$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\] ' | grep -o '[A-Za-z_@0-9]*$' | sort | tr '\n' ' ')"
expected="GetCfgFileInfo GetExtDLLVersion StartDLL StopDLL "
if [ "$exports" != "$expected" ]; then
    echo "exports are '$exports', expected '$expected'" >&2
    exit 1
fi

allowed=" KERNEL32.dll ADVAPI32.dll USER32.dll msvcrt.dll VERSION.dll "
bad=0
while read -r name; do
    case "$allowed" in
        *" $name "*) ;;
        *) echo "imports a non-system DLL: $name" >&2; bad=1 ;;
    esac
done < <(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p')

# Functions newer than Windows 95 and NT 4 are looked up at run time, never
# imported: a static import keeps the module from loading there.
newer="GetTickCount64 AddVectoredExceptionHandler RemoveVectoredExceptionHandler TryEnterCriticalSection
GetHandleInformation GetNativeSystemInfo IsWow64Process GetDiskFreeSpaceExA GetFileSizeEx SetFilePointerEx
GetModuleHandleExA GetModuleHandleExW CheckTokenMembership GetLongPathNameA GetFileAttributesExA
InitializeCriticalSectionAndSpinCount FlsAlloc InitOnceExecuteOnce GetSystemTimePreciseAsFileTime
AlphaBlend SetLayeredWindowAttributes UpdateLayeredWindow GetFileInformationByHandleEx"
imports="$(printf '%s\n' "$dump" | sed -n '/The Import Tables/,/The Export Tables/p' | awk '$1 ~ /^[0-9a-f]+$/ && NF >= 3 {print $3}')"
for name in $newer; do
    if printf '%s\n' "$imports" | grep -qx "$name"; then
        echo "imports $name, which Windows 95 or NT 4 lacks" >&2
        bad=1
    fi
done
[ $bad -eq 0 ] && echo "4 exports, system imports of the oldest Windows only"

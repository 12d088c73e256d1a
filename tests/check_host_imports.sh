#!/usr/bin/env bash
# The host loads USER32 on its first call only: a delay import of it, and no
# static one that would load it at every start.
#   check_host_imports.sh EXE
set -euo pipefail
kinds="$(${READOBJ:-llvm-readobj} --coff-imports "$1" | awk '
    /^Import \{/ {kind = "static"} /^DelayImport \{/ {kind = "delay"}
    /^  Name:/ {print kind, toupper($2)}')"
bad=0
if printf '%s\n' "$kinds" | grep -qx 'static USER32.DLL'; then
    echo "$1 imports USER32.dll statically" >&2; bad=1
fi
if ! printf '%s\n' "$kinds" | grep -qx 'delay USER32.DLL'; then
    echo "$1 has no delay import of USER32.dll" >&2; bad=1
fi
exit $bad

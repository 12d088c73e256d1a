# Sourced by the set-up scripts. Each step that does work says so in one
# line on stderr; the tools' own output goes to VESKARO_TOOL_LOG (stderr
# unless a caller asked for quiet) and is shown when the tool fails.
VESKARO_TOOL_LOG="${VESKARO_TOOL_LOG:-/dev/stderr}"

veskaro_step() { echo "set-up: $*" >&2; }

veskaro_logged() {
    if "$@" >>"$VESKARO_TOOL_LOG" 2>&1; then return 0; fi
    [ "$VESKARO_TOOL_LOG" = /dev/stderr ] || cat "$VESKARO_TOOL_LOG" >&2
    return 1
}

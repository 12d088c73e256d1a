# Sourced by the scripts that run Windows programs: the project's own Wine
# prefix lives in the build folder, and nothing asks to install extras.
VESKARO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${VESKARO_WINEPREFIX:-$VESKARO_ROOT/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

# Makes the prefix once; a lock keeps parallel callers from racing wineboot.
veskaro_ensure_prefix() {
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot -i >/dev/null 2>&1 </dev/null
            wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
}

# A persistent server, with Wine's background services started now and
# holding no one's output: a service started by a test would keep that
# test's output pipe open, and the runner would wait on it.
veskaro_start_server() {
    wineserver -p "$@" 2>/dev/null || true
    wineboot >/dev/null 2>&1 </dev/null || true
}

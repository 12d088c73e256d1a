# Sourced by the scripts that run Windows programs: the project's own Wine
# prefix lives in the build folder, and nothing asks to install extras.
VESKARO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${VESKARO_WINEPREFIX:-$VESKARO_ROOT/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

# Makes the prefix once; a lock keeps parallel callers from racing wineboot.
# The mark is written when the prefix is complete, so later calls need only
# look for it.
veskaro_ensure_prefix() {
    [ -f "$WINEPREFIX/.veskaro-ready" ] && return 0
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            echo "set-up: making the Wine prefix in ${WINEPREFIX#"$VESKARO_ROOT/"} (a few seconds)" >&2
            wineboot -i >/dev/null 2>&1 </dev/null
            wineserver -w
        fi
        touch "$WINEPREFIX/.veskaro-ready"
    ) 9>"$WINEPREFIX.lock"
}

# True while a server runs for the prefix: the server makes its socket in
# a folder named after the prefix's device and inode, and removes it when
# it ends.
veskaro_server_running() {
    local device inode key
    read -r device inode < <(stat -c '%d %i' "$WINEPREFIX" 2>/dev/null) || return 1
    key="server-$(printf '%x-%x' "$device" "$inode")"
    compgen -G "/tmp/wine-*/$key/socket" >/dev/null || compgen -G "/tmp/.wine-$(id -u)/$key/socket" >/dev/null
}

# A persistent server, with Wine's background services started now and
# holding no one's output: a service started by a test would keep that
# test's output pipe open, and the runner would wait on it. A server that
# already runs was started this way and is kept as it is.
veskaro_start_server() {
    veskaro_server_running && return 0
    wineserver -p "$@" 2>/dev/null || true
    wineboot >/dev/null 2>&1 </dev/null || true
}

# The Windows version names this Wine takes for a program's Version
# setting, one a line, as its ntdll spells them: any other name would give
# the default Windows without a word.
veskaro_windows_names() {
    local ntdll
    ntdll="$(dirname "$(command -v wine)")/../lib/i386-linux-gnu/wine/i386-windows/ntdll.dll"
    [ -f "$ntdll" ] || ntdll="$(find /usr/lib /usr/local/lib /opt -path '*i386-windows/ntdll.dll' -print -quit 2>/dev/null)"
    [ -n "$ntdll" ] && [ -f "$ntdll" ] || return 1
    i686-w64-mingw32-strings -el "$ntdll" | grep -xE '(win|nt)[0-9a-z]+|vista' | awk '!seen[$0]++'
}

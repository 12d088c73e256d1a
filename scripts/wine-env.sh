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

# Wine takes a program's Windows from the AppDefaults key of its file name,
# which every program of that name in the prefix shares. A run for another
# Windows therefore starts the host as MERIDAN-NAME.EXE from a folder of
# its own, build/windows/NAME, beside links to everything the host has
# beside it in build/bin; the setting is registered once for that name
# alone, so no run of MERIDAN.EXE ever sees it, and a run killed at any
# moment leaves nothing to undo. Prints the program's path.
veskaro_program_for_windows() {
    local windows="$1" bin="$VESKARO_ROOT/build/bin"
    local folder="$VESKARO_ROOT/build/windows/$windows"
    local name
    name="MERIDAN-$(tr '[:lower:]' '[:upper:]' <<<"$windows").EXE"
    mkdir -p "$folder"
    local source target
    for source in "$bin"/*; do
        [ -f "$source" ] || continue
        target="$folder/$(basename "$source")"
        [ "$source" != "$bin/MERIDAN.EXE" ] || target="$folder/$name"
        # A link made aside and renamed over the old one: a run started
        # meanwhile finds either whole file, never none.
        if [ ! "$source" -ef "$target" ]; then
            ln -f "$source" "$target.$$" 2>/dev/null || cp -f "$source" "$target.$$"
            mv -f "$target.$$" "$target"
        fi
    done
    if [ "$(veskaro_stored_windows "$name")" != "$windows" ]; then
        "$VESKARO_ROOT/scripts/wine-run" reg add "HKCU\\Software\\Wine\\AppDefaults\\$name" \
            /v Version /d "$windows" /f >/dev/null 2>&1 </dev/null || {
            echo "meridan: cannot register Windows $windows for $name in the prefix" >&2
            return 1
        }
    fi
    echo "$folder/$name"
}

# The Windows that the prefix's registry file gives the program NAME.EXE,
# empty when none. The file is only read (a Wine start would cost every
# run); the server writes it a while after a change, so a setting just made
# may not show yet, and is then made again, to the same value.
veskaro_stored_windows() {
    # The file doubles each backslash of a key's name.
    key="[software\\\\wine\\\\appdefaults\\\\$(tr '[:upper:]' '[:lower:]' <<<"$1")]" awk '
        /^\[/ { inside = (index(tolower($0), ENVIRON["key"]) == 1) }
        inside && /^"Version"="/ { sub(/^"Version"="/, ""); sub(/"$/, ""); print; exit }
' "$WINEPREFIX/user.reg" 2>/dev/null
}

#!/usr/bin/env bash
# The wrapper at the checkout's root, as a user runs it.
#   check_wrapper.sh SOURCE_ROOT
set -uo pipefail
root="$1"
status=0
fail() { echo "FAIL: $*"; status=1; }

# A Windows name that Wine does not know would give the default Windows
# without a word: it is refused, with the names Wine knows.
for name in win11 nonsense; do
    out="$("$root/meridan" --windows "$name" expand x 2>&1)"
    rc=$?
    [ "$rc" = 2 ] || fail "--windows $name exited $rc"
    grep -q "knows no Windows named '$name'" <<<"$out" || fail "--windows $name said: $out"
    for known in win98 winme nt40 winxp win2003 win10; do
        grep -qw "$known" <<<"$out" || fail "--windows $name does not list $known: $out"
    done
done

# The platform a run of the host reports: 1 for the 9x family, 2 for NT.
platform_of() {
    "$@" sysinfo 2>/dev/null | awk '$1 == "platform" && $2 == "id" {print $3; exit}'
}
[ "$(platform_of "$root/meridan")" = 2 ] || fail "a plain run before any --windows run is not NT"

# A --windows run changes nothing another run sees: a plain run while one
# is under way (its host held on a full pipe, its first bytes read to know
# it started) is NT, and so is one after that run was killed outright,
# the wrapper with its host, so that nothing of it could undo anything.
scratch="$(mktemp -d)"
mkfifo "$scratch/pipe"
setsid "$root/meridan" --windows win98 hexdump "$root/build/bin/VESKARO.DLL" >"$scratch/pipe" 2>"$scratch/err" &
held=$!
exec 3<"$scratch/pipe"
head -c 16 <&3 >/dev/null
[ "$(platform_of "$root/meridan")" = 2 ] || fail "a plain run beside a --windows win98 run is not NT"
kill -9 -- "-$held" 2>/dev/null
wait "$held" 2>/dev/null
exec 3<&-
[ "$(platform_of "$root/meridan")" = 2 ] || fail "a plain run after a killed --windows win98 run is not NT"
[ "$(platform_of "$root/meridan" --windows win98)" = 1 ] || fail "--windows win98 after a killed one is not 9x"
rm -rf "$scratch"

# Only what the build reads makes the next run build: a capture or a note
# saved in the checkout does not; a change in a source folder does.
if "$root/scripts/build.sh" --check; then
    note="$root/before-$$.arc"
    touch "$note"
    "$root/scripts/build.sh" --check || fail "a file saved at the checkout's root asks for a build"
    rm -f "$note"
    folder="$root/host"
    folder_time="$(stat -c %Y "$folder")"
    touch "$folder/new-$$.cpp"
    "$root/scripts/build.sh" --check && fail "a new file in host/ asks for no build"
    rm -f "$folder/new-$$.cpp"
    touch -d "@$folder_time" "$folder"
    "$root/scripts/build.sh" --check || fail "host/ back as it was still asks for a build"
else
    echo "build check skipped: a source changed since the last build"
fi
exit $status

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

#!/usr/bin/env bash
# A small disk for the full-disk cases: one 64 KiB tmpfs per test program
# under ROOT, which the program sees through Z:.
#   small_disk.sh mount ROOT NAME...    small_disk.sh unmount ROOT NAME...
# Where mounting is impossible (not root, or no right to mount), ROOT/NAME.skip
# says why and the cases skip; VESKARO_REQUIRE_SMALL_DISK=1 makes that a
# failure instead, as CI wants.
set -uo pipefail
action="$1"
root="$2"
shift 2
mkdir -p "$root"
status=0
for name in "$@"; do
    dir="$root/$name"
    mountpoint -q "$dir" 2>/dev/null && { umount "$dir" || umount -l "$dir"; }
    rm -f "$root/$name.skip"
    [ "$action" = "unmount" ] && { rmdir "$dir" 2>/dev/null; continue; }
    mkdir -p "$dir"
    if [ "$(id -u)" != 0 ]; then
        reason="mounting a tmpfs needs root"
    elif ! error="$(mount -t tmpfs -o size=64k,mode=0777 tmpfs "$dir" 2>&1)"; then
        reason="mount -t tmpfs failed: $error"
    else
        continue
    fi
    if [ "${VESKARO_REQUIRE_SMALL_DISK:-0}" = 1 ]; then
        echo "small disk $dir: $reason" >&2
        status=1
    fi
    echo "$reason" > "$root/$name.skip"
done
exit $status

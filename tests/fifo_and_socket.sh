#!/usr/bin/env bash
# Files no Windows program can make, for the host's refused outputs: a FIFO
# and a socket in DIR, which the tests see through Z:.
#   fifo_and_socket.sh make DIR    fifo_and_socket.sh remove DIR
set -euo pipefail
dir="$2"
rm -rf "$dir"
[ "$1" = "remove" ] && exit 0
mkdir -p "$dir"
mkfifo "$dir/fifo"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$dir/socket"

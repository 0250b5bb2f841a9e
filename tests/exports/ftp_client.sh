#!/bin/sh
# Runs the ftp client against a pyftpdlib server on a free loopback port, stopped by its PID after.
set -u
client=$1
source_dir=$2
work=$(mktemp -d)
mkdir "$work/root" "$work/local"
/usr/bin/python3 "$source_dir/tests/io/ftp_server.py" "$work/root" > "$work/port" &
server=$!
port=
for _ in $(seq 100); do
  port=$(head -n 1 "$work/port" 2>/dev/null)
  [ -n "$port" ] && break
  sleep 0.1
done
status=1
if [ -n "$port" ]; then
  "$client" "$port" "$work/root" "$work/local"
  status=$?
else
  echo "the FTP server did not start"
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$work"
exit $status

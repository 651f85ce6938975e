#!/usr/bin/env bash
# Runs a command against a private print server: a cupsd of its own with its
# own folders, listening only on a unix socket in a temporary folder, with the
# test queues of queues.sh. CUPS_SERVER points the command's libcups at it; the
# daemon is stopped by its pid when the command ends.
#
#   tests/cups/with-cupsd.sh ctest --test-dir build -L cups
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "with-cupsd: the private print server runs as root with User lp; run as root" >&2
  exit 1
fi

root=$(mktemp -d /tmp/vemra-cupsd.XXXXXX)
chmod 755 "$root"
mkdir -p "$root"/{spool/tmp,cache,state,log,ppd,serverbin/backend}
chown -R lp:lp "$root/spool" "$root/cache"
chmod 0710 "$root/spool"

# Server programs: the system's filters and helpers plus our own filter (from
# $VEMRA_FILTER when set), but backends of our own so that no job ever leaves
# this machine: every device URI writes into a folder.
for dir in /usr/lib/cups/*; do
  name=$(basename "$dir")
  case "$name" in
    backend) ;;
    filter)
      mkdir -p "$root/serverbin/filter"
      for f in "$dir"/*; do ln -s "$f" "$root/serverbin/filter/"; done
      # A copy, not a link: the filter runs as lp, which may not reach into
      # the build folder (a checkout under /root, say).
      [ -z "${VEMRA_FILTER:-}" ] || install -m 755 "$VEMRA_FILTER" "$root/serverbin/filter/VemraFilter" ;;
    *) ln -s "$dir" "$root/serverbin/$name" ;;
  esac
done
# The cache folder that the library and our filter share.
mkdir -p "$root/vemra-cache"; chmod 777 "$root/vemra-cache"
mkdir -p "$root/output"; chmod 777 "$root/output"
for scheme in usb socket lpd; do
  cat > "$root/serverbin/backend/$scheme" <<EOB
#!/bin/sh
# Test backend: keeps what a job sends, named after the queue and job id.
[ \$# -eq 0 ] && { echo 'direct $scheme "Unknown" "Test $scheme"'; exit 0; }
if [ \$# -ge 6 ]; then cat "\$6"; else cat; fi > "$root/output/\${PRINTER:-queue}-\$1.prn"
EOB
  chmod 755 "$root/serverbin/backend/$scheme"
done

# A document type of the tests' own that holds the filters mid-page: a first
# line "VEMRA-HELD <bytes>" and a raster. Its filter passes that many bytes of
# the raster on, says so with a file <job-id>.held in the folder "held" and
# waits there until the test makes <job-id>.go (at most 30 s) before it passes
# the rest on.
mkdir -p "$root/held"; chmod 777 "$root/held"
echo 'application/vnd.vemra-held-raster string(0,"VEMRA-HELD ")' > "$root/vemra-held.types"
echo 'application/vnd.vemra-held-raster application/vnd.cups-raster 0 vemra-held-raster' > "$root/vemra-held.convs"
cat > "$root/serverbin/filter/vemra-held-raster" <<EOB
#!/bin/sh
exec < "\${6:-/dev/stdin}"
read -r magic hold
head -c "\$hold"
touch "$root/held/\$1.held"
i=0
while [ ! -e "$root/held/\$1.go" ] && [ \$i -lt 300 ]; do sleep 0.1; i=\$((i + 1)); done
exec cat
EOB
chmod 755 "$root/serverbin/filter/vemra-held-raster"

# The driver tables, copied where the filter (running as lp) can read them.
server_driver_dir=/nonexistent
if [ -n "${VEMRA_DRIVER_DIR:-}" ]; then
  cp -r "$VEMRA_DRIVER_DIR" "$root/driver"
  chmod -R a+rX "$root/driver"
  server_driver_dir="$root/driver/"
fi

cat > "$root/cups-files.conf" <<EOF2
ServerRoot $root
ServerBin $root/serverbin
DataDir /usr/share/cups
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
FileDevice Yes
User lp
Group lp
Sandboxing Relaxed
SetEnv VEMRA_CACHE_DIR $root/vemra-cache/
SetEnv VEMRA_DRIVER_DIR ${server_driver_dir}
# The filter waits 0.5 s, not 5, for an API-mode job's spool file to be there,
# so that a test of a client slower than that wait is short.
SetEnv VEMRA_SPOOL_WAIT_MS 500
EOF2

cat > "$root/cupsd.conf" <<EOF2
Listen $root/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
LogLevel warn
MaxJobs 500
ErrorPolicy abort-job
PreserveJobFiles No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF2

/usr/sbin/cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" &
cupsd_pid=$!
stop() {
  kill "$cupsd_pid" 2>/dev/null || true
  wait "$cupsd_pid" 2>/dev/null || true
  if [ "${VEMRA_KEEP_CUPSD:-0}" = 1 ]; then echo "with-cupsd: kept $root" >&2; else rm -rf "$root"; fi
}
trap stop EXIT

export CUPS_SERVER="$root/cups.sock"
export VEMRA_CUPSD_ROOT="$root"
export VEMRA_CUPSD_OUTPUT="$root/output"
export VEMRA_CACHE_DIR="$root/vemra-cache/"
export VEMRA_CUPSD_HELD="$root/held"
for _ in $(seq 100); do
  [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && break
  kill -0 "$cupsd_pid" 2>/dev/null || { echo "with-cupsd: cupsd did not start" >&2; cat "$root/log/error_log" >&2 || true; exit 1; }
  sleep 0.1
done

# shellcheck source=queues.sh
. "$here/queues.sh"

"$@"

#!/usr/bin/env bash
# Installs the build into a staging folder and checks that every deliverable
# lands where the system looks for it: the library and its headers, the filter
# in the print system's filter folder, the PPD, the driver tables, and a cache
# folder open to everyone.
set -euo pipefail
libdir=$2
includedir=$3
datadir=$4
serverbin=$5
driver=$6
cache=$7
source "$(dirname "$0")/../install_stage.sh" "$1"
expect "$libdir/libVemraApi.so.1"
expect "$includedir/vemra/print_job.h"
expect "$includedir/vemra/job_options.h"
expect "$includedir/qzbidi.h"
expect "$includedir/vemra/qzbidi_records.h"
expect "$serverbin/filter/VemraFilter"
expect "$datadir/ppd/zorvane/Vemra.ppd"
expect "${driver}Vemra.plist"
expect "${driver}Vemra.qoa"
expect "$cache"
if [ -d "$stage$cache" ] && [ "$(stat -c %a "$stage$cache")" != 777 ]; then
  echo "cache folder mode is $(stat -c %a "$stage$cache"), not 777"; status=1
fi
finish "installed layout is complete"

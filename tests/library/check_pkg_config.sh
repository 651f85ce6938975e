#!/usr/bin/env bash
# A C client built against the staging install the way a program of its own
# would be: compiler flags and libraries from `pkg-config --cflags --libs
# vemra` alone, the pkg-config file found beside the installed library. The
# client then runs against the installed library.
#   check_pkg_config.sh <build> <libdir> <C compiler> <extra compiler flags>
set -euo pipefail
libdir=$2
cc=$3
extra=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../install_stage.sh" "$1"
expect "$libdir/pkgconfig/vemra.pc"
expect "$libdir/libVemraApi.so"
finish "the pkg-config file is installed"
# Paths in the file are the installed ones; the sysroot puts them in the stage.
export PKG_CONFIG_SYSROOT_DIR=$stage
export PKG_CONFIG_LIBDIR=$stage$libdir/pkgconfig
flags=$(pkg-config --cflags --libs vemra)
# shellcheck disable=SC2086  # the flags are words
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror $extra -o "$stage/client" \
  "$here/pkg_config_client.c" "$here/stream_writer_client.c" $flags
LD_LIBRARY_PATH=$stage$libdir "$stage/client"

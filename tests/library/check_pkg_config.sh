#!/usr/bin/env bash
# A C client built against an install the way a program of its own would be:
# compiler flags and libraries from `pkg-config --cflags --libs vemra` alone,
# the pkg-config file found beside the installed library. The install is made
# with another prefix than the configured one, and staged (DESTDIR): the
# pkg-config file must name the folders where it lies, not the configured
# ones. The client then runs against the installed library.
#   check_pkg_config.sh <build> <libdir, relative to the prefix> <C compiler> <extra compiler flags>
set -euo pipefail
libdir=$2
cc=$3
extra=$4
here=$(cd "$(dirname "$0")" && pwd)
prefix=/opt/vemra-elsewhere
source "$here/../install_stage.sh" "$1" "$prefix"
installed=$stage$prefix
expect "$prefix/$libdir/pkgconfig/vemra.pc"
expect "$prefix/$libdir/libVemraApi.so"
finish "the pkg-config file is installed"
export PKG_CONFIG_LIBDIR=$installed/$libdir/pkgconfig
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
flags=$(pkg-config --cflags --libs vemra)
# shellcheck disable=SC2086  # the flags are words
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror $extra -o "$stage/client" \
  "$here/pkg_config_client.c" "$here/stream_writer_client.c" $flags
LD_LIBRARY_PATH=$installed/$libdir "$stage/client"

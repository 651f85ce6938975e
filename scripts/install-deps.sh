#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config git
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the code calls
  libcups2-dev libcupsimage2-dev zlib1g-dev libpng-dev nlohmann-json3-dev
  libsnmp-dev libusb-1.0-0-dev libplist-dev qt6-base-dev
  # the image libraries QZPrintFile reads JPEG, TIFF and WebP with, and the
  # image loader it reads GIF, BMP, PNM, TGA and ICO with
  libjpeg-dev libtiff-dev libwebp-dev libgdk-pixbuf-2.0-dev
  # the desktop programs' windows off screen, their SVG icons, their session
  # bus, fonts, and the check of their desktop entries
  qt6-qpa-plugins libqt6svg6 dbus-daemon fonts-dejavu-core desktop-file-utils
  # the driver-data generator and the colour benchmark
  liblcms2-dev
  # real peers the tests start: print server, SNMP agent, X server, and a USB
  # printer emulated under libusb and udev (udevadm applies the udev rule)
  cups-daemon cups-client cups-filters snmpd snmp xvfb xauth umockdev udev
  # binutils for the export check; GNU time for a program's peak memory
  binutils time
  # locale sources: the report tests compile a German locale with localedef
  locales
  # the time zone database the clock tests read (2024a or later, with Almaty
  # at +05)
  tzdata
  # the second compiler, its fuzzing and sanitizer runtimes (libFuzzer) and LLVM's linker
  clang libclang-rt-dev lld
  # the distribution's inkjet raster driver the filter benchmark compares with
  printer-driver-gutenprint
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Keep the print server and SNMP agent from starting as system services:
# the tests start private instances of their own.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

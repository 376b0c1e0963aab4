#!/usr/bin/env bash
# Installs the Debian packages a group needs, only when some are missing.
# Usage: scripts/install-deps.sh build|package|test|bench|kernel
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config libicu-dev libgtest-dev libgtk-3-dev libxtst-dev libxfixes-dev libacl1-dev libattr1-dev liburing-dev fonts-dejavu-core fonts-liberation2)
test_packages=(libgtest-dev xvfb xauth x11-utils xdotool openbox imagemagick python3 xfsprogs btrfs-progs
               g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 fonts-wine googletest
               at-spi2-core python3-pyatspi dbus-daemon)
bench_packages=(libbenchmark-dev hyperfine ripgrep sd rpl perl time linux-perf libfuse3-dev fuse3 strace)
# The Debian package, the Windows setup program and zip (which needs the
# Windows build), and the checks the tests make of them.
# Debian 12's kernel booted under qemu with the ring's tests and a FUSE
# share (scripts/test-on-kernel.sh; the kernel package itself is downloaded
# and unpacked there, never installed).
kernel_packages=(qemu-system-x86 busybox-static e2fsprogs libfuse3-dev fuse3)
package_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest dpkg-dev
                  nsis zip lintian appstream desktop-file-utils)

case "${1:-build}" in
  build)   wanted=("${build_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  test)    wanted=("${build_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
  bench)   wanted=("${build_packages[@]}" "${test_packages[@]}" "${package_packages[@]}" "${bench_packages[@]}") ;;
  kernel)  wanted=("${build_packages[@]}" "${kernel_packages[@]}") ;;
  *) echo "usage: $0 build|package|test|bench|kernel" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -q
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"

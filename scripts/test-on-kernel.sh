#!/usr/bin/env bash
# Boots Debian 12's kernel (the package linux-image-amd64 names, unpacked,
# never installed) under qemu with the ring's tests, bench/latency_fs and
# run_batch in an initial RAM disk, and reports what the guest ran
# (scripts/test-on-kernel-guest.sh): the ring tests forced on and off, the
# ring's requests in memory and on a user-space file system behind a delay,
# and a run over that file system with the ring on against one with it off.
# Needs Debian's mirror for the kernel package (kept in BUILD_DIR/kernel);
# runs the guest in software emulation (KVM on request, below).
# Usage: scripts/test-on-kernel.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh kernel

dir=${1:-build}
ring_tests="platform_read_ahead_via_run platform_folders_via_walk platform_descriptor_limit_via_run batch_walk batch_run batch_run_posix"
programs="$ring_tests platform_ring_requests"
delay_us=200
[ -f "$dir/CMakeCache.txt" ] || scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
# shellcheck disable=SC2086
cmake --build "$dir" --target $programs run_batch latency_fs >/dev/null

kernel_dir=$dir/kernel
mkdir -p "$kernel_dir"
image_package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)/\1/p' | head -n 1)
if [ -z "$image_package" ]; then
  apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null
  image_package=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)/\1/p' | head -n 1)
fi
if [ -n "$image_package" ] && [ -z "$(find "$kernel_dir" -name "${image_package}_*.deb")" ]; then
  # apt-get download writes into the current folder as the _apt user when
  # it can; a folder of root's own makes it fall back to root, with a note.
  (cd "$kernel_dir" && apt-get download "$image_package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
fi
deb=$(find "$kernel_dir" -name "${image_package}_*.deb" | head -n 1)
if [ -z "$image_package" ] || [ -z "$deb" ]; then
  echo "Debian's kernel package (${image_package:-named by linux-image-amd64}) could not be downloaded." >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/test-on-kernel.XXXXXX")
qemu_pid=""
clean_up() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 130' INT TERM

dpkg-deb -x "$deb" "$work/package"
version=$(basename "$(ls -d "$work"/package/lib/modules/*)")
root=$work/root
mkdir -p "$root"/{bin,check,modules,proc,sys,dev,tmp,etc,root}
cp "$work/package/boot/vmlinuz-$version" "$work/vmlinuz"
# The modules the guest loads, each after those it depends on, numbered in
# that order (busybox's insmod knows no dependencies): the virtual disk, ext4
# on it (and the checksum it asks the crypto layer for), overlay and FUSE.
modules=$work/package/lib/modules/$version/kernel
loaded=" "
add_module() {
  local name=$1 path dependency
  [[ $loaded == *" $name "* ]] && return 0
  path=$(find "$modules" -name "$name.ko" | head -n 1)
  [ -n "$path" ] || { echo "no module $name in $image_package" >&2; return 1; }
  for dependency in $(grep -a -o 'depends=[a-z0-9_,-]*' "$path" | head -n 1 | cut -d= -f2 | tr , ' '); do
    add_module "$dependency"
  done
  loaded+="$name "
  cp "$path" "$root/modules/$(printf '%02d' "$(ls "$root/modules" | wc -l)")-$name.ko"
}
for module in virtio_pci virtio_blk crc32c_generic ext4 overlay fuse; do
  add_module "$module"
done

cp /bin/busybox "$root/bin/busybox"
for applet in $("$root/bin/busybox" --list); do
  [ "$applet" = busybox ] || ln -sf busybox "$root/bin/$applet"
done
# The programs with the shared libraries they load, at the same paths.
copy_with_libraries() {
  cp "$1" "$root/check/"
  ldd "$1" | grep -o '/[^ ]*' | while read -r library; do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
}
for program in $programs; do
  copy_with_libraries "$(find "$dir/tests" -type f -name "$program" -perm -u+x | head -n 1)"
done
copy_with_libraries "$dir/bench/run_batch"
copy_with_libraries "$dir/bench/latency_fs"
cp "$(command -v fusermount3)" "$root/bin/"
printf 'root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/bin/false\n' >"$root/etc/passwd"
printf 'root:x:0:\nnogroup:x:65534:\n' >"$root/etc/group"
cp scripts/test-on-kernel-guest.sh "$root/init"
printf 'RING_TESTS="%s"\nDELAY_US=%s\n' "$ring_tests" "$delay_us" >"$root/check/settings"

# A small tree to run over: 600 short files in nested folders, every
# seventh with the text searched for, and one of 3 MB with it at the end.
tree=$root/check/tree
for folder in $(seq 0 19); do
  mkdir -p "$tree/f$folder/inner"
  for file in $(seq 0 29); do
    path=$tree/f$folder/note_$file.txt
    if [ $((file % 3)) -eq 0 ]; then path=$tree/f$folder/inner/note_$file.txt; fi
    printf 'line %s of a note kept for the ring check\n' $(seq 1 40) >"$path"
    if [ $(((folder * 30 + file) % 7)) -eq 0 ]; then
      printf 'here the kernel_needle sits\n' >>"$path"
    fi
  done
done
{ head -c 3000000 /dev/zero | tr '\0' 'x'; printf '\nkernel_needle\n'; } >"$tree/large.txt"
printf 'kernel_needle' >"$root/check/search"
printf 'found_on_kernel' >"$root/check/replace"

(cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initrd.gz"
# The tests' folders are on ext4, as on a developer's disk: in memory the
# plain read-ahead gives no hints, which one of its tests counts on.
truncate -s 2G "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img"

# Software emulation by default: under a host that is itself a virtual
# machine, KVM may hang the guest before its first message (as it does on
# the machine this was written on); KERNEL_CHECK_KVM=1 asks for KVM.
machine=(-accel tcg -smp 2)
if [ "${KERNEL_CHECK_KVM:-0}" = 1 ] && [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
  machine=(-accel kvm -cpu host -smp 4)
fi
echo "Booting $image_package ($version) under qemu (${machine[*]}) with: $programs, run_batch, latency_fs"
started=$(date +%s)
timeout 1800 qemu-system-x86_64 "${machine[@]}" -m 3072 -nographic -no-reboot \
  -kernel "$work/vmlinuz" -initrd "$work/initrd.gz" \
  -drive "file=$work/disk.img,if=virtio,format=raw" \
  -append "console=ttyS0 rdinit=/init panic=-1 quiet" \
  </dev/null >"$work/console.log" 2>&1 &
qemu_pid=$!
wait "$qemu_pid" || true
qemu_pid=""
mkdir -p "$dir/kernel-check"
cp "$work/console.log" "$dir/kernel-check/console.log"

# The guest's first line may follow the firmware's screen codes on its line.
sed -n 's/\r$//; s/^.*kernel-check: //p' "$work/console.log"
echo "(guest ran $(( $(date +%s) - started )) s; its console is in $dir/kernel-check/console.log)"
summary=$(sed -n 's/\r$//; s/^kernel-check: \([0-9]* passed, [0-9]* failed, [0-9]* skipped\)$/\1/p' "$work/console.log")
if [ -z "$summary" ]; then
  echo "The guest did not finish: see its console." >&2
  exit 1
fi
case $summary in
  *" 0 failed"*) exit 0 ;;
  *) exit 1 ;;
esac

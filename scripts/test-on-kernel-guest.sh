#!/bin/sh
# The first process of the guest scripts/test-on-kernel.sh boots (busybox sh):
# runs the ring's tests with the ring forced on and off, the ring's requests
# in memory and on a user-space file system with a delay, and a run over that
# file system with the ring on against the same run with it off. Every line
# for the host starts "kernel-check: "; the guest powers off at the end.
export PATH=/bin:/check
export HOME=/root
# RING_TESTS (the test programs) and DELAY_US (the share's delay), from the host.
. /check/settings
tell() { echo "kernel-check: $*"; }

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/shm /tmp /disk /mnt/share
mount -t tmpfs shm /dev/shm
mount -t tmpfs tmp /tmp
for module in /modules/*.ko; do
  insmod "$module" 2>/dev/null || tell "note: $(basename "$module") not loaded"
done
# The host's empty ext4 image; the tests' folders go there.
for _ in 1 2 3 4 5 6 7 8 9 10; do [ -b /dev/vda ] && break; sleep 0.2; done
mount -t ext4 /dev/vda /disk || tell "note: no ext4 disk; the tests' folders are in memory"
mkdir -p /disk/tmp

tell "kernel $(uname -r): $(cat /proc/version)"
tell "io_uring_disabled: $(cat /proc/sys/kernel/io_uring_disabled 2>/dev/null || echo 'no such setting')"

passed=0 failed=0 skipped=0

# Runs one test program and says how its cases went, the skipped ones with
# their reasons; a failing program's whole output follows its line.
# Usage: run_tests LABEL PROGRAM [VARIABLE=VALUE...]
run_tests() {
  label=$1 program=$2
  shift 2
  log=/tmp/$label.log
  env "$@" "/check/$program" >"$log" 2>&1
  status=$?
  ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log")
  skips=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log")
  fails=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log")
  ok=${ok:-0} skips=${skips:-0} fails=${fails:-0}
  [ "$status" -ne 0 ] && [ "$fails" -eq 0 ] && fails=1
  passed=$((passed + ok)) skipped=$((skipped + skips)) failed=$((failed + fails))
  tell "$label: $ok passed, $fails failed, $skips skipped (exit $status)"
  awk '/: Skipped$/ { getline reason; next_reason = reason }
       /^\[  SKIPPED \] [^ ]+ \(/ { print "kernel-check:   skipped " $4 ": " next_reason }' "$log"
  grep '^ring check: ' "$log" | sed 's/^ring check: /kernel-check:   /'
  if [ "$fails" -ne 0 ]; then
    sed 's/^/kernel-check: | /' "$log"
  fi
}

for program in $RING_TESTS; do
  for way in on off share; do
    folder=/disk/tmp
    [ "$program" = platform_descriptor_limit_via_run ] && folder=/dev/shm  # as CMake runs it
    run_tests "${program}_ring_$way" "$program" TESSALINE_TEST_RING=$way TMPDIR=$folder
  done
done
run_tests platform_ring_requests_on_ext4 platform_ring_requests TMPDIR=/disk/tmp
run_tests platform_ring_requests_in_memory platform_ring_requests TMPDIR=/tmp

# Mounts /check/tree's copy in BACKING at /mnt/share behind a delay; the
# copies are on ext4, as a server's files would be on a disk.
share() {
  rm -rf "$1"
  cp -a /check/tree "$1"
  latency_fs "$DELAY_US" "$1" /mnt/share || return 1
}
unshare() { umount /mnt/share 2>/dev/null || umount -l /mnt/share; }

if [ ! -c /dev/fuse ]; then
  tell "share checks skipped: no /dev/fuse (the fuse module did not load)"
  skipped=$((skipped + 2))
else
  share /disk/requests-backing && {
    run_tests platform_ring_requests_on_share platform_ring_requests TMPDIR=/mnt/share
    unshare
  }
  # The kernel's trace of the ring's completions shows that the run used it
  # and what its requests returned (-11: EAGAIN, a READ refused for O_NONBLOCK).
  tracing=/sys/kernel/tracing
  mount -t tracefs tracefs "$tracing" 2>/dev/null
  same=yes
  for way in on off; do
    if [ -w "$tracing/events/io_uring/io_uring_complete/enable" ]; then
      echo > "$tracing/trace"
      echo 1 > "$tracing/events/io_uring/io_uring_complete/enable"
    fi
    if ! share "/disk/run-$way"; then
      same="no: the share did not mount"
      break
    fi
    start=$(cut -d' ' -f1 /proc/uptime)
    run_batch --path /mnt/share --mask '*.txt' --search-file /check/search \
      --replace-file /check/replace --case --ring "$way" >"/tmp/run-$way.out" 2>&1
    took=$(awk -v start="$start" '{ printf "%.2f", $1 - start }' /proc/uptime)
    unshare
    completions="no trace"
    if [ -r "$tracing/trace" ]; then
      echo 0 > "$tracing/events/io_uring/io_uring_complete/enable"
      completions="$(grep -c 'result' "$tracing/trace") ring completions, $(grep -c 'result -11' "$tracing/trace") EAGAIN, $(grep 'result -' "$tracing/trace" | grep -vc 'result -11') other errors"
    fi
    (cd "/disk/run-$way" && find . -type f | sort | xargs md5sum) >"/tmp/run-$way.sums"
    tell "run_batch --ring $way over the share (${DELAY_US} us a request): $took s ($completions): $(tr '\n' ' ' <"/tmp/run-$way.out")"
  done
  (cd /check/tree && find . -type f | sort | xargs md5sum) >/tmp/pristine.sums
  if [ "$same" = yes ] && ! cmp -s /tmp/run-on.out /tmp/run-off.out; then
    same="no: the reports differ"
  elif [ "$same" = yes ] && ! cmp -s /tmp/run-on.sums /tmp/run-off.sums; then
    same="no: the files' bytes differ"
  elif [ "$same" = yes ] && cmp -s /tmp/run-on.sums /tmp/pristine.sums; then
    same="no: nothing was changed"
  fi
  tell "ring on and off over the share give the same report and bytes: $same"
  if [ "$same" = yes ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
fi

tell "$passed passed, $failed failed, $skipped skipped"
tell "end"
umount /disk 2>/dev/null
sync
poweroff -f

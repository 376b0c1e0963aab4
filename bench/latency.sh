# Sourced by bench/compare.sh (it uses its functions and folders): the
# latency rows. A cut of S1 (its first 2,400 files as make_workload writes
# them, note_0 to note_2399, with their folders; 725 files at 1 ms) is
# served through bench/latency_fs, which answers every request after a
# fixed delay, as a network share would. Every run gets a fresh copy and a
# fresh mount, so the kernel's caches of the share start empty each time, as
# in a first run over a share; the copy's own files stay in the page cache,
# as on a server that has them in memory. Mounting needs root and
# /dev/fuse; without them the rows are left out with a note.

latency_rows() (
  local latency_fs=$repo/build-bench/bench/latency_fs
  cmake --build build-bench --target latency_fs >/dev/null 2>&1 || true
  if [ "$(id -u)" != 0 ] || [ ! -c /dev/fuse ] || [ ! -x "$latency_fs" ] || ! command -v fusermount3 >/dev/null; then
    printf 'Latency rows left out: they need root, /dev/fuse, fusermount3 and bench/latency_fs (libfuse 3).\n\n' >>"$report"
    return 0
  fi
  local mounts=()
  unmount_all() {
    local mount
    for mount in "${mounts[@]}"; do
      fusermount3 -u -q "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    done
  }
  trap unmount_all EXIT
  trap 'exit 130' INT TERM

  "$make_workload" s1 "$disk/latency-s1" "$needle"
  local delay_us files delay_ms scenario tree view tab=$'\t'
  for delay_us in 200 1000; do
    files=$((delay_us == 200 ? 2400 : 725))
    delay_ms=$(awk -v d="$delay_us" 'BEGIN { print d / 1000 }')
    scenario=latency$delay_ms
    tree=$disk/$scenario.pristine
    mkdir -p "$tree"
    (cd "$disk/latency-s1" && find . -type f -name 'note_*' |
      awk -F'note_' -v n="$files" '{ split($2, number, "."); if (number[1] + 0 < n) print }' |
      tar -cf - -T - | tar -xf - -C "$tree")
    view=$disk/$scenario.mount
    mkdir -p "$view"
    mounts+=("$view")
    printf '### %s: the first %s files of S1, %d of them changed, %s ms a request; rg -c uses its default threads on %d cores (latency_fs over %s)\n\n' \
      "$(echo "$scenario" | tr a-z A-Z)" "$(echo "$files" | sed -E 's/([0-9])([0-9]{3})$/\1,\2/')" "$(grep -rl --include='*.txt' "$needle" "$tree" | wc -l)" \
      "$delay_ms" "$(nproc)" "$(findmnt -n -o FSTYPE --target "$disk" | head -n 1)" >>"$report"
    # The commands take turns, as the cold rows do: the goals compare
    # run_batch with rg and grep, and a slow spell of the machine would
    # otherwise fall on whichever ran then.
    (
      work_view=$view
      interleaved=1
      before_copy="{ fusermount3 -u -q '$view' 2>/dev/null || true; }"
      after_copy="'$latency_fs' $delay_us '$disk/$scenario.work' '$view'"
      bench_commands "$scenario" "$disk" \
        "ours${tab}run_batch${tab}{RB} --path {W} --mask '*.txt' --search-file {P}/search --replace-file {P}/replace --case" \
        "extra${tab}run_batch --no-read-ahead${tab}{RB} --path {W} --mask '*.txt' --search-file {P}/search --replace-file {P}/replace --case --no-read-ahead" \
        "peer${tab}grep -rl | xargs sed -i${tab}grep -rlZ -F --include='*.txt' $needle {W} | xargs -0 -r sed -i 's/$needle/$replacement/g'" \
        "floor${tab}grep -rc${tab}grep -rc -F --include='*.txt' $needle {W} >{P}/grep.out" \
        "floor${tab}rg -c${tab}rg -c -F -g '*.txt' $needle {W} >{P}/rg.out" \
        "editing-floor${tab}syscall floor${tab}{SF} {W} .txt $needle $replacement"
    )
    fusermount3 -u -q "$view" 2>/dev/null || true
    rm -rf "$tree"
  done
  rm -rf "$disk/latency-s1"
)

latency_rows

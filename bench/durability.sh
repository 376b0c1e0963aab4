#!/usr/bin/env bash
# What making every changed file durable costs: run_batch as it is now
# against the build before it synced anything, side by side in the same
# hyperfine run, on loop images of ext4 and XFS (root only), on a quiet file
# system and with another program writing to the same one meanwhile, beside
# the peers with a `sync -f` added. Writes its tables into bench/README.md.
#
#   bash bench/durability.sh
#
# BENCH_RUNS (5) sets the runs per command, after one untimed run (a first
# run after a workload was made is often slow); BENCH_DISK (/var/tmp) is
# where the images go; BENCH_BEFORE (the commit before the synced batch) is
# the unsynced build, built from `git archive` in build-bench-before/.
# BENCH_NO_README=1 leaves bench/README.md alone (compare.sh's partial runs).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [ "$(id -u)" -ne 0 ]; then
  echo "bench/durability.sh: needs root for loop devices; left out" >&2
  exit 0
fi
scripts/install-deps.sh bench
command -v mkfs.xfs >/dev/null || scripts/install-deps.sh test

runs=${BENCH_RUNS:-5}
before_commit=${BENCH_BEFORE:-ddbf87f0ec69e222babc3ed972d744c286d55e30}

# Both builds Release, only what is timed.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target run_batch make_workload warm_memory
source bench/build_at_commit.sh
before=build-bench-before
build_at_commit "$before_commit" "$before" run_batch
synced=$repo/build-bench/bench/run_batch
unsynced=$repo/$before/build/bench/run_batch
make_workload=$repo/build-bench/bench/workload/make_workload
warm_memory=$repo/build-bench/bench/warm_memory
source bench/warm_memory.sh
source bench/times_summary.sh

work=$(mktemp -d "${BENCH_DISK:-/var/tmp}/tessaline-durability.XXXXXX")
results=$work/results
mkdir -p "$results"
devices=()
mounts=()
noise_pid=""
cleanup() {
  [ -n "$noise_pid" ] && kill "$noise_pid" 2>/dev/null && wait "$noise_pid" 2>/dev/null
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
  for d in "${devices[@]}"; do losetup -d "$d" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C

source bench/pattern_files.sh
write_pattern_files "$results"
report=$results/report.md
: >"$report"

# mount_image NAME MKFS: a fresh 4 GiB image on a loop device of its own.
mount_image() {
  local name=$1 make=$2 device
  truncate -s 4G "$work/$name.img"
  device=$(losetup -f --show "$work/$name.img")
  devices+=("$device")
  $make "$device" >/dev/null 2>&1
  mkdir -p "$work/$name"
  mount "$device" "$work/$name"
  mounts+=("$work/$name")
}

# Another program saving files on the same file system all the while: 8 MB
# written and fdatasync'd, again and again.
start_noise() {
  local folder=$1
  ( while :; do dd if=/dev/zero of="$folder/noise" bs=1M count=8 conv=fdatasync status=none; done ) &
  noise_pid=$!
}
stop_noise() {
  kill "$noise_pid" 2>/dev/null || true
  wait "$noise_pid" 2>/dev/null || true
  noise_pid=""
  rm -f "$1/noise"
}

# time_rows TABLE FOLDER PRISTINE ROWS...: each row "label<TAB>command", {W}
# the fresh copy, {S}/{U} the synced and unsynced run_batch, {P} the
# pattern files. The rows take turns, one run each a round, every other
# round in the reverse order, so that whatever else the machine does
# meanwhile falls on all of them alike (the goals compare rows of one
# table); the first round is not timed (a first run after a workload was
# made is often slow). PREPARE_MORE, when set, is run after each fresh
# copy; the memory the run will meet is warmed last.
time_rows() {
  local table=$1 folder=$2 pristine=$3
  shift 3
  local copy=$folder/work labels=() commands=() row label template command prepare i round order
  for row in "$@"; do
    IFS=$'\t' read -r label template <<<"$row"
    command=${template//\{W\}/$copy}
    command=${command//\{S\}/$synced}
    command=${command//\{U\}/$unsynced}
    command=${command//\{P\}/$results}
    labels+=("$label") commands+=("$command")
  done
  prepare="rm -rf '$copy' && cp -a '$pristine' '$copy' && sync -f '$copy'${PREPARE_MORE:+ && ${PREPARE_MORE//\{W\}/$copy}} && $(warm_step "$pristine")"
  order=$(seq 0 $((${#commands[@]} - 1)))
  for i in $order; do : >"$results/$table.$i.times"; done
  for ((round = 0; round <= runs; round++)); do
    echo "== $table (round $round of $runs)"
    for i in $( ((round % 2)) && echo "$order" || echo "$order" | tac); do
      hyperfine --style basic --runs 1 --prepare "$prepare" \
        --export-csv "$results/$table.csv" -n "${labels[i]}" "${commands[i]}"
      if ((round > 0)); then
        tail -n 1 "$results/$table.csv" | cut -d, -f2 >>"$results/$table.$i.times"
      fi
    done
  done
  for i in $order; do
    printf '%s\t%s\t%s\n' "$table" "${labels[i]}" "$(times_summary "$results/$table.$i.times" | tr ' ' '\t')" >>"$results/medians"
  done
  rm -rf "$copy"
}

median() { awk -F'\t' -v t="$1" -v l="$2" '$1 == t && $2 == l { print $3 }' "$results/medians"; }

rb="--mask '*.txt' --search-file {P}/search --replace-file {P}/replace --case"
tab=$'\t'
s1_rows=(
  "synced${tab}{S} --path {W} $rb"
  "unsynced (before)${tab}{U} --path {W} $rb"
  "grep -rl | xargs sed -i${tab}grep -rlZ -F --include='*.txt' $needle {W} | xargs -0 -r sed -i 's/$needle/$replacement/g'"
  "synced (nothing found)${tab}{S} --path {W} --mask '*.txt' --search-file {P}/absent --replace-file {P}/replace --case"
)

for system in ext4 xfs; do
  mount_image "$system" "mkfs.$system -q"
  mnt=$work/$system

  "$make_workload" s1 "$mnt/s1.pristine" "$needle"
  time_rows "s1-$system" "$mnt" "$mnt/s1.pristine" "${s1_rows[@]}"
  start_noise "$mnt"
  time_rows "s1busy-$system" "$mnt" "$mnt/s1.pristine" "${s1_rows[@]:0:2}"
  stop_noise "$mnt"

  cp -a "$mnt/s1.pristine" "$mnt/s1all.pristine"
  find "$mnt/s1all.pristine" -name '*.txt' -exec sh -c 'for f; do echo "$0" >>"$f"; done' "$needle" {} +
  rm -rf "$mnt/s1.pristine"
  time_rows "s1all-$system" "$mnt" "$mnt/s1all.pristine" "${s1_rows[@]:0:2}"
  rm -rf "$mnt/s1all.pristine"

  for big in s2 s3; do
    "$make_workload" "$big" "$mnt/$big.pristine" "$needle"
    file=$(cd "$mnt/$big.pristine" && ls)
    time_rows "$big-$system" "$mnt" "$mnt/$big.pristine" \
      "synced${tab}{S} --path {W} $rb" \
      "unsynced (before)${tab}{U} --path {W} $rb" \
      "unsynced (before); sync -f${tab}{U} --path {W} $rb; sync -f {W}" \
      "grep -rl | xargs sed -i; sync -f${tab}grep -rlZ -F --include='*.txt' $needle {W} | xargs -0 -r sed -i 's/$needle/$replacement/g'; sync -f {W}" \
      "sd; sync -f${tab}sd -s $needle $replacement {W}/$file; sync -f {W}"
    # sync -f alone, for the same bytes: the file rewritten unsynced first.
    PREPARE_MORE="$unsynced --path {W} $(echo "$rb" | sed "s|{P}|$results|g") >/dev/null" \
      time_rows "${big}sync-$system" "$mnt" "$mnt/$big.pristine" "sync -f alone${tab}sync -f {W}"
    rm -rf "$mnt/$big.pristine"
  done
done

# The tables and the goals.
{
  printf 'Load while it ran (uptime): %s.\n\n' "$(uptime | sed 's/.*load average/load average/')"
  echo "| workload | file system | command | median s | mean ± σ s |"
  echo "|---|---|---|---:|---:|"
  awk -F'\t' '{ split($1, t, "-"); gsub(/\|/, "\\|", $2)
    printf "| %s | %s | %s | %.3f | %.3f ± %.3f |\n", t[1], t[2], $2, $3, $4, $5 }' "$results/medians"
  echo
  echo "| goal | measured | target | |"
  echo "|---|---:|---:|---|"
} >>"$report"
goal() {  # goal TEXT VALUE LIMIT
  awk -v w="$1" -v v="$2" -v l="$3" 'BEGIN { if (v == "" || l == "") exit
    gsub(/\|/, "\\|", w)
    printf "| %s | %.3f | ≤ %.3f | %s |\n", w, v, l, (v <= l ? "met" : "**missed**") }' >>"$report"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b != "") printf "%.6f", a / b }'; }
for system in ext4 xfs; do
  goal "S1 synced / unsynced, $system" "$(ratio "$(median "s1-$system" synced)" "$(median "s1-$system" "unsynced (before)")")" 1.3
  goal "S1 synced / unsynced, $system, another program writing" \
    "$(ratio "$(median "s1busy-$system" synced)" "$(median "s1busy-$system" "unsynced (before)")")" 2
  for big in s2 s3; do
    goal "$(echo $big | tr a-z A-Z) synced / (unsynced + sync -f alone), $system" \
      "$(ratio "$(median "$big-$system" synced)" \
         "$(awk -v a="$(median "$big-$system" "unsynced (before)")" -v b="$(median "${big}sync-$system" "sync -f alone")" 'BEGIN { print a + b }')")" 1.1
  done
  all=$(median "s1all-$system" synced)
  none=$(median "s1-$system" "synced (nothing found)")
  goal "S1ALL µs per changed file, synced, $system" \
    "$(awk -v a="$all" -v n="$none" 'BEGIN { if (a != "" && n != "") printf "%.1f", (a - n) * 1e6 / 18000 }')" 498
done
goal "S1 synced / grep -rl | xargs sed -i, ext4" \
  "$(ratio "$(median s1-ext4 synced)" "$(median s1-ext4 "grep -rl | xargs sed -i")")" 1.0
{
  echo
  echo "Made by \`bash bench/durability.sh\` on $(date -u +%Y-%m-%d), median of $runs runs after one untimed round, the commands of each table taking turns, each run on a fresh copy" \
    "synced before it is timed; 4 GiB sparse images on loop devices backed by $(findmnt -n -o FSTYPE --target "$work"), Linux $(uname -r)." \
    "\"unsynced (before)\" is run_batch built from commit ${before_commit:0:7}, which synced nothing; the busy rows ran while" \
    "\`dd bs=1M count=8 conv=fdatasync\` wrote to the same file system in a loop."
} >>"$report"

cat "$report"
if [ -z "${BENCH_NO_README:-}" ]; then
  awk -v report="$report" '
    /<!-- durability.sh: results begin -->/ { print; while ((getline line < report) > 0) print line; skip = 1; next }
    /<!-- durability.sh: results end -->/ { skip = 0 }
    !skip { print }' bench/README.md >"$results/README.md"
  cp "$results/README.md" bench/README.md
fi

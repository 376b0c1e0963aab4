#!/usr/bin/env bash
# Times bench/run_batch against the tools people use to edit many files, and
# against read-only floors, on generated workloads. Every timed run starts
# from a fresh copy of the workload; afterwards every editing tool must have
# left the same bytes as run_batch. Writes the tables into bench/README.md.
#
#   bash bench/compare.sh
#
# S5 searches a Cyrillic word case-folded in a UTF-8 locale, replacing it by X.
#
# BENCH_RUNS (5) and BENCH_SLOW_RUNS (3, for the tools that take seconds) set
# the runs per command; a slow tool whose first run takes longer than
# BENCH_LIMIT seconds (120) is not timed. BENCH_ONLY="s1 s3" runs only those
# workloads (or "cold", "wine", "latency", "scale", "micro") and then leaves bench/README.md alone. BENCH_DISK (/var/tmp) and BENCH_MEMORY
# (/dev/shm) are where the disk and in-memory workloads go.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

scripts/install-deps.sh bench
# Only what is timed is built, so the rest of the tree cannot hold this up.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target run_batch make_workload read_write_once syscall_floor warm_memory
run_batch=$repo/build-bench/bench/run_batch
read_write_once=$repo/build-bench/bench/read_write_once
syscall_floor=$repo/build-bench/bench/syscall_floor
make_workload=$repo/build-bench/bench/workload/make_workload
warm_memory=$repo/build-bench/bench/warm_memory
source bench/warm_memory.sh
source bench/times_summary.sh
[ -x "$run_batch" ] || { echo "bench/run_batch was not built" >&2; exit 1; }

runs=${BENCH_RUNS:-5}
slow_runs=${BENCH_SLOW_RUNS:-3}
limit=${BENCH_LIMIT:-120}
only=${BENCH_ONLY:-}
wanted() { [ -z "$only" ] || [[ " $only " == *" $1 "* ]]; }

# The build before issue 20 (BENCH_BEFORE_ISSUE names another commit), for
# S1 and the micro-benchmarks side by side with the tree as it is.
before_issue_commit=${BENCH_BEFORE_ISSUE:-cab0bd2d3d50fb77ad878cb2323127df75ba65f4}
before_issue_label="before this issue (${before_issue_commit:0:7})"
before_issue=$repo/build-bench-before-issue
if wanted s1 || wanted micro; then
  source bench/build_at_commit.sh
  build_at_commit "$before_issue_commit" "$before_issue" run_batch micro_bench
fi
disk=$(mktemp -d "${BENCH_DISK:-/var/tmp}/tessaline-bench.XXXXXX")
memory=$(mktemp -d "${BENCH_MEMORY:-/dev/shm}/tessaline-bench.XXXXXX")
trap 'rm -rf "$disk" "$memory"' EXIT
# Results and pattern files live beside the workloads, never inside them.
results=$memory/results
mkdir -p "$results"
export LC_ALL=C

source bench/pattern_files.sh
write_pattern_files "$results"

report=$results/report.md
: >"$report"

# The floors that write make the durability calls the program makes: whether
# it does is seen, not assumed, from one small run on the disk (of
# run_batch, or of the build named).
program_syncs() {
  local tree=$disk/sync-probe
  mkdir -p "$tree" && printf '%s\n' "$needle" >"$tree/a.txt"
  strace -f -qq -e trace=fsync,fdatasync,sync_file_range -o "$results/sync-probe" \
    "${1:-$run_batch}" --path "$tree" --mask '*.txt' --search-file "$results/search" \
    --replace-file "$results/replace" --case >/dev/null
  rm -rf "$tree"
  grep -q . "$results/sync-probe"
}
floor_sync=""
program_syncs && floor_sync="--sync"

# A row's command as it is run: the placeholders of bench_commands filled.
expand_command() {
  local command=${1//\{W\}/${work_view:-$work}}
  command=${command//\{RB\}/$run_batch}
  command=${command//\{BRB\}/$before_issue/build/bench/run_batch}
  command=${command//\{RW\}/$read_write_once${floor_sync:+ $floor_sync}}
  command=${command//\{SF\}/$syscall_floor${floor_sync:+ $floor_sync}}
  printf '%s' "${command//\{P\}/$results}"
}

# The tree's names and bytes as one line, to compare what tools left behind.
tree_digest() {
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
}

# The prepare step of every timed run: a fresh copy of the workload, and
# last the memory the run will meet warmed (bench/warm_memory.sh).
fresh_copy() {
  local pristine=$1 work=$2
  echo "${before_copy:+$before_copy && }rm -rf '$work' && cp -a '$pristine' '$work' && sync -f '$work'${after_copy:+ && $after_copy} && $(warm_step "$pristine")"
}

# time_command LABEL COMMAND RUNS CSV PRISTINE WORK: hyperfine's runs of one
# command, each on a fresh copy; sets median, mean and stddev.
time_command() {
  hyperfine --style basic --runs "$3" --prepare "$(fresh_copy "$5" "$6")" \
    --export-csv "$4" -n "$1" "$2"
  IFS=, read -r _ mean stddev median _ < <(tail -n 1 "$4")
}

# same_as_ours KIND PRISTINE WORK: sets same to whether the tree a command
# left is the one run_batch left ($expected, set by the row of kind ours),
# for the kinds that edit.
same_as_ours() {
  local digest
  same="-"
  if [ "$1" = ours ] || [ "$1" = peer ] || [ "$1" = editing-floor ] || [ "$1" = before ]; then
    digest=$(tree_digest "$3")
    [ "$1" = ours ] && expected=$digest
    if [ "$digest" = "$(tree_digest "$2")" ]; then
      same="**changed nothing**"
    elif [ -z "$expected" ] || [ "$digest" = "$expected" ]; then
      same="yes"
    else
      same="**no** ($digest)"
    fi
  fi
}

# bench_commands SCENARIO FOLDER ROWS...: each row is "kind<TAB>label<TAB>command"
# with kind ours, peer, floor, editing-floor (a floor that edits as run_batch
# does: compared), before (an earlier build of run_batch: compared) or
# extra (timed, not compared); in the command {W} stands for the workload
# copy, {RB} for run_batch, {BRB} for the run_batch of the build before
# this issue, {RW} for read_write_once and {SF} for syscall_floor (both
# synced when run_batch syncs) and {P} for the folder of pattern and
# output files.
# Labels hold no comma (hyperfine's CSV). Adds one table row per command to
# the report. $before_copy and $after_copy, when set, are run before and
# after each fresh copy (the cold rows drop the page cache after it, the
# latency rows mount the copy); $work_view, when set, is where the commands
# see the copy. With $interleaved set the commands take turns, one run each
# a round and every other round before the last in the reverse order, so
# that what else the machine does meanwhile falls on all of them alike (for
# rows of tools that take well under the limit).
bench_commands() {
  local scenario=$1 folder=$2
  shift 2
  local pristine=$folder/$scenario.pristine work=$folder/$scenario.work
  local expected="" rows=() kinds=() labels=() templates=() commands=() counts=() csvs=() sames=()
  local row kind label template command count csv median mean stddev same i round order
  for row in "$@"; do
    IFS=$'\t' read -r kind label template <<<"$row"
    command=$(expand_command "$template")
    count=$runs
    case $label in
      "find -exec sed -i"|"perl -pi"|sd|rpl) count=$slow_runs ;;
    esac
    kinds+=("$kind") labels+=("$label") templates+=("$template") commands+=("$command") counts+=("$count")
    csvs+=("$results/$scenario.$(echo "$label" | tr -c 'a-zA-Z0-9' _).csv")
  done

  if [ -n "${interleaved:-}" ]; then
    order=$(seq 0 $((${#commands[@]} - 1)))
    for i in $order; do : >"${csvs[i]}.times"; done
    for ((round = 1; round <= runs; round++)); do
      # The last round goes in the given order, so that run_batch's tree is
      # known before the others' are compared with it.
      for i in $( ((round % 2 || round == runs)) && echo "$order" || echo "$order" | tac); do
        echo "== $scenario: ${labels[i]} (round $round of $runs)"
        time_command "${labels[i]}" "${commands[i]}" 1 "${csvs[i]}" "$pristine" "$work"
        echo "$mean" >>"${csvs[i]}.times"
        if [ "$round" = "$runs" ]; then
          same_as_ours "${kinds[i]}" "$pristine" "$work"
          sames[i]=$same
        fi
      done
    done
  fi
  for i in "${!commands[@]}"; do
    kind=${kinds[i]} label=${labels[i]} template=${templates[i]} command=${commands[i]}
    count=${counts[i]} csv=${csvs[i]}
    if [ -n "${interleaved:-}" ]; then
      count=$runs
      read -r median mean stddev < <(times_summary "$csv.times")
    else
      echo "== $scenario: $label"
      # A tool that takes seconds runs once untimed first, and is left out
      # when that run does not end within the limit.
      if [ "$count" = "$slow_runs" ]; then
        sh -c "$(fresh_copy "$pristine" "$work")"
        if ! timeout -k 5 "$limit" sh -c "$command" >/dev/null 2>&1; then
          rows+=("$kind"$'\t'"$label"$'\t'"$template"$'\t'"$limit"$'\t'"$limit"$'\t'0$'\t'0$'\t'"**stopped**: one run took over $limit s")
          continue
        fi
      fi
      time_command "$label" "$command" "$count" "$csv" "$pristine" "$work"
      same_as_ours "$kind" "$pristine" "$work"
      sames[i]=$same
    fi
    rows+=("$kind"$'\t'"$label"$'\t'"$template"$'\t'"$median"$'\t'"$mean"$'\t'"$stddev"$'\t'"$count"$'\t'"${sames[i]}")
    printf '%s\t%s\t%s\t%s\n' "$scenario" "$kind" "$label" "$median" >>"$results/medians"
  done
  rm -rf "$work"

  # Ratios are to the fastest floor of this workload, read-only or editing.
  local floor
  floor=$(printf '%s\n' "${rows[@]}" | awk -F'\t' '$1 ~ /floor$/ { if (best == "" || $4 < best) best = $4 } END { print best }')
  {
    echo "| tool | median s | mean ± σ s | runs | × fastest floor | same files as run_batch | command |"
    echo "|---|---:|---:|---:|---:|---|---|"
    printf '%s\n' "${rows[@]}" | sort -t$'\t' -k4,4g | awk -F'\t' -v floor="$floor" '{
      gsub(/\|/, "\\|", $2); gsub(/\|/, "\\|", $3)
      name = $2 ($1 ~ /floor$/ ? " (floor)" : "")
      ratio = floor == "" ? "-" : sprintf("%.2f", $4 / floor)
      if ($7 == 0) printf "| %s | > %d | | 0 | > %s | %s | `%s` |\n", name, $4, ratio, $8, $3
      else printf "| %s | %.3f | %.3f ± %.3f | %d | %s | %s | `%s` |\n", name, $4, $5, $6, $7, ratio, $8, $3 }'
    echo
  } >>"$report"
}

median_of() { awk -F'\t' -v s="$1" -v l="$2" '$1 == s && $3 == l { print $4 }' "$results/medians" 2>/dev/null; }
best_peer_of() {
  awk -F'\t' -v s="$1" '$1 == s && $2 == "peer" { if (best == "" || $4 < best) { best = $4; name = $3 } }
    END { print best "\t" name }' "$results/medians" 2>/dev/null
}

# The commands of one workload: $1 is "" for an exact search, "i" for a
# folded one; $2 is the read floor that cats the files.
edit_rows() {
  local i=$1 cat_floor=$2 case_flag="--case" sd_flags="" rpl_flag=""
  [ -n "$i" ] && case_flag="" sd_flags="-f i " rpl_flag="-i "
  local sed_i=${i:+I} tab=$'\t'
  echo "ours${tab}run_batch${tab}{RB} --path {W} --mask '*.txt' --search-file {P}/search --replace-file {P}/replace $case_flag"
  echo "peer${tab}grep -rl | xargs sed -i${tab}grep -rl${i}Z -F --include='*.txt' $needle {W} | xargs -0 -r sed -i 's/$needle/$replacement/g$sed_i'"
  echo "peer${tab}find -exec sed -i${tab}find {W} -type f -name '*.txt' -exec sed -i 's/$needle/$replacement/g$sed_i' {} +"
  echo "peer${tab}perl -pi${tab}find {W} -type f -name '*.txt' -exec perl -pi -e 's/$needle/$replacement/g$i' {} +"
  echo "peer${tab}sd${tab}find {W} -type f -name '*.txt' -exec sd ${sd_flags}-s $needle $replacement {} +"
  echo "peer${tab}rpl${tab}rpl -R -F -q ${rpl_flag}-x '*.txt' $needle $replacement {W}"
  echo "floor${tab}cat${tab}$cat_floor"
  echo "floor${tab}grep -rc${tab}grep -rc$i -F --include='*.txt' $needle {W} >{P}/grep.out"
  echo "floor${tab}rg -j1 -c${tab}rg -j1 -c$i -F -g '*.txt' $needle {W} >{P}/rg.out"
}

# Peak resident memory in KiB of run_batch (and sd, for scale) on a fresh
# copy, with the larger of the file and its edited content. $4 names the
# replace file (replace unless given); with another, sd is left out.
peak_memory() {
  local scenario=$1 folder=$2 file=$3 replace=${4:-replace} tool kib larger
  local pristine=$folder/$scenario.pristine work=$folder/$scenario.work
  local label tools=(run_batch sd)
  label=$(echo "$scenario" | tr a-z A-Z)
  [ "$replace" = replace ] || { tools=(run_batch); label="$label replaced by $(cat "$results/$replace")"; }
  for tool in "${tools[@]}"; do
    rm -rf "$work" && cp -a "$pristine" "$work"
    if [ $tool = run_batch ]; then
      kib=$(/usr/bin/time -f %M "$run_batch" --path "$work" --mask '*.txt' --search-file "$results/search" \
        --replace-file "$results/$replace" --case 2>&1 >/dev/null | tail -n 1)
    else
      kib=$(/usr/bin/time -f %M sd -s "$needle" "$replacement" "$work/$file" 2>&1 | tail -n 1)
    fi
    larger=$(stat -c %s "$pristine/$file" "$work/$file" | sort -n | tail -n 1)
    echo "$label|$tool|$kib|$larger" >>"$results/memory"
  done
  rm -rf "$work"
}

scenario_heading() {
  local scenario=$1 folder=$2 what=$3
  printf '### %s: %s (%s)\n\n' "$(echo "$scenario" | tr a-z A-Z)" "$what" \
    "$(findmnt -n -o FSTYPE --target "$folder" | head -n 1)" >>"$report"
}

# The build before this issue synced its changed files as run_batch does
# now; were it to differ on this disk, its S1 label says so.
before_issue_s1_label() {
  local label="run_batch $before_issue_label"
  local syncs=""
  program_syncs "$before_issue/build/bench/run_batch" && syncs=1
  if [ "$syncs" != "${floor_sync:+1}" ]; then
    label+=$([ -n "$syncs" ] && echo " syncing where run_batch does not" || echo " syncing nothing where run_batch syncs")
  fi
  printf '%s' "$label"
}

if wanted s1; then
  "$make_workload" s1 "$disk/s1.pristine" "$needle"
  scenario_heading s1 "$disk" "20,000 files of about 4 KiB, 360 of the 18,000 .txt files changed"
  mapfile -t rows < <(edit_rows "" "find {W} -type f -name '*.txt' -exec cat {} + >/dev/null")
  rows+=("extra"$'\t'"run_batch (nothing found)"$'\t'"{RB} --path {W} --mask '*.txt' --search-file {P}/absent --replace-file {P}/replace --case")
  rows+=("editing-floor"$'\t'"syscall floor"$'\t'"{SF} {W} .txt $needle $replacement")
  s1_before_label=$(before_issue_s1_label)
  rows+=("before"$'\t'"$s1_before_label"$'\t'"{BRB} --path {W} --mask '*.txt' --search-file {P}/search --replace-file {P}/replace --case")
  # Its commands take turns, the build before this issue among them: back
  # to back, S1 against its best peer read 0.68 in one whole run and 0.83 in
  # the next, run_batch and the peer each timed in a different spell.
  interleaved=1 bench_commands s1 "$disk" "${rows[@]}"

  # What the safe write costs per changed file, from S1 with every .txt file
  # holding the search text once more.
  cp -a "$disk/s1.pristine" "$disk/s1all.pristine"
  find "$disk/s1all.pristine" -name '*.txt' -exec sh -c 'for f; do echo "$0" >>"$f"; done' "$needle" {} +
  rm -rf "$disk/s1.pristine"
  scenario_heading s1all "$disk" "S1 with all 18,000 .txt files changed, for the cost of a changed file"
  bench_commands s1all "$disk" \
    "ours"$'\t'"run_batch (every .txt file changed)"$'\t'"{RB} --path {W} --mask '*.txt' --search-file {P}/search --replace-file {P}/replace --case" \
    "peer"$'\t'"find -exec sed -i"$'\t'"find {W} -type f -name '*.txt' -exec sed -i 's/$needle/$replacement/g' {} +"
  rm -rf "$disk/s1all.pristine"
fi

if wanted s2; then
  "$make_workload" s2 "$disk/s2.pristine" "$needle"
  scenario_heading s2 "$disk" "one 200 MB file, one occurrence near its end"
  mapfile -t rows < <(edit_rows "" "cat {W}/big.txt >/dev/null")
  rows+=("floor"$'\t'"read and write once"$'\t'"cat {W}/big.txt >{W}/big.new && mv {W}/big.new {W}/big.txt")
  rows+=("floor"$'\t'"read and write once through one block"$'\t'"{RW} {W}/big.txt")
  bench_commands s2 "$disk" "${rows[@]}"
  peak_memory s2 "$disk" big.txt
  rm -rf "$disk/s2.pristine"
fi

if wanted s3; then
  "$make_workload" s3 "$memory/s3.pristine" "$needle"
  scenario_heading s3 "$memory" "one 20 MB file, an occurrence every 100 bytes"
  mapfile -t rows < <(edit_rows "" "cat {W}/dense.txt >/dev/null")
  # A longer replacement needs a second block; the goal holds it to the
  # shorter one's time in the same run.
  rows+=("extra"$'\t'"run_batch (longer replacement)"$'\t'"{RB} --path {W} --mask '*.txt' --search-file {P}/search --replace-file {P}/longer --case")
  # Taking turns: the two are some hundredths of a second each.
  interleaved=1 bench_commands s3 "$memory" "${rows[@]}"
  peak_memory s3 "$memory" dense.txt
  peak_memory s3 "$memory" dense.txt longer
  rm -rf "$memory/s3.pristine"

  # The cost must grow linearly with the size and the number of occurrences.
  {
    echo "run_batch on the S3 kind of file at other sizes:"
    echo
    echo "| size MB | occurrences | median s | ms per MB |"
    echo "|---:|---:|---:|---:|"
  } >>"$report"
  for size in 5 10 20 40; do
    "$make_workload" s3 "$memory/lin.pristine" "$needle" --size-mb "$size"
    hyperfine --style basic --runs "$runs" \
      --prepare "$(fresh_copy "$memory/lin.pristine" "$memory/lin.work")" \
      --export-csv "$results/lin.csv" -n "run_batch ${size} MB" \
      "$run_batch --path $memory/lin.work --mask '*.txt' --search-file $results/search --replace-file $results/replace --case"
    IFS=, read -r _ _ _ median _ < <(tail -n 1 "$results/lin.csv")
    awk -v s="$size" -v m="$median" 'BEGIN { printf "| %d | %d | %.3f | %.2f |\n", s, s * 10000, m, m * 1000 / s }' >>"$report"
    rm -rf "$memory/lin.pristine" "$memory/lin.work"
  done
  echo >>"$report"
fi

# S4's commands take turns: its goal compares two tools a few hundredths of
# a second apart, and back to back a slow spell of the machine fell on one
# (the peer took 0.24 to 0.35 s from one minute to the next).
if wanted s4; then
  "$make_workload" s4 "$memory/s4.pristine" "$needle"
  scenario_heading s4 "$memory" "S1 with the occurrences in mixed case, searched case-folded"
  mapfile -t rows < <(edit_rows "i" "find {W} -type f -name '*.txt' -exec cat {} + >/dev/null")
  interleaved=1 bench_commands s4 "$memory" "${rows[@]}"
  rm -rf "$memory/s4.pristine"
fi

# Cold rows: the page cache is dropped after every fresh copy, so each run
# reads its tree from the disk as a user's first run over it does. Dropping
# the cache needs root; without it the rows are left out with a note. Their
# commands take turns: the goals compare two of them, and a cold disk's
# time moves with whatever else is writing to it.
no_slower=1.05  # "no slower", within a cold disk's run-to-run spread
if wanted cold; then
  if [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
    # A cold disk is one that is not still writing: what is dirty or under
    # writeback anywhere (the copy just made, or another program's writes)
    # goes out before the cache is dropped, for up to 10 s; left behind, it
    # made runs of the same command spread from 0.3 to 1.6 s.
    cat >"$results/settle-and-drop" <<'SETTLE'
for try in $(seq 20); do
  sync
  [ "$(awk '/^(Dirty|Writeback):/ { kib += $2 } END { print kib }' /proc/meminfo)" -le 4096 ] && break
  sleep 0.5
done
echo 3 >/proc/sys/vm/drop_caches
SETTLE
    after_copy="sh '$results/settle-and-drop'"
    interleaved=1
    absent_rows=(
      "extra"$'\t'"run_batch"$'\t'"{RB} --path {W} --mask '*.txt' --search-file {P}/absent --replace-file {P}/replace --case"
      "floor"$'\t'"grep -rc"$'\t'"grep -rc -F --include='*.txt' sandpipex {W} >{P}/grep.out || true"
      "floor"$'\t'"rg -j1 -c"$'\t'"rg -j1 -c -F -g '*.txt' sandpipex {W} >{P}/rg.out || true"
      "floor"$'\t'"rg -c"$'\t'"rg -c -F -g '*.txt' sandpipex {W} >{P}/rg.out || true")
    "$make_workload" s1 "$disk/s1cold.pristine" "$needle"
    scenario_heading s1cold "$disk" "S1 cold, a search text found nowhere; rg -c uses its default threads on $(nproc) cores"
    # Three times the rounds, as S2 cold has: the ratio of run_batch to rg -c
    # round by round went from 1.07 to 1.73 in one whole run.
    runs=$((runs * 3)) bench_commands s1cold "$disk" "${absent_rows[@]}"
    rm -rf "$disk/s1cold.pristine"

    edit_cold_rows=(
      "ours"$'\t'"run_batch"$'\t'"{RB} --path {W} --mask '*.txt' --search-file {P}/search --replace-file {P}/replace --case"
      "extra"$'\t'"run_batch --no-read-ahead"$'\t'"{RB} --path {W} --mask '*.txt' --search-file {P}/search --replace-file {P}/replace --case --no-read-ahead")
    "$make_workload" s2 "$disk/s2cold.pristine" "$needle"
    # Its runs take either about 0.35 s or 1 to 2 s, with or without
    # read-ahead, for what the machine does meanwhile: three times the rounds,
    # a few seconds each, so that the goal's medians are not a toss of five.
    scenario_heading s2cold "$disk" "S2 cold"
    runs=$((runs * 3)) bench_commands s2cold "$disk" "${edit_cold_rows[@]}" \
      "floor"$'\t'"read and write once through one block"$'\t'"{RW} {W}/big.txt"

    # S1's tree with four 50 MB files among the small ones, each the start
    # of S2's file, so the search text is in small files only.
    "$make_workload" s1 "$disk/mixedcold.pristine" "$needle"
    for k in 0 1 2 3; do
      head -c 50000000 "$disk/s2cold.pristine/big.txt" >"$disk/mixedcold.pristine/level1_$k/large_$k.txt"
    done
    rm -rf "$disk/s2cold.pristine"
    scenario_heading mixedcold "$disk" "S1 with four 50 MB .txt files, cold"
    bench_commands mixedcold "$disk" "${edit_cold_rows[@]}"
    rm -rf "$disk/mixedcold.pristine"
    unset after_copy interleaved
  else
    echo "Cold rows left out: dropping the page cache before every run needs root." >>"$report"
    echo >>"$report"
  fi
fi

# The Windows build under Wine: insert before at 1 M and at 10 M occurrences
# of one-line files, so a block that grows by copying shows as more than ten
# times the cost.
if wanted wine; then
  wine=/usr/lib/wine/wine64
  if [ -x "$wine" ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    cmake -S . -B build-bench-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
    cmake --build build-bench-windows --target run_batch
    windows_path() { printf 'Z:%s' "${1//\//\\}"; }
    (
      export WINEPREFIX=$repo/build-bench-windows/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
      unset DISPLAY WAYLAND_DISPLAY
      mkdir -p "$WINEPREFIX"
      /usr/lib/wine/wineserver --persistent=60
      "$wine" wineboot --init >/dev/null 2>&1
      {
        echo "### Windows build under Wine: insert before at every line of a file of \`$needle\` lines"
        echo
        echo "| occurrences | median s | runs | s per M occurrences |"
        echo "|---:|---:|---:|---:|"
      } >>"$report"
      for millions in 1 10; do
        pristine=$memory/wine$millions.pristine work=$memory/wine$millions.work
        mkdir -p "$pristine"
        awk -v n="${millions}000000" -v w="$needle" 'BEGIN { for (i = 0; i < n; i++) print w }' >"$pristine/lines.txt"
        hyperfine --style basic --runs "$slow_runs" \
          --prepare "$(fresh_copy "$pristine" "$work")" \
          --export-csv "$results/wine.csv" -n "run_batch.exe $millions M" \
          "$wine $repo/build-bench-windows/bench/run_batch.exe --path '$(windows_path "$work")' --mask '*.txt' --search-file '$(windows_path "$results/search")' --replace-file '$(windows_path "$results/replace")' --mode before --case"
        IFS=, read -r _ _ _ median _ < <(tail -n 1 "$results/wine.csv")
        printf 'wine\textra\trun_batch.exe %s M\t%s\n' "$millions" "$median" >>"$results/medians"
        awk -v n="$millions" -v m="$median" -v r="$slow_runs" 'BEGIN { printf "| %d M | %.3f | %d | %.3f |\n", n, m, r, m / n }' >>"$report"
        rm -rf "$pristine" "$work"
      done
      echo >>"$report"
      /usr/lib/wine/wineserver --kill 2>/dev/null || true
    )
  else
    echo "Wine row left out: Wine or the MinGW-w64 cross-compiler is missing." >>"$report"
    echo >>"$report"
  fi
fi

# S5: case-folded search of a Cyrillic word in mixed-language UTF-8 text.
# The tools that fold UTF-8 get a UTF-8 locale; rpl folds ASCII only.
if wanted s5; then
  printf %s 'фото' >"$results/s5search"
  printf %s 'X' >"$results/s5replace"
  "$make_workload" s5 "$memory/s5.pristine" -
  scenario_heading s5 "$memory" "one 20 MB file of Cyrillic, Greek and accented Latin, фото in four case forms about every 75 bytes, searched case-folded"
  utf8="LC_ALL=C.UTF-8"
  bench_commands s5 "$memory" \
    "ours"$'\t'"run_batch"$'\t'"{RB} --path {W} --mask '*.txt' --search-file {P}/s5search --replace-file {P}/s5replace" \
    "peer"$'\t'"sd"$'\t'"find {W} -type f -name '*.txt' -exec sd -f i -s фото X {} +" \
    "peer"$'\t'"grep -rl | xargs sed -i"$'\t'"$utf8 grep -rliZ -F --include='*.txt' фото {W} | $utf8 xargs -0 -r sed -i 's/фото/X/gI'" \
    "peer"$'\t'"perl -pi"$'\t'"find {W} -type f -name '*.txt' -exec perl -CSD -Mutf8 -pi -e 's/фото/X/gi' {} +" \
    "floor"$'\t'"cat"$'\t'"cat {W}/mixed.txt >/dev/null" \
    "floor"$'\t'"grep -rc"$'\t'"$utf8 grep -rci -F --include='*.txt' фото {W} >{P}/grep.out" \
    "floor"$'\t'"rg -j1 -c"$'\t'"rg -j1 -ci -F -g '*.txt' фото {W} >{P}/rg.out"
  rm -rf "$memory/s5.pristine"

  {
    echo "run_batch on the S5 kind of file at other sizes:"
    echo
    echo "| size MB | median s | ms per MB |"
    echo "|---:|---:|---:|"
  } >>"$report"
  for size in 5 10 20 40; do
    "$make_workload" s5 "$memory/lin.pristine" - --size-mb "$size"
    hyperfine --style basic --runs "$runs" \
      --prepare "$(fresh_copy "$memory/lin.pristine" "$memory/lin.work")" \
      --export-csv "$results/lin.csv" -n "run_batch S5 ${size} MB" \
      "$run_batch --path $memory/lin.work --mask '*.txt' --search-file $results/s5search --replace-file $results/s5replace"
    IFS=, read -r _ _ _ median _ < <(tail -n 1 "$results/lin.csv")
    printf 's5lin\t-\t%s\t%s\n' "$size" "$(awk -v s="$size" -v m="$median" 'BEGIN { print m * 1000 / s }')" >>"$results/medians"
    awk -v s="$size" -v m="$median" 'BEGIN { printf "| %d | %.3f | %.2f |\n", s, m, m * 1000 / s }' >>"$report"
    rm -rf "$memory/lin.pristine" "$memory/lin.work"
  done
  echo >>"$report"
fi

wanted latency && source bench/latency.sh
wanted micro && source bench/micro_before_issue.sh
wanted scale && source bench/scale.sh

# One line per goal: our median over the reference, against the target;
# with a fifth argument "speed", the reference over ours (our speed as a
# multiple of the reference's), at least the target.
goal_line() {
  local what=$1 ours=$2 reference=$3 target=$4 speed=${5:-}
  [ -n "$ours" ] && [ -n "$reference" ] || return 0
  awk -v w="$what" -v o="$ours" -v r="$reference" -v t="$target" -v speed="$speed" 'BEGIN {
    gsub(/\|/, "\\|", w)
    if (speed != "") { ratio = r / o; met = ratio >= t; bound = "≥" } else { ratio = o / r; met = ratio <= t; bound = "≤" }
    printf "| %s | %.3f / %.3f | %.2f | %s %.2f | %s |\n", w, o, r, ratio, bound, t, (met ? "met" : "**missed**") }' >>"$report"
}

{
  echo "### Goals"
  echo
  echo "| goal | run_batch s / reference s | ratio | target | |"
  echo "|---|---:|---:|---:|---|"
} >>"$report"
for scenario in s1 s4; do
  ours=$(median_of $scenario run_batch)
  IFS=$'\t' read -r best best_name < <(best_peer_of $scenario)
  goal_line "$(echo $scenario | tr a-z A-Z) against the best peer ($best_name)" "$ours" "$best" 0.8
done
goal_line "warm S1 against the build $before_issue_label" "$(median_of s1 run_batch)" \
  "$(median_of s1 "${s1_before_label:-}")" 1.03
goal_line "S1 against grep -rc" "$(median_of s1 run_batch)" "$(median_of s1 "grep -rc")" 1.5
goal_line "S2 against sd" "$(median_of s2 run_batch)" "$(median_of s2 sd)" 0.9
goal_line "S2 against reading and writing the file once through one block" "$(median_of s2 run_batch)" \
  "$(median_of s2 "read and write once through one block")" 1.1
goal_line "S3 against sd" "$(median_of s3 run_batch)" "$(median_of s3 sd)" 1.0
goal_line "S3 replaced by a longer text against by a shorter one" \
  "$(median_of s3 "run_batch (longer replacement)")" "$(median_of s3 run_batch)" 1.3

# The cold rows and the Wine row, where they ran.
goal_line "S1 cold, found nowhere, against grep -rc cold" "$(median_of s1cold run_batch)" "$(median_of s1cold "grep -rc")" 0.5
goal_line "S1 cold, found nowhere, against rg cold ($(nproc) cores)" "$(median_of s1cold run_batch)" "$(median_of s1cold "rg -c")" 1.3
goal_line "S2 cold against S2 cold without read-ahead" "$(median_of s2cold run_batch)" \
  "$(median_of s2cold "run_batch --no-read-ahead")" "$no_slower"
goal_line "mixed tree cold against mixed tree cold without read-ahead" "$(median_of mixedcold run_batch)" \
  "$(median_of mixedcold "run_batch --no-read-ahead")" "$no_slower"
goal_line "Windows build under Wine: 10 M insertions against 1 M" "$(median_of wine "run_batch.exe 10 M")" \
  "$(median_of wine "run_batch.exe 1 M")" 12
goal_line "S5 against sd, every form replaced" "$(median_of s5 run_batch)" "$(median_of s5 sd)" 0.8
goal_line "S5 ms per MB at 40 MB against at 5 MB" "$(median_of s5lin 40)" "$(median_of s5lin 5)" 1.3
goal_line "S1 against the syscall floor" "$(median_of s1 run_batch)" "$(median_of s1 "syscall floor")" 1.2
for delay in 0.2 1; do
  goal_line "latency $delay ms against rg -c ($(nproc) cores)" "$(median_of "latency$delay" run_batch)" \
    "$(median_of "latency$delay" "rg -c")" 1.5
  goal_line "latency $delay ms against grep -rl | xargs sed -i" "$(median_of "latency$delay" run_batch)" \
    "$(median_of "latency$delay" "grep -rl | xargs sed -i")" 0.2
done
goal_line "200,000 files against the syscall floor" "$(median_of scale run_batch)" "$(median_of scale "syscall floor")" 1.2
goal_line "200,000 files against grep -rl | xargs sed -i" "$(median_of scale run_batch)" \
  "$(median_of scale "grep -rl | xargs sed -i")" 0.8
goal_line "200,000 files against grep -rl | xargs sed -i; sync -f (the same bytes on the disk)" \
  "$(median_of scale run_batch)" "$(median_of scale "grep -rl | xargs sed -i; sync -f")" 0.8
goal_line "2 GB, one match, against reading and writing it once" "$(median_of big2g run_batch)" \
  "$(median_of big2g "read and write once through one block")" 1.2
goal_line "1 GB, 10 M matches, longer replacement, against reading and writing it once" \
  "$(median_of dense1g "run_batch (longer replacement)")" "$(median_of dense1g "read and write once through one block")" 1.3
# The slowest of the search micro-benchmarks, as a speed against the build
# before this issue.
if [ -f "$results/micro.medians" ]; then
  IFS=$'\t' read -r micro_worst micro_now micro_before < <(awk -F'\t' '$1 == "before" { old[$2] = $3 }
    $1 == "now" { new[$2] = $3 }
    END { for (b in new) if (worst == "" || old[b] / new[b] < old[worst] / new[worst]) worst = b
      print worst "\t" new[worst] "\t" old[worst] }' "$results/micro.medians")
  goal_line "find_exact/find_folded on ordinary text against the build $before_issue_label, speed; the slowest: $micro_worst, ns" \
    "$micro_now" "$micro_before" 0.95 speed
fi
if [ -f "$results/memory" ]; then
  awk -F'|' '$2 == "run_batch" {
    limit = (2 * $4 + 4 * 1048576) / 1024
    printf "| peak memory on %s: %d KiB of at most 2 × %d B (the larger of the file and its edited content) + 4 MiB | | %.2f | ≤ 1.00 | %s |\n",
      $1, $3, $4, $3 / limit, ($3 <= limit ? "met" : "**missed**") }' "$results/memory" >>"$report"
fi
echo >>"$report"

if [ -f "$results/memory" ]; then
  {
    echo "Peak resident memory (\`/usr/bin/time -f %M\`):"
    echo
    echo "| workload | tool | larger of file and edited content B | peak KiB |"
    echo "|---|---|---:|---:|"
    awk -F'|' '{ printf "| %s | %s | %d | %d |\n", $1, $2, $4, $3 }' "$results/memory"
    echo
  } >>"$report"
fi

if [ -n "$(median_of s1all "run_batch (every .txt file changed)")" ]; then
  how="temporary file, rename; no sync"
  [ -n "$floor_sync" ] && how="temporary file, synced before its rename, rename, folder synced"
  awk -F'\t' -v how="$how" '$1 == "s1all" && $3 == "run_batch (every .txt file changed)" { all = $4 }
    $1 == "s1" && $3 == "run_batch (nothing found)" { none = $4 }
    $1 == "s1" && $3 == "run_batch" { some = $4 }
    END { printf "Writing a changed file safely (%s) costs about %.0f µs on this disk: S1 with all 18,000 .txt files changed minus S1 with a search text found nowhere, over 18,000 (from the 360 changes of S1 itself: %.0f µs, less precise).\n\n",
      how, (all - none) * 1e6 / 18000, (some - none) * 1e6 / 360 }' "$results/medians" >>"$report"
fi

{
  echo "In the commands {W} is the fresh copy of the workload (for the latency rows, where latency_fs shows it), {RB} build-bench/bench/run_batch, {BRB} build-bench-before-issue/build/bench/run_batch (commit ${before_issue_commit:0:7})," \
    "{RW} build-bench/bench/read_write_once and {SF} build-bench/bench/syscall_floor (both with --sync when run_batch syncs: ${floor_sync:-not} this time)," \
    "and {P} a folder beside the workload holding the pattern files search (\`$needle\`), replace (\`$replacement\`)," \
    "longer (\`sandpiperling\`) and absent (\`sandpipex\`, found nowhere), and for S5 s5search (\`фото\`) and s5replace (\`X\`)."
  echo
  echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores (run_batch uses one), $(free -g | awk '/^Mem/ { print $2 }') GiB," \
    "Linux $(uname -r); $(hyperfine --version), $(rg --version | head -n 1), $(sd --version), rpl $(rpl --version | head -n 1 | awk '{ print $2 }')," \
    "$(sed --version | head -n 1), $(grep --version | head -n 1), perl $(perl -e 'print $^V'). LC_ALL=C for every tool but grep and sed in S5 (C.UTF-8)."
  echo "Made by \`bash bench/compare.sh\` on $(date -u +%Y-%m-%d), median of $runs runs ($slow_runs for the tools that take seconds where the commands do not take turns), each on a fresh copy."
} >>"$report"

# The micro-benchmarks, where Google Benchmark is installed.
if cmake --build build-bench --target help | grep -q '^micro_bench:'; then
  cmake --build build-bench --target micro_bench
  {
    echo
    echo "Micro-benchmarks (\`build-bench/bench/micro/micro_bench\`, rewrite_file writing to tmpfs):"
    echo
    echo '```'
    TMPDIR=$memory build-bench/bench/micro/micro_bench --benchmark_min_time=0.2 2>/dev/null |
      sed -n '/^Benchmark/,$p' | grep -v '^---'
    echo '```'
  } >>"$report"
fi

cat "$report"
if [ -z "$only" ]; then
  begin='<!-- compare.sh: results begin -->'
  end='<!-- compare.sh: results end -->'
  readme=bench/README.md
  if ! grep -qF "$begin" "$readme" 2>/dev/null; then
    printf '\n%s\n%s\n' "$begin" "$end" >>"$readme"
  fi
  awk -v begin="$begin" -v end="$end" -v report="$report" '
    $0 == begin { print; while ((getline line < report) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }' "$readme" >"$results/readme" && cp "$results/readme" "$readme"
  echo "Wrote $readme"
fi

# What syncing every changed file costs, on loop images (root only).
# An `if`, so that a run without these rows still ends with success.
if wanted durability; then
  BENCH_RUNS=$runs BENCH_NO_README=${only:+1} bash bench/durability.sh
fi

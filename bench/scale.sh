# Sourced by bench/compare.sh (it uses its functions and folders): the cost
# per file must not grow with the size of the job. The scale rows, all on
# the disk: S1 ten times over (200,000 files, 3,600 of them changed) against
# the syscall floor and grep -rl | xargs sed -i; one 2 GB file with one
# occurrence, and one 1 GB file with 10 M occurrences replaced by a longer
# text, against reading and writing the file once. Where the program syncs
# what it writes, the peer is also timed with a `sync -f` of the same tree
# after it, as the durability rows time the peers, so that the two write the
# same bytes to the disk within the timed run. The commands of each row
# take turns (bench_commands' $interleaved), so that a slow spell of the
# machine falls on all of them alike rather than on whichever ran then.

scale_rows() {
  local tab=$'\t' interleaved=1
  local edit="{RB} --path {W} --mask '*.txt' --search-file {P}/search --case"
  local sed_peer="grep -rlZ -F --include='*.txt' $needle {W} | xargs -0 -r sed -i 's/$needle/$replacement/g'"
  "$make_workload" scale "$disk/scale.pristine" "$needle"
  scenario_heading scale "$disk" "S1 ten times over: 200,000 files in 6,250 leaf folders, 3,600 of the 180,000 .txt files changed"
  bench_commands scale "$disk" \
    "ours${tab}run_batch${tab}$edit --replace-file {P}/replace" \
    "editing-floor${tab}syscall floor${tab}{SF} {W} .txt $needle $replacement" \
    "peer${tab}grep -rl | xargs sed -i${tab}$sed_peer" \
    ${floor_sync:+"peer${tab}grep -rl | xargs sed -i; sync -f${tab}$sed_peer; sync -f {W}"}
  rm -rf "$disk/scale.pristine"

  "$make_workload" s2 "$disk/big2g.pristine" "$needle" --size-mb 2000
  scenario_heading big2g "$disk" "one 2 GB file, one occurrence near its end"
  bench_commands big2g "$disk" \
    "ours${tab}run_batch${tab}$edit --replace-file {P}/replace" \
    "floor${tab}read and write once through one block${tab}{RW} {W}/big.txt"
  rm -rf "$disk/big2g.pristine"

  "$make_workload" s3 "$disk/dense1g.pristine" "$needle" --size-mb 1000
  scenario_heading dense1g "$disk" "one 1 GB file, 10 M occurrences, replaced by the longer sandpiperling"
  bench_commands dense1g "$disk" \
    "ours${tab}run_batch (longer replacement)${tab}$edit --replace-file {P}/longer" \
    "floor${tab}read and write once through one block${tab}{RW} {W}/dense.txt"
  rm -rf "$disk/dense1g.pristine"
}

scale_rows

# warm_step PRISTINE: the command that ends a timed run's prepare step,
# bench/warm_memory over twice the workload's bytes and 64 MiB more (what a
# run of any tool may take fresh: its blocks and the page cache of what it
# writes), at most 4 GiB and half the memory available. Needs $warm_memory,
# the built program. bench/warm_memory.cpp says why.
warm_step() {
  local mib available
  mib=$(du -s --apparent-size --block-size=1M "$1" | cut -f1)
  mib=$((2 * mib + 64))
  available=$(awk '/^MemAvailable:/ { print int($2 / 2048) }' /proc/meminfo)
  ((mib > 4096)) && mib=4096
  ((mib > available)) && mib=$available
  echo "'$warm_memory' $mib"
}

# times_summary FILE: the median, mean and σ of the times in FILE, one a
# line (rows whose commands take turns, in compare.sh and durability.sh).
times_summary() {
  sort -g "$1" | awk '{ t[NR] = $1; sum += $1 } END {
    median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    mean = sum / NR
    for (i = 1; i <= NR; i++) squares += (t[i] - mean) ^ 2
    printf "%s %s %s\n", median, mean, (NR > 1 ? sqrt(squares / (NR - 1)) : 0) }'
}

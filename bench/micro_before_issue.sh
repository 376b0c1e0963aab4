# Sourced by bench/compare.sh (it uses its functions and folders): the
# search micro-benchmarks on ordinary text (find_exact_* and find_folded_*,
# not the worst cases, which the earlier build lacks) of the tree as it is
# against the build before this issue, in the same run. The two binaries
# take turns benchmark by benchmark, a few rounds of repetitions each,
# pinned to one core, so that a burst of load on a shared machine falls on
# both alike; each benchmark's figure is the median over the rounds of each
# round's median CPU time.
#
# BENCH_MICRO_ROUNDS (7) sets the rounds, BENCH_MICRO_CPU (the last core)
# the core they run on.

micro_filter='^find_(exact|folded)_(no_occurrence|every|cyrillic)'

# micro_median BUILD BINARY BENCHMARK: the median of one round of
# BENCHMARK as "build<TAB>name<TAB>ns".
micro_median() {
  local build=$1 binary=$2 benchmark=$3
  taskset -c "$micro_cpu" "$binary" --benchmark_filter="^$benchmark\$" \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.1 --benchmark_format=csv 2>/dev/null |
    awk -F, -v b="$build" '$1 ~ /_median"$/ { name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
      if ($5 != "ns") { print "micro_bench reports " $5 ", not ns" >"/dev/stderr"; exit 1 }
      printf "%s\t%s\t%s\n", b, name, $4 }'
}

micro_rows() {
  local now=$repo/build-bench/bench/micro/micro_bench
  local before=$before_issue/build/bench/micro/micro_bench
  local rounds=${BENCH_MICRO_ROUNDS:-7} round
  micro_cpu=${BENCH_MICRO_CPU:-$(($(nproc) - 1))}
  cmake --build build-bench --target micro_bench >/dev/null 2>&1 || true
  if [ ! -x "$now" ] || [ ! -x "$before" ]; then
    printf 'Micro-benchmark rows left out: micro_bench needs Google Benchmark (scripts/install-deps.sh bench).\n\n' >>"$report"
    return 0
  fi
  local benchmarks benchmark
  benchmarks=$("$now" --benchmark_list_tests --benchmark_filter="$micro_filter")
  : >"$results/micro"
  for round in $(seq "$rounds"); do
    echo "== micro: round $round of $rounds"
    # Which goes first swaps every round.
    for benchmark in $benchmarks; do
      if ((round % 2)); then
        micro_median before "$before" "$benchmark" && micro_median now "$now" "$benchmark"
      else
        micro_median now "$now" "$benchmark" && micro_median before "$before" "$benchmark"
      fi >>"$results/micro"
    done
  done
  # The median of each benchmark's round medians, per build.
  sort -t$'\t' -k1,1 -k2,2 -k3,3g "$results/micro" | awk -F'\t' '
    { key = $1 "\t" $2; values[key, ++count[key]] = $3 }
    END { for (key in count) { n = count[key]
      median = n % 2 ? values[key, (n + 1) / 2] : (values[key, n / 2] + values[key, n / 2 + 1]) / 2
      print key "\t" median } }' | sort >"$results/micro.medians"
  {
    printf '### Search micro-benchmarks on ordinary text against the build %s\n\n' "$before_issue_label"
    echo "| benchmark | before ns | now ns | now / before (time) | speed × before |"
    echo "|---|---:|---:|---:|---:|"
    awk -F'\t' '$1 == "before" { old[$2] = $3 } $1 == "now" { new[$2] = $3; order[++n] = $2 }
      END { for (i = 1; i <= n; i++) { b = order[i]
        printf "| %s | %.0f | %.0f | %.3f | %.3f |\n", b, old[b], new[b], new[b] / old[b], old[b] / new[b] } }' \
      "$results/micro.medians"
    echo
    printf 'Each figure is the median over %d rounds of the median CPU time of 5 repetitions (`--benchmark_repetitions=5 --benchmark_min_time=0.1`), the two builds taking turns benchmark by benchmark, pinned to core %d with `taskset`; load while it ran (uptime): %s.\n\n' \
      "$rounds" "$micro_cpu" "$(uptime | sed 's/.*load average/load average/')"
  } >>"$report"
  awk -F'\t' '{ printf "micro\t%s\t%s\t%s\n", ($1 == "now" ? "ours" : "before"), $2, $3 }' \
    "$results/micro.medians" >>"$results/medians"
}

micro_rows

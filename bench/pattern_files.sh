# Sourced by the benchmark scripts: the texts every row searches for and
# puts in, each in a file of its own beside the results, so that the
# commands read them without any quoting.
# Usage: write_pattern_files FOLDER
needle=sandpiper
replacement=plover
write_pattern_files() {
  printf %s "$needle" >"$1/search"
  printf %s "$replacement" >"$1/replace"
  printf %s "sandpipex" >"$1/absent"
  printf %s "sandpiperling" >"$1/longer"
}

# Sourced by the benchmark scripts: an earlier commit's programs, for timing
# side by side with the tree as it is.
# Usage: build_at_commit COMMIT FOLDER TARGET...
# The commit's sources (`git archive`) are kept in FOLDER/source and built
# Release in FOLDER/build; they are unpacked anew only when FOLDER/commit
# names another commit, so later runs reuse the build.
build_at_commit() {
  local commit=$1 folder=$2
  shift 2
  if [ "$(cat "$folder/commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$folder" && mkdir -p "$folder/source"
    git archive "$commit" | tar -x -C "$folder/source"
    echo "$commit" >"$folder/commit"
  fi
  cmake -S "$folder/source" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$folder/build" --target "$@"
}

# Sourced by the include checks' tests: a scratch tree, and a table of deliberate bad includes run
# through the check. The test defines run_check (the check over "$tree", its output written to
# "$tree.out"), lays out a clean tree with write, then calls expect_clean and expect_each_caught.
tree="$(mktemp -d)"
trap 'rm -rf "$tree" "$tree.out"' EXIT

write() {  # write FILE LINE...
  mkdir -p "$tree/$(dirname "$1")"
  target="$tree/$1"
  shift
  printf '%s\n' "$@" > "$target"
}

# Exits unless the check passes on the tree as laid out.
expect_clean() {
  if ! run_check; then
    echo "the check failed on a clean tree:"
    cat "$tree.out"
    exit 1
  fi
}

# Reads "FILE|LINE" cases from standard input: each, written into the tree on its own (replacing
# FILE's text), must make the check fail and name FILE. Fails when one did not.
expect_each_caught() {
  failures=0
  while IFS='|' read -r file line; do
    [ -n "$file" ] || continue
    write "$file" "$line"
    if run_check; then
      echo "not caught: $file: $line"
      failures=$((failures + 1))
    elif ! grep -qF "$file:1:" "$tree.out"; then
      echo "caught but not named: $file: $line"
      cat "$tree.out"
      failures=$((failures + 1))
    fi
    rm "$tree/$file"
  done
  [ "$failures" -eq 0 ]
}

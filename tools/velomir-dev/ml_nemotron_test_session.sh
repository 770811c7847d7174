# Sourced by the driver's ml-nemotron test scripts (sh), after driver_test_session.sh and with
# $served set to the multilingual 1120 ms folder the hub serves: logged LEVEL TEXT fails unless
# standard error has TEXT logged by the multilingual recognizer at LEVEL (INFO, WARN, ERROR);
# folder NAME STEM... makes $scratch/NAME (also $copy), a copy of the served folder's metadata and
# tokenizer with only those models; recording FILE SCRIPT [SECONDS] writes $scratch/FILE, a
# recording of the set's tokens ID@CELL, 2.8 s long unless SECONDS says otherwise.
logged() {
  grep -qF -- "[$1] [Velomir.NemotronMultilingualStreaming] $2" "$scratch/err" ||
    fail "no $1 line '$2' in $(cat "$scratch/err")"
}
folder() {
  copy="$scratch/$1"
  shift
  mkdir -p "$copy"
  cp "$served/metadata.json" "$served/tokenizer.json" "$copy/"
  for stem in "$@"; do cp -R "$served/$stem.mlmodelc" "$copy/"; done
}
recording() {
  "$driver" write-recording ml-nemotron "$2" "$scratch/$1" --seconds "${3:-2.8}" > /dev/null
}

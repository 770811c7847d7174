#!/bin/sh
# velomir-dev's choose group against quendra-testhub serving the generated option chooser set:
# the model fetched once into the models folder and read from the cache after, the option whose
# bytes match the context chosen with probabilities summing to 1, the input checks and cuts, the
# model and output checks of the variants, local packages with and without links, and the hub's
# recovery from a damaged cache, offline and online.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set dorvex-forms-variants
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
logged() {  # logged TEXT: standard error has TEXT
  grep -qF -- "$1" "$scratch/err" || fail "no '$1' in $(cat "$scratch/err")"
}
variants="$(find "$testhub_folder/work" -type d -name variants)"
[ -d "$variants" ] || fail "the hub serves no variants"
export TMPDIR="$testhub_folder/tmp"
mkdir "$TMPDIR"
untouched_temporary() { [ -z "$(ls -A "$TMPDIR")" ] || fail "left in the temporary folder: $(ls -A "$TMPDIR")"; }

# Fetched once; the probabilities sum to 1.
models="$XDG_DATA_HOME/Velomir/Models/dorvex-forms"
velomir 0 choose "the weather today" "rain" "the weather tomorrow" "sun"
printed "selected 1: the weather tomorrow"
awk '$1 ~ /^[0-9]+$/ { sum += $2; n++ } END { exit !(n == 3 && sum > 0.99999 && sum < 1.00001) }' "$scratch/out" ||
  fail "the probabilities: $(cat "$scratch/out")"
[ -d "$models/dorvex_forms_fp16_options32.mlmodelc" ] || fail "no model in $models"
[ "$(grep -c "Host environment: " "$scratch/err")" = 1 ] || fail "the host environment: $(cat "$scratch/err")"
fetched="$(requests)"
[ "$fetched" -gt 0 ] || fail "the first run asked the hub nothing"
velomir 0 choose "the weather today" "rain" "the weather tomorrow" "sun"
[ "$(requests)" = "$fetched" ] || fail "the second run asked the hub: $(cat "$testhub_folder/requests")"

# The inputs: the option count, an empty context or option, the cuts.
velomir 1 choose "the weather today" "rain"
failed "DORVEX-FORMS requires 2–32 options; received 1."
velomir 1 choose "" "rain"
failed "DORVEX-FORMS requires a nonempty context."
velomir 1 choose "context" "a" "" ""
failed "DORVEX-FORMS option 1 is empty."
x224="$(printf '%224s' '' | tr ' ' x)"
velomir 0 choose "$x224" "a" "b"
! grep -q "truncated" "$scratch/out" || fail "224 bytes were cut: $(cat "$scratch/out")"
velomir 0 choose "${x224}x" "$(printf '%97s' '' | tr ' ' y)" "$(printf '%96s' '' | tr ' ' y)"
printed "context truncated"
printed "option 0 truncated"
! grep -q "option 1 truncated" "$scratch/out" || fail "96 bytes were cut"

# The variants: a fourth input, option_ids [1, 32, 95], mass on a padded slot, a NaN logit.
for variant in "four-inputs:Invalid DORVEX-FORMS model: Unexpected input names" \
  "option-ids-95:Invalid DORVEX-FORMS model: Unexpected shape or type for option_ids" \
  "leaked-mass:Invalid DORVEX-FORMS output: Padded options received probability mass" \
  "nan-logit:Invalid DORVEX-FORMS output: Model outputs contain a nonfinite value"; do
  velomir 1 choose --model "$variants/${variant%%:*}.mlmodelc" "a" "a" "b"
  failed "${variant#*:}"
done

# Local packages: compiled in place, copied free of a link, a link to its root refused.
cp -R "$variants/dorvex_forms.mlpackage" "$scratch/pkg.mlpackage"
velomir 0 choose --model "$scratch/pkg.mlpackage" "the weather today" "rain" "the weather tomorrow"
printed "selected 1: the weather tomorrow"
untouched_temporary
weights="$scratch/pkg.mlpackage/Data/com.apple.CoreML/weights/weight.bin"
mv "$weights" "$scratch/weight.bin"
ln -s "$scratch/weight.bin" "$weights"
velomir 0 choose --model "file://$scratch/pkg.mlpackage" "the weather today" "rain" "the weather tomorrow"
printed "selected 1: the weather tomorrow"
untouched_temporary
ln -s "$scratch/pkg.mlpackage" "$scratch/pkg.mlpackage/Data/loop"
velomir 1 choose --model "$scratch/pkg.mlpackage" "a" "a" "b"
failed "Invalid DORVEX-FORMS model: Package contains a symbolic-link cycle"
untouched_temporary
velomir 1 choose --model "$scratch/x.MLPACKAGE" "a" "a" "b"
failed "Invalid DORVEX-FORMS model: Expected a .mlpackage or .mlmodelc URL"
velomir 1 choose --model "https://example.com/pkg.mlpackage" "a" "a" "b"
failed "Invalid DORVEX-FORMS model: A local file URL is required"

# A damaged cache: offline it stays and the load fails; online it is fetched again.
echo damaged > "$models/dorvex_forms_fp16_options32.mlmodelc/model.mil"
velomir 1 choose --offline "the weather today" "rain" "the weather tomorrow"
logged "Offline mode: load failed and re-download blocked. "
grep -qx damaged "$models/dorvex_forms_fp16_options32.mlmodelc/model.mil" || fail "offline, the cache was changed"
before="$(requests)"
velomir 0 choose "the weather today" "rain" "the weather tomorrow"
logged "First load failed: "
logged "Deleting cache and re-downloading…"
logged "Successfully deleted corrupted cache at $models"
printed "selected 1: the weather tomorrow"
[ "$(requests)" -gt "$before" ] || fail "the damaged cache was not fetched again"

#!/bin/sh
# velomir-dev's campplus group as a developer runs it, against quendra-testhub serving the
# generated CAM++ set with a models folder of the test's own: fetched once, then read from the
# cache, fetched again with --force; the diarizer set's voices A and B embedded apart, an MP3 of
# one clip embedded like its WAV; model folders missing the embedder in both forms or holding it
# only as a package, good or broken.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set campplus
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
# cosine A B: the similarity the last run printed for that pair.
cosine() { awk -v a="$scratch/$1" -v b="$scratch/$2" '$1 == "cosine" && $2 == a && $3 == b { print $4 }' "$scratch/out"; }

velomir 0 write-recording voices A2 "$scratch/a1.wav"
velomir 0 write-recording voices A3.1 "$scratch/a2.wav"
velomir 0 write-recording voices B2.5 "$scratch/b1.wav"
velomir 2 write-recording voices C2 "$scratch/c.wav"
expect_in err "'C2'" "a voice the set does not have"

models="$XDG_DATA_HOME/Velomir/Models/campplus"
velomir 0 campplus "$scratch/a1.wav"
expect_in err "Downloading CAM++ models from HuggingFace..." "the first run"
expect_in err "Loaded CAM++ speaker-embedding models" "the first run"
expect_in out "embedding $scratch/a1.wav length 192 norm 1.0000" "the first run"
fetched="$(requests)"
[ "$fetched" -gt 0 ] || fail "the first run asked the hub nothing"
velomir 0 campplus "$scratch/a1.wav" "$scratch/a2.wav" "$scratch/b1.wav"
expect_in err "CAM++ models already present at: $models" "the second run"
[ "$(requests)" = "$fetched" ] || fail "the second run asked the hub: $(cat "$testhub_folder/requests")"
awk -v aa="$(cosine a1.wav a2.wav)" -v ab="$(cosine a1.wav b1.wav)" -v bb="$(cosine a2.wav b1.wav)" \
  'BEGIN { exit !(aa > 0.99 && ab < 0.05 && ab > -0.05 && bb < 0.05 && bb > -0.05) }' ||
  fail "voices A and B: $(cat "$scratch/out")"
velomir 0 campplus --force "$scratch/b1.wav"
expect_in err "Downloading CAM++ models from HuggingFace..." "--force"
[ "$(requests)" -gt "$fetched" ] || fail "--force asked the hub nothing"

# Files go through the converter: an MP3 of a clip embeds like its WAV.
if command -v ffmpeg > /dev/null; then
  ffmpeg -loglevel error -i "$scratch/a1.wav" -codec:a libmp3lame -b:a 128k "$scratch/a1.mp3"
  velomir 0 campplus "$scratch/a1.wav" "$scratch/a1.mp3"
  awk -v c="$(cosine a1.wav a1.mp3)" 'BEGIN { exit !(c > 0.95) }' || fail "the MP3: $(cat "$scratch/out")"
fi

# Model folders of the user's own.
mkdir "$scratch/models"
cp -R "$models/CamPlusPreprocessor.mlmodelc" "$scratch/models/"
velomir 1 campplus --models "$scratch/models" "$scratch/a1.wav"
expect_in err "ASR processing failed: CAM++ model not found: CamPlusPlus" "no embedder"
grep -q "Loaded CAM++" "$scratch/err" && fail "a failed load logged success: $(cat "$scratch/err")"
mkdir "$scratch/models/CamPlusPlus.mlpackage"
velomir 1 campplus --models "$scratch/models" "$scratch/a1.wav"
expect_in err "CamPlusPlus.mlpackage" "a broken package"
grep -q "Loaded CAM++" "$scratch/err" && fail "a failed load logged success: $(cat "$scratch/err")"
rm -r "$scratch/models/CamPlusPlus.mlpackage"
velomir 0 model write-package "$models/CamPlusPlus.mlmodelc" "$scratch/models/CamPlusPlus.mlpackage"
velomir 0 campplus --models "$scratch/models" "$scratch/a1.wav" "$scratch/b1.wav"
expect_in out "embedding $scratch/a1.wav length 192 norm 1.0000" "the embedder as a package"
velomir 2 campplus --force --models "$scratch/models" "$scratch/a1.wav"
velomir 1 campplus "$scratch/absent.wav"
expect_in err "no such file" "a missing file"
echo "campplus: ok"

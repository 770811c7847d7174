#!/bin/sh
# velomir-dev's Nemotron 3 groups as a developer runs them, against quendra-testhub serving the
# generated Nemotron 3 set with a models folder of the test's own: variant names, the release
# marker of the cached folder, the weight files' checks, offline runs with and without a speech
# mask, a stream equal to the offline run, and segments.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set nemotron3
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
repository="$XDG_DATA_HOME/Velomir/Models/nemotron-3-diarization"
marker="$repository/.velomir-nemotron3-weights"

velomir 0 nemotron3-variant fast32-int8
expect_in out "model monolithic/v2/Nemotron3Diarizer_fast32_int8.mlmodelc" "fast32-int8"
velomir 0 nemotron3-variant c128-split-int8
expect_in out "model split/Nemotron3Diarizer_c128_split_int8.mlmodelc" "c128-split-int8"
velomir 1 nemotron3-variant low-int8-int8
velomir 1 nemotron3-variant Fast
velomir 1 nemotron3-variant "fast "
velomir 0 nemotron3-variant fast128
expect_in out "chunk duration 10.24 s" "fast128's chunk"
expect_in out "latency 10.56 s" "fast128's latency"

velomir 0 write-recording voices A1 "$scratch/one-second.wav"
velomir 0 write-recording voices A3,B3 "$scratch/ab.wav"

# A fresh models folder: the model and the silence embedding, then the marker.
velomir 0 nemotron3 --variant low "$scratch/one-second.wav"
expect_in err "Downloading monolithic/v2/Nemotron3Diarizer_low.mlmodelc from Tessolin/nemotron-3-diarization-coreml..." "the download"
expect_in out "chunk cores 0 72" "the chunks"
expect_in out "frames 101" "one second's frames"
[ -f "$repository/learnable_sil_emb.bin" ] || fail "no silence embedding was fetched"
[ ! -e "$repository/pre_encode_proj_t.bin" ] || fail "a monolithic variant fetched the projection"
[ "$(od -c "$marker" | head -n 2)" = "$(printf 'ga-2026-09-23\n' | od -c | head -n 2)" ] || fail "the marker holds $(od -c "$marker")"
before="$(requests)"
velomir 0 nemotron3 --variant low "$scratch/one-second.wav"
[ "$(requests)" = "$before" ] || fail "the cached model asked the hub"
printf 'ga-2026-09-23 \n' > "$marker"
velomir 0 nemotron3 --variant low "$scratch/one-second.wav"
[ "$(requests)" = "$before" ] || fail "a marker with a trailing blank was not kept"
printf 'ga-2026-01-01\n' > "$marker"
velomir 0 nemotron3 --variant low "$scratch/one-second.wav"
expect_in err "Cached Nemotron 3 models are from ga-2026-01-01; replacing with ga-2026-09-23." "another release"
[ "$(requests)" -gt "$before" ] || fail "another release's folder was not fetched again"
# A complete folder without a marker is kept, and gets the marker.
rm "$marker"
before="$(requests)"
velomir 0 nemotron3 --variant low "$scratch/one-second.wav"
[ "$(requests)" = "$before" ] || fail "a complete folder without a marker was fetched again"
[ -f "$marker" ] || fail "no marker was written for a complete folder"

# The weight files are checked: 2,050 bytes are no whole floats, 2,044 are 511. A failed load
# removes the mis-sized file only, and the next run fetches it again.
for size in 2050 2044; do
  truncate -s "$size" "$repository/learnable_sil_emb.bin"
  velomir 1 nemotron3 --variant low "$scratch/one-second.wav"
  [ -f "$marker" ] || fail "a failed load removed the marker"
  before="$(requests)"
  velomir 0 nemotron3 --variant low "$scratch/one-second.wav"
  [ "$(requests)" -gt "$before" ] || fail "the mis-sized embedding of $size bytes was not fetched again"
done
truncate -s 2044 "$repository/learnable_sil_emb.bin"
velomir 1 nemotron3 --variant low "$scratch/one-second.wav"
expect_in err "Failed to load Nemotron 3 diarization model: learnable_sil_emb.bin has 511 floats, expected 512" "a short embedding"
velomir 0 nemotron3 --variant low "$scratch/one-second.wav"

# The split variant: model and projection; without the projection only it is fetched.
velomir 0 nemotron3 --variant fast32-split "$scratch/ab.wav"
[ -f "$repository/pre_encode_proj_t.bin" ] || fail "the split variant fetched no projection"
rm "$repository/pre_encode_proj_t.bin"
logged="$(wc -l < "$testhub_folder/requests")"
velomir 0 nemotron3 --variant fast32-split "$scratch/ab.wav"
tail -n +"$((logged + 1))" "$testhub_folder/requests" | grep "^GET .*/resolve/" > "$scratch/files" || true
[ "$(wc -l < "$scratch/files")" = 1 ] || fail "more than the projection was fetched: $(cat "$scratch/files")"
expect_in files "/pre_encode_proj_t.bin " "the projection alone"
mkdir "$scratch/local"
cp -r "$repository/split/Nemotron3Diarizer_s32_split.mlmodelc" "$repository/learnable_sil_emb.bin" "$scratch/local/"
velomir 1 nemotron3 --variant fast32-split --from "$scratch/local" "$scratch/ab.wav"
expect_in err "Failed to load Nemotron 3 diarization model: Split-graph mode requires pre_encode_proj_t.bin ([1024,512] fp32) in $scratch/local" "no projection"

# Two voices in two slots, from both graphs.
for variant in low fast32-split; do
  velomir 0 nemotron3 --variant $variant "$scratch/ab.wav"
  expect_in out "frames 601" "$variant's frames"
  grep "^segment" "$scratch/out" > "$scratch/segments"
  [ "$(wc -l < "$scratch/segments")" = 2 ] || fail "$variant: $(cat "$scratch/segments")"
  expect_in segments "segment 0 0.00-3.0" "$variant: voice A in slot 0"
  expect_in segments "-6.01 s" "$variant: voice B to the end"
  [ "$(sed -n 2p "$scratch/segments" | cut -d' ' -f2)" = 1 ] || fail "$variant: voice B not in slot 1"
done

# A silent mask skips every chunk.
velomir 0 nemotron3 --variant low --mask all-false "$scratch/one-second.wav"
expect_in out "chunkCount 0 skippedChunks 2" "the skipped chunks"
expect_in out "all zero yes" "the silent frames"
expect_in out "frames 101" "the masked run's frames"

# A stream in 1,600-sample pieces: nothing per process(), then the offline frames from finish().
velomir 0 nemotron3 --variant low --frames "$scratch/one-second.wav"
grep "^frame " "$scratch/out" > "$scratch/offline"
velomir 0 nemotron3 --variant low --stream 1600 --frames "$scratch/one-second.wav"
[ "$(grep -c "^process: 0 chunks, 0 frames" "$scratch/out")" = 10 ] || fail "a process() call returned chunks: $(cat "$scratch/out")"
expect_in out "finish: 2 chunks, 101 frames" "the finish"
expect_in out "finish again: 0 chunks, 0 frames" "the second finish"
grep "^frame " "$scratch/out" > "$scratch/streamed"
cmp -s "$scratch/offline" "$scratch/streamed" || fail "the stream's frames differ from the offline run's"

# Segments: strictly above the threshold and at least 0.05 s.
velomir 0 nemotron3-segments 40 0:10-14
expect_in out "segment 0 0.10-0.15 s" "five frames"
velomir 0 nemotron3-segments 40 0:20-23
expect_in out "no segments" "four frames"
velomir 0 nemotron3-segments 40 0:10-14=0.5
expect_in out "no segments" "a value at the threshold"

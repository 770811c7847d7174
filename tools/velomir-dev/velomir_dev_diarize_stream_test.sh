#!/bin/sh
# velomir-dev diarize-stream against quendra-testhub serving the diarizer set, with a fresh
# models folder: speakers and their boundaries across chunks, times shifted by --start, ids kept
# by a second run, progress, the debug result, chunk settings (refused, cutting nothing, rounded
# to whole seconds), a known speaker, the compute units with and without CI, and a second run
# served from the cache.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set diarizer
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
unset CI
# speakers_are "ID ..." WHAT: the segments' speakers in order.
speakers_are() {
  [ "$(awk '$1 == "speaker" { printf "%s ", $2 }' "$scratch/out")" = "$1 " ] || fail "$2: $(cat "$scratch/out")"
}
# progress_is "FRACTION ..." WHAT
progress_is() {
  [ "$(awk '$1 == "progress" { printf "%s ", $2 }' "$scratch/out")" = "$1 " ] || fail "$2: $(cat "$scratch/out")"
}

velomir 0 write-recording voices A6,B6,A6 "$scratch/v.wav"
velomir 2 write-recording voices A6,X2 "$scratch/x.wav"
expect_match err "'A6,X2'" "a turn of no voice"

# The chunk at 10 s cuts voice B in two; the first chunk's last segment ends with its last frame
# (589 × 0.016875 s); every boundary lies within 0.05 s of its turn.
velomir 0 diarize-stream "$scratch/v.wav"
speakers_are "1 2 2 1" "two voices over two chunks"
expect_match out "^models segmentation all embedding all$" "the compute units without CI"
awk '$1 == "speaker" { n++; s[n] = $3; e[n] = $4 }
     function near(x, y) { return x - y < 0.05 && y - x < 0.05 }
     END { exit !(n == 4 && near(s[1], 0) && near(e[1], 6) && near(s[2], 6) && e[2] == "9.939375" &&
                  near(s[3], 10) && near(e[3], 12) && near(s[4], 12) && near(e[4], 18)) }' "$scratch/out" ||
  fail "the turns' boundaries: $(cat "$scratch/out")"
grep -q "^GET /Tessolin/speaker-diarization-coreml/resolve/" "$testhub_folder/requests" ||
  fail "the first run downloaded nothing: $(cat "$testhub_folder/requests")"
requests_after_first="$(wc -l < "$testhub_folder/requests")"
cp "$scratch/out" "$scratch/first"

# Every time 30 s later; a second call on the same manager keeps the ids; no hub request.
velomir 0 diarize-stream "$scratch/v.wav" --start 30 --twice
awk 'FNR == NR && $1 == "speaker" { s[++n] = $3 + 30; e[n] = $4 + 30 }
     FNR != NR && $1 == "speaker" { m++; if (m > n) m = 1; d = $3 - s[m]; f = $4 - e[m]
                                    if (d > 0.0001 || d < -0.0001 || f > 0.0001 || f < -0.0001) bad = 1; seen++ }
     END { exit bad || seen != 8 }' "$scratch/first" "$scratch/out" || fail "--start 30: $(cat "$scratch/out")"
[ "$(sed -n '/^again$/,$p' "$scratch/out" | awk '$1 == "speaker" { printf "%s ", $2 }')" = "1 2 2 1 " ] ||
  fail "the second call's speakers: $(cat "$scratch/out")"
[ "$(wc -l < "$testhub_folder/requests")" = "$requests_after_first" ] ||
  fail "the second run asked the hub: $(tail -n +"$((requests_after_first + 1))" "$testhub_folder/requests")"

# 25 s: chunks of 10, 10 and 5 s; --debug adds the database and timings whose totals are the
# stage sums, with no audio loading.
velomir 0 write-recording voices A6,B6,A6,B7 "$scratch/long.wav"
velomir 0 diarize-stream "$scratch/long.wav"
progress_is "0.400 0.800 1.000 1.000" "progress over 25 s"
! grep -q "^database \|^timings " "$scratch/out" || fail "a result without --debug: $(cat "$scratch/out")"
velomir 0 --debug diarize-stream "$scratch/long.wav"
[ "$(awk '$1 == "database" { printf "%s ", $2 }' "$scratch/out")" = "1 2 " ] || fail "the database: $(cat "$scratch/out")"
awk '$1 == "timings" { seen = 1
       inference = $7 + $9 + $11; total = $3 + $5 + inference + $13
       if ($5 != "0.000000" || $15 - inference > 0.000003 || inference - $15 > 0.000003 ||
           $17 - total > 0.000004 || total - $17 > 0.000004) bad = 1 }
     END { exit bad || !seen }' "$scratch/out" || fail "the timings: $(cat "$scratch/out")"

# A file without a sample: no segments, progress 1.0 once.
printf 'RIFF\044\000\000\000WAVEfmt \020\000\000\000\001\000\001\000\200\076\000\000\000\175\000\000\002\000\020\000data\000\000\000\000' \
  > "$scratch/empty.wav"
velomir 0 diarize-stream "$scratch/empty.wav"
progress_is "1.000" "an empty file's progress"
expect_match out "^no speakers$" "an empty file"

# Chunk settings: a step of 0 is refused before any chunk; an overlap beyond the chunk cuts
# none; durations round to whole seconds.
velomir 1 diarize-stream --chunk 10 --overlap 10 "$scratch/v.wav"
expect_match err "Chunk overlap (10s) must be shorter than the chunk duration (10s)" "a step of 0"
! grep -q "^progress" "$scratch/out" || fail "a step of 0 ran chunks: $(cat "$scratch/out")"
velomir 0 diarize-stream --overlap 12 "$scratch/v.wav"
progress_is "1.000" "an overlap beyond the chunk"
expect_match out "^no speakers$" "an overlap beyond the chunk"
velomir 0 diarize-stream --chunk 9.5 "$scratch/v.wav"
awk '$1 == "speaker" && $2 == 2 { print $3 }' "$scratch/out" | grep -q "^10.000000$" || fail "--chunk 9.5: $(cat "$scratch/out")"
velomir 0 diarize-stream --chunk 9.4 "$scratch/v.wav"
progress_is "0.500 1.000 1.000" "--chunk 9.4"
awk '$1 == "speaker" && $2 == 2 { print $3 }' "$scratch/out" | grep -q "^9.000000$" || fail "--chunk 9.4: $(cat "$scratch/out")"

# A known speaker loaded first keeps its id: voice A's embedding alternates in sign.
awk 'BEGIN { printf "[{\"id\": \"alice\", \"name\": \"Alice\", \"currentEmbedding\": ["
             for (i = 0; i < 256; i++) printf "%s%s", (i ? "," : ""), (i % 2 ? "-0.0625" : "0.0625")
             printf "], \"duration\": 30, \"createdAt\": 787000000, \"updatedAt\": 787000000, \"updateCount\": 1,"
             printf " \"rawEmbeddings\": [], \"isPermanent\": true}]\n" }' > "$scratch/known.json"
velomir 0 diarize-stream --known "$scratch/known.json" "$scratch/v.wav"
speakers_are "alice 1 1 alice" "a known voice"

# CI, even empty, asks for the CPU and the Neural Engine.
CI= velomir 0 diarize-stream "$scratch/v.wav"
expect_match out "^models segmentation cpuAndNeuralEngine embedding cpuAndNeuralEngine$" "the compute units with CI"

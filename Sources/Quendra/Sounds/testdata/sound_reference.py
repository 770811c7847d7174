#!/usr/bin/python3
"""Recomputes three of the app's sounds in plain Python (the same libm) and compares them byte for
byte with what `quendra --export-sounds` writes; also checks the export's files and statuses.
Usage: sound_reference.py <quendra executable>"""
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE = 44100
TWO_PI = 6.283185307179586

BELL = [(1, 1, 8), (2, 0.06, 16)]
POP = [(1, 1, 16)]
THUMB = [(1, 1, 9), (3, 0.05, 35), (5.4, 0.02, 50)]

# name: (notes as (freq, at, glideTo, glideTime), partials, attack, gain, duration)
SOUNDS = {
    "twoThree-start.wav": ([(523.25, 0.0, None, 0.0), (783.99, 0.09 * 1, None, 0.0)], BELL, 0.01, 0.12, 0.6, False),
    "bubble-stop.wav": ([(720.0, 0.0, 420.0, 0.09)], POP, 0.006, 0.18, 0.25, False),
    "kalimba-start-wake.wav": ([(440.0, 0.0, None, 0.0), (659.25, 0.12 * 1, None, 0.0)], THUMB, 0.003, 0.14, 0.6, True),
}


def wave(notes, partials, attack, gain, duration, wake):
    n = int(duration * RATE)
    buffer = [0.0] * n
    total_amplitude = 0.0
    for _, a, _ in partials:
        total_amplitude = total_amplitude + a
    for freq, at, glide_to, glide_time in notes:
        i0 = int(at * RATE)
        phases = [0.0] * len(partials)
        g = 0.000001 if glide_time <= 0.000001 else glide_time
        d = (glide_to - freq) if glide_to is not None else 0.0
        for i in range(i0, n):
            t = i / RATE - at
            f = freq
            if glide_to is not None:
                u = min(t / g, 1.0)
                f = freq + (u * (d * u)) * (3 - (u + u))
            w = f * TWO_PI
            total = 0.0
            for p, (r, a, decay) in enumerate(partials):
                phases[p] = (w * r) / RATE + phases[p]
                total = total + math.exp(decay * (-t)) * (a * math.sin(phases[p]))
            v = total / total_amplitude
            q = t / attack
            c = q * v if q < 1 else v
            buffer[i] = c + buffer[i]
    for k in range(882):
        buffer[n - 1 - k] = (k / 882) * buffer[n - 1 - k]
    peak = max(abs(x) for x in buffer)
    scale = 0.7 / peak if wake and peak > 0 else gain
    pcm = bytearray()
    for sample in buffer:
        x = scale * sample
        level = max(x, -1.0) * 32767 if x < 1 else 32767
        pcm += struct.pack("<h", int(level))
    header = b"RIFF" + struct.pack("<I", len(pcm) + 36) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) + b"data" + struct.pack("<I", len(pcm))
    return header + bytes(pcm)


def main():
    quendra = sys.argv[1]
    # A build of only some programs (the sanitizer build) leaves quendra unbuilt: skipped, not failed.
    if not os.access(quendra, os.X_OK):
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        folder = os.path.join(scratch, "nested", "sounds")
        env = dict(os.environ, HOME=scratch, XDG_DATA_HOME=scratch, XDG_STATE_HOME=scratch, XDG_CONFIG_HOME=scratch)
        for run in (1, 2):  # the second run replaces the files
            status = subprocess.run([quendra, "--export-sounds", folder], env=env).returncode
            if status != 0:
                failures.append("run %d exited %d" % (run, status))
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        waves = [name for name in names if name.endswith(".wav")]
        if len(waves) != 54 or len(names) != 55 or "styles.js" not in names:
            failures.append("the folder holds %d sounds and %s" % (len(waves), names))
        else:
            with open(os.path.join(folder, "styles.js"), encoding="utf-8") as script:
                text = script.read()
            if not text.startswith("const styles = [") or not text.endswith("];\n") or text.count('"group"') != 18:
                failures.append("styles.js reads " + text[:80])
        for name, sound in SOUNDS.items():
            want = wave(*sound)
            try:
                with open(os.path.join(folder, name), "rb") as file:
                    got = file.read()
            except OSError as error:
                failures.append(str(error))
                continue
            if got != want:
                first = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
                failures.append("%s differs from byte %d (%d bytes, want %d)" % (name, first, len(got), len(want)))
        for name in waves:  # as another program reads them
            probe = subprocess.run(["/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                                    "-of", "csv=p=0", os.path.join(folder, name)], capture_output=True, text=True)
            if probe.returncode != 0 or probe.stdout.strip() != "pcm_s16le,44100,1":
                failures.append("ffprobe reads %s as %r %s" % (name, probe.stdout.strip(), probe.stderr.strip()))
        alone = subprocess.run([quendra, "--export-sounds"], env=env, capture_output=True).returncode
        if alone != 2:
            failures.append("--export-sounds alone exited %d, want 2" % alone)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

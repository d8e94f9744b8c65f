#!/usr/bin/env bash
# Makes the Zelvar's four sounds with sox, from nothing but its synthesiser:
# no recordings go in. The WAVs are kept in the repository beside this
# script (sounds/Zelvar/), so the build needs no sox; run this only to
# change them (Debian: apt-get install sox), then listen and commit.
#
#   sounds/make-sounds.sh [output folder]     (default: sounds/Zelvar)
#
# Every file: 16-bit PCM WAV, mono, 22050 Hz, peaks normalised below full
# scale (no clipping), made the same on every run (sox -R: fixed noise).
#
# Zelvar-Start.wav (3 s), the engine start, played as the aircraft starts
#   rolling: an electric starter whining up from 300 to 650 Hz while the
#   engine turns over against its compressions (a 7 Hz chug), two coughs
#   (noise bursts over a falling low thump), then the engine catching:
#   its firing tone (sawtooth and square, 28 rising to 48 Hz) with exhaust
#   rumble swelling in and settling, then fading out into the engine sound.
# Zelvar-Gear.wav (2.5 s), the nose gear moving: an electric motor and
#   hydraulic pump whirring up to speed (sawtooth 120 to 220 Hz, a 31 Hz
#   gear-tooth flutter, band-passed hiss), running, spinning down, and a
#   clunk as the gear locks (a 70 Hz thump falling to 40 Hz with a metal
#   tick on top).
# Zelvar-Canopy.wav (1.3 s), the canopy opening or closing: a hinge creak
#   (a slow stick-slip buzz, 34 falling to 18 Hz, band-passed around 1.2 kHz
#   so it rasps), then the latch: a bright click, a short 900 Hz ring and a
#   dull thud.
# Zelvar-Eng.wav (1 s, loops), the engine at power in place of the
#   library's stock engine sound: a small four-cylinder pusher at about
#   2400 rpm, its firing and blade-pass tone at 80 Hz (sawtooth) over a
#   40 Hz half-order roughness (square), a 160 Hz harmonic and exhaust
#   rumble (brown noise), with a 20 Hz throb, low-passed to sound through
#   the airframe. Seamless at the loop point: every tone and the throb have
#   a whole number of cycles in the second, and the filters run over three
#   repeats of that second, of which the middle one is kept, so the end
#   flows into the start as the middle second flows into the third.
set -euo pipefail

out="${1:-$(dirname "$0")/Zelvar}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rate=22050
# Repeatable noise, no dither: the same files on every run.
sx() { sox -R -D "$@"; }
# A mono track of `seconds` made by sox's synthesiser: tone SECONDS SYNTH...
tone() {
  local file="$1" seconds="$2"
  shift 2
  sx -n -r "$rate" -c 1 -b 16 "$work/$file" synth "$seconds" "$@"
}
# Mixes tracks (each already placed in time) and normalises the peak.
mix() {
  local file="$1" peak_db="$2"
  shift 2
  local inputs=()
  for track in "$@"; do inputs+=("$work/$track"); done
  sx -m "${inputs[@]}" -r "$rate" -c 1 -b 16 "$out/$file" gain -n "$peak_db"
}

# ---- Engine start ----
# Starter: whine with the chug of the compressions, 0 to 1.3 s.
tone whine.wav 1.3 sawtooth 300-650
sx "$work/whine.wav" "$work/starter.wav" lowpass 1800 tremolo 7 80 \
  fade q 0.05 0 0.15 vol 0.3
tone crank.wav 1.3 brownnoise
sx "$work/crank.wav" "$work/cranking.wav" lowpass 400 tremolo 7 95 \
  fade q 0.05 0 0.2 vol 0.55
# Two coughs, at 1.25 and 1.5 s.
tone thump.wav 0.2 sine 90-35
tone pop.wav 0.2 brownnoise
sx -m "$work/thump.wav" "$work/pop.wav" "$work/cough.wav" lowpass 700 \
  fade p 0.005 0 0.17
sx "$work/cough.wav" "$work/cough1.wav" pad 1.25 vol 0.9
sx "$work/cough.wav" "$work/cough2.wav" pad 1.5 vol 1.0
# The catch: firing tone and exhaust swelling in from 1.7 s.
tone fire.wav 1.3 sawtooth 28-48
tone half.wav 1.3 square 14-24
tone exhaust.wav 1.3 brownnoise
sx -m "$work/fire.wav" "$work/half.wav" "$work/exhaust.wav" \
  "$work/running.wav" lowpass 900 tremolo 9 30 \
  fade t 0.25 0 0.45 pad 1.7
sx "$work/starter.wav" "$work/starter-placed.wav" pad 0
sx "$work/cranking.wav" "$work/cranking-placed.wav" pad 0
mix Zelvar-Start.wav -1 starter-placed.wav cranking-placed.wav \
  cough1.wav cough2.wav running.wav

# ---- Nose gear ----
tone motor.wav 2.1 sawtooth 120-220
tone hiss.wav 2.1 pinknoise
sx -m "$work/motor.wav" "$work/hiss.wav" "$work/whir.wav" \
  bandpass 600 1.2q lowpass 2500 tremolo 31 35 fade t 0.3 0 0.35
tone clunk-low.wav 0.3 sine 70-40
tone clunk-tick.wav 0.04 whitenoise
sx "$work/clunk-tick.wav" "$work/tick.wav" highpass 1500 fade p 0 0 0.035 \
  vol 0.5
sx -m -v 0.45 "$work/clunk-low.wav" -v 0.45 "$work/tick.wav" \
  "$work/clunk.wav" fade p 0.002 0 0.25 pad 2.05 0.15
mix Zelvar-Gear.wav -1 whir.wav clunk.wav

# ---- Canopy ----
tone creak.wav 0.95 sawtooth 34-18
sx "$work/creak.wav" "$work/hinge.wav" bandpass 1200 3q bandpass 1200 3q \
  tremolo 3 40 fade h 0.15 0 0.25 gain -n -4
tone latch-click.wav 0.03 whitenoise
sx "$work/latch-click.wav" "$work/click.wav" highpass 2000 fade p 0 0 0.02
tone latch-ring.wav 0.12 sine 900
sx "$work/latch-ring.wav" "$work/ring.wav" fade p 0 0 0.11 vol 0.35
tone latch-thud.wav 0.15 sine 110-60
sx "$work/latch-thud.wav" "$work/thud.wav" fade p 0.003 0 0.12 vol 0.8
sx -m "$work/click.wav" "$work/ring.wav" "$work/thud.wav" "$work/latch.wav" \
  pad 1.05 0.1
mix Zelvar-Canopy.wav -1 hinge.wav latch.wav

# ---- Engine loop ----
# One second of the raw sources, three times over; the filtered middle
# second is the loop.
tone e-fire.wav 1 sawtooth 80
tone e-half.wav 1 square 40
tone e-harmonic.wav 1 sine 160
tone e-exhaust.wav 1 brownnoise
sx -m -v 0.33 "$work/e-fire.wav" -v 0.17 "$work/e-half.wav" \
  -v 0.1 "$work/e-harmonic.wav" -v 0.4 "$work/e-exhaust.wav" \
  "$work/engine-raw.wav"
sx "$work/engine-raw.wav" "$work/engine-three.wav" repeat 2
sx "$work/engine-three.wav" -r "$rate" -c 1 -b 16 "$out/Zelvar-Eng.wav" \
  gain -6 highpass 30 lowpass 1100 lowpass 1100 tremolo 20 25 trim 1 1 \
  gain -n -3

for f in "$out"/*.wav; do
  printf '%-20s %s\n' "$(basename "$f")" "$(soxi -d "$f")"
done

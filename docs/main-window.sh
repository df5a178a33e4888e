#!/usr/bin/env bash
# Takes docs/main-window.png and docs/main-window-2x.png: the window program
# on a virtual X server (Debian's xvfb) with a show of a dozen slides made
# from the example images, at the normal scale and at twice it
# (QT_SCALE_FACTOR=2), each window cut out of a screen grab (ffmpeg); and
# docs/main-window-too-long.png, a show of 1,000 slides too long for a movie
# with the status line's warning.
#   docs/main-window.sh [path/to/slideshow-maker]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/app/window/slideshow-maker}")
docs=$(realpath docs)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A dozen photos of a trip, copied from the five examples, and a show of
# them with its options; the window opens it with the first slide selected.
mkdir "$work/Trip"
sources=(01_testcard.jpg 02_bars.png 03_pattern.gif 04_colours.bmp 05_gradient.jpg)
delays=(6 4 4 8 6 5 6 4 10 6 4 12)
{
  echo "# Pelmora SlideShow Maker show"
  echo "#size 1280x720"
  echo "#background 202830"
  echo "#center"
  echo "#fade 1"
  for i in $(seq 0 11); do
    source=${sources[$((i % 5))]}
    name=$(printf "IMG_%d.%s" $((2041 + i * 3)) "${source##*.}")
    cp "examples/$source" "$work/Trip/$name"
    printf "%s\tTrip/%s\n" "${delays[$i]}" "$name"
  done
} >"$work/trip.show"

# The same photos a thousand times at 6 s: past the frames a movie holds.
{
  echo "# Pelmora SlideShow Maker show"
  echo "#size 1280x720"
  echo "#center"
  echo "#output $work/Trip.swf"
  for i in $(seq 0 999); do
    j=$((i % 12))
    source=${sources[$((j % 5))]}
    printf "6\tTrip/IMG_%d.%s\n" $((2041 + j * 3)) "${source##*.}"
  done
} >"$work/long.show"

# shot SCALE SCREEN OUT [SHOW]: the window at SCALE on a SCREEN-sized
# display with the show (the trip's by default).
shot() {
  local grab="$work/grab-$1.png"
  PROGRAM=$program SHOW=${4:-$work/trip.show} GRAB=$grab SCREEN=$2 \
    XDG_CONFIG_HOME="$work/config-$1" QT_SCALE_FACTOR=$1 \
    xvfb-run -a -s "-screen 0 ${2}x24 -br" bash -c '
      "$PROGRAM" "$SHOW" &
      pid=$!
      # Time for the checks, the thumbnails and the preview.
      sleep 8
      ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "$SCREEN" -i "$DISPLAY" \
        -frames:v 1 "$GRAB"
      kill "$pid"
    '
  # The window is all that is not the black screen around it.
  local crop
  crop=$(ffmpeg -hide_banner -i "$grab" -vf cropdetect=limit=0:round=2:reset=0:skip=0 -f null - 2>&1 |
    sed -n 's/.*\(crop=[0-9:]*\).*/\1/p' | tail -n 1)
  # A palette of 256 colours keeps the picture small.
  ffmpeg -loglevel error -y -i "$grab" \
    -filter_complex "[0]$crop,split[a][b];[a]palettegen=max_colors=256:stats_mode=full[p];[b][p]paletteuse=dither=none" \
    "$3"
  echo "$3"
}

shot 1 1280x900 "$docs/main-window.png"
shot 2 2400x1700 "$docs/main-window-2x.png"
shot 1 1280x900 "$docs/main-window-too-long.png" "$work/long.show"

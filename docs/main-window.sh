#!/usr/bin/env bash
# Takes docs/main-window.png: starts the window program on a virtual X server
# (Debian's xvfb) and cuts the main window out of a screen grab (ffmpeg).
#   docs/main-window.sh [path/to/slideshow-maker]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/app/window/slideshow-maker}")
out=$(realpath docs)/main-window.png
export PROGRAM=$program OUT=$out
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$PROGRAM" &
  pid=$!
  sleep 3
  # The main window is 403 x 551 and centred on the 1024 x 768 screen.
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1024x768 -i "$DISPLAY" \
    -frames:v 1 -vf crop=403:551:311:109 "$OUT"
  kill "$pid"
'
echo "$out"

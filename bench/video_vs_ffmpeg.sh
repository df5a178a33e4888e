#!/bin/bash
# Plain photo shows as video against the ffmpeg command line: 20 photo-like
# JPEGs of 1920 x 1080, 3 s each, 20 frames a second, written by this
# program (held stills) and by ffmpeg at a constant rate with the same
# encoder settings (x264 preset faster, CRF 20; libvpx-vp9 good, cpu-used 6,
# CRF 31, row-mt, 2 tile columns), for MP4 and WebM. The runs alternate,
# ROUNDS times each (default 3); the medians of wall-clock and processor
# time (user + system) are printed with the machine's load.
#
#   bench/video_vs_ffmpeg.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
slideshow=$build/slideshow
work=$(mktemp -d /tmp/video-vs-ffmpeg.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos"
"$build/bench/photo_inputs" --size 1920x1080 --count 20 --format jpg "$work/photos/p"

declare -A wall cpu
run() {  # name command...
  local t
  /usr/bin/time -o "$work/time" -f '%e %U %S' "${@:2}" >/dev/null 2>&1
  t=$(tail -1 "$work/time")
  wall[$1]+="$(echo "$t" | cut -d' ' -f1) "
  cpu[$1]+="$(echo "$t" | awk '{print $2 + $3}') "
}
vp9=(-c:v libvpx-vp9 -crf 31 -b:v 0 -deadline good -cpu-used 6 -row-mt 1 -tile-columns 2)
x264=(-c:v libx264 -preset faster -crf 20)
cfr=(-framerate 1/3 -start_number 1 -i "$work/photos/p%04d.jpg" -vf fps=20,format=yuv420p)
for ((r = 0; r < rounds; r++)); do
  run program-mp4 "$slideshow" build -q -s fullhd -d 3 -o "$work/show.mp4" "$work/photos"
  run ffmpeg-mp4 ffmpeg -v error -y "${cfr[@]}" "${x264[@]}" "$work/ref.mp4"
  run program-webm "$slideshow" build -q -s fullhd -d 3 -o "$work/show.webm" "$work/photos"
  run ffmpeg-webm ffmpeg -v error -y "${cfr[@]}" "${vp9[@]}" "$work/ref.webm"
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $rounds rounds"
for k in program-mp4 ffmpeg-mp4 program-webm ffmpeg-webm; do
  printf '%-14s wall %6.2f s  cpu %6.2f s\n' "$k" "$(echo "${wall[$k]}" | median)" \
    "$(echo "${cpu[$k]}" | median)"
done

#!/usr/bin/env bash
# Takes docs/captions.png: a title slide and a captioned photo side by side,
# as the web player shows them: two movies of an example image
# that stop on their last slide, grabbed from headless Chromium
# (tests/browser/sample-colours).
#   docs/captions.sh [path/to/slideshow]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/slideshow}")
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp examples/01_testcard.jpg "$work/"
printf '1\t01_testcard.jpg\n#title Summer 2026 | Norway and Sweden\n' >"$work/title.show"
printf '1\t01_testcard.jpg\t\xC3\x85lesund, the harbour at dawn\n' >"$work/caption.show"
for name in title caption; do
  "$program" build -q --no-loop -s 640x480 -o "$work/$name.swf" "@$work/$name.show"
  "$program" play --no-browser "$work/$name.swf" >"$work/play.out" &
  pid=$!
  for _ in $(seq 100); do [ -s "$work/play.out" ] && break; sleep 0.1; done
  url=$(sed -n 's/^Playing .* at //p' "$work/play.out")
  tests/browser/sample-colours "$url" \
    "[{\"at\":2500,\"x\":0.5,\"y\":0.5,\"save\":\"$work/$name.png\"}]" --viewport 640x480 >/dev/null
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  : >"$work/play.out"
done
ffmpeg -loglevel error -y -i "$work/title.png" -i "$work/caption.png" \
  -filter_complex "[0][1]hstack,split[a][b];[a]palettegen=max_colors=256[p];[b][p]paletteuse=dither=none" \
  docs/captions.png
echo docs/captions.png

#!/usr/bin/env bash
# Takes docs/player-page.png: builds a slide show of the example images,
# plays it with 'slideshow play' and grabs the page from headless Chromium
# (tests/browser/sample-colours) a moment into the first slide.
#   docs/player-page.sh [path/to/slideshow]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/slideshow}")
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
"$program" build -o "$work/Examples.swf" -s 800x600 -d 3 examples/*
"$program" play --no-browser "$work/Examples.swf" >"$work/play.out" &
pid=$!
for _ in $(seq 100); do [ -s "$work/play.out" ] && break; sleep 0.1; done
url=$(sed -n 's/^Playing .* at //p' "$work/play.out")
tests/browser/sample-colours "$url" "[{\"at\":1500,\"x\":0.5,\"y\":0.5,\"save\":\"$work/page.png\"}]" \
  --viewport 960x600 >/dev/null
# A palette of 256 colours keeps the picture small.
ffmpeg -loglevel error -y -i "$work/page.png" -vf "split[a][b];[a]palettegen=max_colors=256[p];[b][p]paletteuse=dither=none" \
  docs/player-page.png
echo docs/player-page.png

#!/usr/bin/env bash
# The streaming slide-show build, timed as whole processes against simple
# baselines run in the same session, with its peak memory:
#
#   N JPEGs 1920x1080        slideshow build  vs  cat of the files into one file
#                                             goal: at most 1.3 x
#   N PNGs 1920x1080         slideshow build  vs  png_baseline (one thread:
#                                             libpng decode, zlib level 6, write)
#                                             goal: at most 0.6 x
#   N JPEGs 4000x3000        peak memory at most 64 MiB
#   N PNGs 4000x3000         peak memory at most 64 MiB plus two decoded
#                                             32-bit pictures per worker
#
# and, first, the cost of starting slideshow (--version) next to cat.
#
# Usage: bench/streaming_build.sh [SCRATCH]
#   SCRATCH       folder for the inputs and outputs; the inputs are kept there
#                 and reused by the next run (default: a new folder under /tmp,
#                 removed at the end unless KEEP=1)
# Environment:
#   SCALE=full|small   full: 50 / 10 / 300 / 20 images (default);
#                      small: 10 / 3 / 30 / 6
#   RUNS=N             timed runs of each side for the time goals (default 5);
#                      the best of them is reported, after one warm-up run
#   JOBS=N             passed to the build as --jobs N (default: the build's
#                      own, one worker per core)
#   BUILD_ARGS="..."   more options for every build (e.g. "-s fullhd")
#   BUILD_DIR=DIR      the Release build to use (default build-release/ in the
#                      repository; configured and brought up to date here)
#
# Elapsed time is read from the shell's microsecond clock around
# /usr/bin/time -v (whose own figure has 10 ms steps), less the cost of
# /usr/bin/time itself (the best of timing 'true'); peak memory is its
# "Maximum resident set size". Every input is read once before a show is
# timed, so both sides start with a warm page cache. The table goes to
# stdout, progress to stderr. The exit status is 0 whether or not the goals
# are met; it is 1 only when the tools cannot be built or inputs made.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
scale=${SCALE:-full}
runs=${RUNS:-5}
jobs=${JOBS:-}
build_dir=${BUILD_DIR:-$repo/build-release}
read -r -a build_args <<<"${BUILD_ARGS:-}"

case "$scale" in
  full) n_jpeg=50 n_png=10 n_big_jpeg=300 n_big_png=20 ;;
  small) n_jpeg=10 n_png=3 n_big_jpeg=30 n_big_png=6 ;;
  *)
    echo "streaming_build.sh: SCALE must be full or small, not '$scale'" >&2
    exit 2
    ;;
esac
if ! [[ "$runs" =~ ^[1-9][0-9]?$ ]]; then
  echo "streaming_build.sh: RUNS must be 1 to 99, not '$runs'" >&2
  exit 2
fi
if [ -n "$jobs" ] && ! [[ "$jobs" =~ ^[1-9][0-9]?$ ]]; then
  echo "streaming_build.sh: JOBS must be 1 to 64, not '$jobs'" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "streaming_build.sh: /usr/bin/time is missing (apt-get install time)" >&2
  exit 1
fi

say() { echo "== $*" >&2; }

# ---- the programs

say "building slideshow, png_baseline and photo_inputs in $build_dir"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSLIDESHOW_GUI=OFF >/dev/null
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
if [ "$build_type" != Release ]; then
  echo "streaming_build.sh: warning: $build_dir is a '$build_type' build, not Release" >&2
fi
if ! cmake --build "$build_dir" --target slideshow png_baseline photo_inputs -j2 \
  >"$build_dir/streaming_build.log" 2>&1; then
  tail -n 30 "$build_dir/streaming_build.log" >&2
  echo "streaming_build.sh: the build failed (log: $build_dir/streaming_build.log)" >&2
  exit 1
fi
slideshow=$build_dir/slideshow
png_baseline=$build_dir/bench/png_baseline
photo_inputs=$build_dir/bench/photo_inputs

# ---- the scratch folder

if [ $# -ge 1 ]; then
  scratch=$1
  mkdir -p "$scratch"
  scratch=$(cd "$scratch" && pwd)
  remove_scratch=0
else
  scratch=$(mktemp -d /tmp/slideshow-streaming-XXXXXX)
  remove_scratch=1
  [ "${KEEP:-0}" = 1 ] && remove_scratch=0
fi
out=$scratch/out
rm -rf "$out"
mkdir -p "$out"
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  rm -rf "$out"
  if [ "$remove_scratch" = 1 ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT

# ---- inputs

# make_inputs NAME FORMAT WxH COUNT QUALITY SEED: the folder scratch/NAME
# holding COUNT pictures, made by as many generators as there are cores and
# kept while its recipe stays the same.
make_inputs() {
  local name=$1 format=$2 size=$3 count=$4 quality=$5 seed=$6
  local dir=$scratch/$name
  local recipe="photo_inputs 1 $format $size $count $quality $seed"
  if [ -f "$dir/.recipe" ] && [ "$(cat "$dir/.recipe")" = "$recipe" ]; then
    return 0
  fi
  say "making $count $format pictures of $size in $dir"
  rm -rf "$dir"
  mkdir -p "$dir"
  local parts first=1 i each pids=()
  parts=$(nproc)
  each=$(((count + parts - 1) / parts))
  for ((i = 0; i < parts && first <= count; i++)); do
    local n=$each
    [ $((first + n - 1)) -gt "$count" ] && n=$((count - first + 1))
    "$photo_inputs" --size "$size" --count "$n" --first "$first" --format "$format" \
      --quality "$quality" --seed "$seed" "$dir/photo" &
    pids+=($!)
    first=$((first + n))
  done
  local failed=0
  for i in "${pids[@]}"; do wait "$i" || failed=1; done
  if [ "$failed" = 1 ]; then
    echo "streaming_build.sh: cannot make the pictures in $dir" >&2
    exit 1
  fi
  echo "$recipe" >"$dir/.recipe"
}

# ---- timing

# run_timed STDOUT CMD...: runs CMD under /usr/bin/time -v with its output
# to STDOUT; sets elapsed_us, rss_kb and status.
run_timed() {
  local stdout=$1
  shift
  local t0 t1
  t0=$EPOCHREALTIME
  if /usr/bin/time -v -o "$out/time.txt" "$@" >"$stdout" 2>"$out/stderr.txt"; then
    status=0
  else
    status=$?
  fi
  t1=$EPOCHREALTIME
  elapsed_us=$((${t1/./} - ${t0/./} - overhead_us))
  [ "$elapsed_us" -lt 0 ] && elapsed_us=0
  rss_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$out/time.txt")
  rss_kb=${rss_kb:-0}
}

overhead_us=0
best_us=
for ((i = 0; i < 20; i++)); do
  run_timed /dev/null true
  if [ -z "$best_us" ] || [ "$elapsed_us" -lt "$best_us" ]; then best_us=$elapsed_us; fi
done
overhead_us=$best_us

# measure NAME RESULT STDOUT CMD...: runs CMD (which writes RESULT, removed
# before every run) once untimed unless WARM=0, then COUNT times (default
# RUNS). Records the best and median time, the highest peak memory, the size
# of RESULT and whether every run succeeded, under NAME.
declare -A best median peak size failed
measure() {
  local name=$1 result=$2 stdout=$3
  shift 3
  local count=${COUNT:-$runs} times=() k
  if [ "${WARM:-1}" = 1 ]; then
    rm -f "$result"
    run_timed "$stdout" "$@"
  fi
  failed[$name]=0
  peak[$name]=0
  for ((k = 1; k <= count; k++)); do
    say "$name: run $k of $count"
    rm -f "$result"
    run_timed "$stdout" "$@"
    if [ "$status" != 0 ]; then
      failed[$name]=1
      echo "streaming_build.sh: $name failed (exit status $status):" >&2
      tail -n 5 "$out/stderr.txt" >&2
      break
    fi
    times+=("$elapsed_us")
    [ "$rss_kb" -gt "${peak[$name]}" ] && peak[$name]=$rss_kb
  done
  if [ "${failed[$name]}" = 0 ]; then
    mapfile -t times < <(printf '%s\n' "${times[@]}" | sort -n)
    best[$name]=${times[0]}
    median[$name]=${times[$((count / 2))]}
    size[$name]=$(stat -c %s "$result" 2>/dev/null || echo 0)
  fi
}

# check_build NAME COUNT: the build said it wrote COUNT images, and what
# it wrote starts as a movie does.
check_build() {
  [ "${failed[$1]}" = 0 ] || return 0
  if ! grep -q ": $2 images," "$out/build.txt"; then
    echo "streaming_build.sh: $1 did not report $2 images: $(cat "$out/build.txt")" >&2
    failed[$1]=1
  elif ! head -c 3 "$out/show.swf" | grep -qE '^(FWS|CWS|ZWS)$'; then
    echo "streaming_build.sh: $1 wrote no SWF file" >&2
    failed[$1]=1
  fi
}

build_cmd() {
  local cmd=("$slideshow" build -o "$out/show.swf")
  [ -n "$jobs" ] && cmd+=(--jobs "$jobs")
  cmd+=("${build_args[@]}" "$@")
  printf '%s\0' "${cmd[@]}"
}

warm_cache() { cat "$@" >/dev/null; }

# ---- the shows

make_inputs jpeg-1920x1080 jpg 1920x1080 "$n_jpeg" 90 1
make_inputs png-1920x1080 png 1920x1080 "$n_png" 90 2
make_inputs jpeg-4000x3000 jpg 4000x3000 "$n_big_jpeg" 94 3
make_inputs png-4000x3000 png 4000x3000 "$n_big_png" 90 4

load_start=$(cut -d' ' -f1-3 /proc/loadavg)

# What starting the program costs before any work (its libraries loaded),
# next to starting cat.
say "process start"
for ((r = 1; r <= runs; r++)); do
  WARM=$([ $r = 1 ] && echo 1 || echo 0) COUNT=1 measure "start.build.$r" "$out/none" \
    /dev/null "$slideshow" --version
  WARM=$([ $r = 1 ] && echo 1 || echo 0) COUNT=1 measure "start.cat.$r" "$out/none" \
    /dev/null cat /dev/null
done

files=("$scratch"/jpeg-1920x1080/*.jpg)
warm_cache "${files[@]}"
mapfile -d '' -t cmd < <(build_cmd "${files[@]}")
# Build and baseline alternate run by run, so that a busy moment of the
# machine falls on both alike.
for ((r = 1; r <= runs; r++)); do
  WARM=$([ $r = 1 ] && echo 1 || echo 0) COUNT=1 measure "jpeg.build.$r" "$out/show.swf" \
    "$out/build.txt" "${cmd[@]}"
  check_build "jpeg.build.$r" "$n_jpeg"
  WARM=$([ $r = 1 ] && echo 1 || echo 0) COUNT=1 measure "jpeg.cat.$r" "$out/cat.bin" \
    "$out/cat.bin" cat "${files[@]}"
done

files=("$scratch"/png-1920x1080/*.png)
warm_cache "${files[@]}"
mapfile -d '' -t cmd < <(build_cmd "${files[@]}")
for ((r = 1; r <= runs; r++)); do
  w=$([ $r = 1 ] && echo 1 || echo 0)
  WARM=$w COUNT=1 measure "png.build.$r" "$out/show.swf" "$out/build.txt" "${cmd[@]}"
  check_build "png.build.$r" "$n_png"
  WARM=$w COUNT=1 measure "png.rgb.$r" "$out/baseline.bin" "$out/baseline-rgb.txt" \
    "$png_baseline" -o "$out/baseline.bin" "${files[@]}"
  WARM=$w COUNT=1 measure "png.xrgb.$r" "$out/baseline.bin" "$out/baseline-xrgb.txt" \
    "$png_baseline" --xrgb -o "$out/baseline.bin" "${files[@]}"
done
mapfile -t png_baseline_said < <(cat "$out/baseline-rgb.txt" "$out/baseline-xrgb.txt" 2>/dev/null)

files=("$scratch"/jpeg-4000x3000/*.jpg)
warm_cache "${files[@]}"
mapfile -d '' -t cmd < <(build_cmd "${files[@]}")
WARM=0 COUNT=1 measure bigjpeg.build.1 "$out/show.swf" "$out/build.txt" "${cmd[@]}"
check_build bigjpeg.build.1 "$n_big_jpeg"
rm -f "$out/show.swf"
WARM=0 COUNT=1 measure bigjpeg.cat.1 "$out/cat.bin" "$out/cat.bin" cat "${files[@]}"
rm -f "$out/cat.bin"

files=("$scratch"/png-4000x3000/*.png)
warm_cache "${files[@]}"
mapfile -d '' -t cmd < <(build_cmd "${files[@]}")
WARM=0 COUNT=1 measure bigpng.build.1 "$out/show.swf" "$out/build.txt" "${cmd[@]}"
check_build bigpng.build.1 "$n_big_png"
rm -f "$out/show.swf"
WARM=0 COUNT=1 measure bigpng.rgb.1 "$out/baseline.bin" "$out/baseline.txt" \
  "$png_baseline" -o "$out/baseline.bin" "${files[@]}"
rm -f "$out/baseline.bin"

load_end=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- the table

# combine PREFIX COUNT NAME: the best time, highest peak and last size of the
# runs PREFIX.1 .. PREFIX.COUNT as NAME; NAME fails when any run failed.
combine() {
  local prefix=$1 count=$2 name=$3 k all=()
  failed[$name]=0
  peak[$name]=0
  for ((k = 1; k <= count; k++)); do
    if [ "${failed[$prefix.$k]:-1}" != 0 ]; then
      failed[$name]=1
      continue
    fi
    all+=("${best[$prefix.$k]}")
    [ "${peak[$prefix.$k]}" -gt "${peak[$name]}" ] && peak[$name]=${peak[$prefix.$k]}
    size[$name]=${size[$prefix.$k]}
  done
  if [ "${failed[$name]}" = 0 ]; then
    mapfile -t all < <(printf '%s\n' "${all[@]}" | sort -n)
    best[$name]=${all[0]}
    median[$name]=${all[$((count / 2))]}
  fi
}
for s in start.build start.cat jpeg.build jpeg.cat png.build png.rgb png.xrgb; do
  combine "$s" "$runs" "$s"
done
for s in bigjpeg.build bigjpeg.cat bigpng.build bigpng.rgb; do combine "$s" 1 "$s"; done

workers=${jobs:-$(nproc)}
[ "$workers" -gt "$n_big_png" ] && workers=$n_big_png
# 64 MiB plus two decoded 4000 x 3000 pictures of 4 bytes a pixel per worker.
big_png_goal_kb=$((64 * 1024 + workers * 2 * 4000 * 3000 * 4 / 1024))

met=0
goals=0
# row SHOW BUILD BASELINE RATIO_GOAL PEAK_GOAL_KB: one line of the table;
# RATIO_GOAL (build time / baseline time) or PEAK_GOAL_KB may be '-'.
row() {
  local show=$1 build=$2 base=$3 ratio_goal=$4 peak_goal=$5
  if [ "${failed[$build]}" != 0 ] || { [ "$base" != - ] && [ "${failed[$base]}" != 0 ]; }; then
    printf '%-24s %s\n' "$show" "FAILED (see the messages above)"
    if [ "$ratio_goal" != - ] || [ "$peak_goal" != - ]; then goals=$((goals + 1)); fi
    return
  fi
  local b=${best[$build]} p=${peak[$build]} s=${size[$build]} bt=- ratio=- goal=- result=-
  if [ "$base" != - ]; then
    bt=$(awk -v t="${best[$base]}" 'BEGIN { printf "%.3f s", t / 1e6 }')
    ratio=$(awk -v a="$b" -v c="${best[$base]}" 'BEGIN { if (c > 0) printf "%.2f", a / c; else print "-" }')
  fi
  if [ "$ratio_goal" != - ]; then
    goal="time <= $ratio_goal x"
    goals=$((goals + 1))
    if [ "$ratio" != - ] && awk -v r="$ratio" -v g="$ratio_goal" 'BEGIN { exit !(r + 0 <= g + 0) }'; then
      result=met
      met=$((met + 1))
    else
      result=MISSED
    fi
  elif [ "$peak_goal" != - ]; then
    goal="peak <= $((peak_goal / 1024)) MiB"
    goals=$((goals + 1))
    if [ "$p" -le "$peak_goal" ]; then
      result=met
      met=$((met + 1))
    else
      result=MISSED
    fi
  fi
  printf '%-24s %10s %12s %6s  %-18s %9s %10s  %s\n' "$show" \
    "$(awk -v t="$b" 'BEGIN { printf "%.3f s", t / 1e6 }')" "$bt" "$ratio" "$goal" \
    "$(awk -v k="$p" 'BEGIN { printf "%.1f MiB", k / 1024 }')" \
    "$(awk -v n="$s" 'BEGIN { printf "%.1f MB", n / 1e6 }')" "$result"
}

avg_kb() { stat -c %s "$@" | awk '{ s += $1 } END { printf "%.0f", s / NR / 1024 }'; }

echo
echo "Streaming slide-show build, SCALE=$scale, $(nproc) cores, build type $build_type," \
  "commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)$(
    git -C "$repo" diff --quiet HEAD 2>/dev/null || echo ' (with changes)')"
echo "jobs: ${jobs:-default (one per core)}; build options: ${BUILD_ARGS:-none};" \
  "load average $load_start at the start, $load_end at the end"
echo "inputs: JPEG 1920x1080 $(avg_kb "$scratch"/jpeg-1920x1080/*.jpg) KB," \
  "PNG 1920x1080 $(avg_kb "$scratch"/png-1920x1080/*.png) KB," \
  "JPEG 4000x3000 $(avg_kb "$scratch"/jpeg-4000x3000/*.jpg) KB," \
  "PNG 4000x3000 $(avg_kb "$scratch"/png-4000x3000/*.png) KB on average"
echo "times: best of $runs runs for the start and the 1920x1080 shows, one run for the big ones;" \
  "timer cost ${overhead_us} us taken off"
echo
printf '%-24s %10s %12s %6s  %-18s %9s %10s  %s\n' show build baseline ratio goal peak output result
row "start (--version)" start.build start.cat - -
row "$n_jpeg JPEG 1920x1080" jpeg.build jpeg.cat 1.3 -
row "$n_png PNG 1920x1080" png.build png.rgb 0.6 -
row "  (vs XRGB baseline)" png.build png.xrgb - -
row "$n_big_jpeg JPEG 4000x3000" bigjpeg.build bigjpeg.cat - $((64 * 1024))
row "$n_big_png PNG 4000x3000" bigpng.build bigpng.rgb - "$big_png_goal_kb"
echo
echo "goals met: $met of $goals"
echo
echo "baselines: cat of the JPEG files; png_baseline (one thread) of the PNG files"
printf '  %-26s %10s %10s %9s %10s\n' run best median peak output
for s in start.build start.cat jpeg.build jpeg.cat png.build png.rgb png.xrgb bigjpeg.build bigjpeg.cat \
  bigpng.build bigpng.rgb; do
  [ "${failed[$s]:-1}" = 0 ] || continue
  printf '  %-26s %10s %10s %9s %10s\n' "$s" \
    "$(awk -v t="${best[$s]}" 'BEGIN { printf "%.3f s", t / 1e6 }')" \
    "$(awk -v t="${median[$s]}" 'BEGIN { printf "%.3f s", t / 1e6 }')" \
    "$(awk -v k="${peak[$s]}" 'BEGIN { printf "%.1f MiB", k / 1024 }')" \
    "$(awk -v n="${size[$s]:-0}" 'BEGIN { printf "%.1f MB", n / 1e6 }')"
done
echo "last png_baseline runs of the 1920x1080 PNGs said:"
printf '  %s\n' "${png_baseline_said[@]}"
exit 0

// photo_inputs: writes photo-like test images for the streaming build's
// benchmark script, each one different.
//
//   photo_inputs --size WxH --count N --format jpg|png [--quality Q] [--seed S]
//                [--first I] PREFIX
//
// writes PREFIX0001.jpg ... (or .png), numbered from I (default 1); a
// picture depends only on the seed and its number, so a set may be made by
// several processes at once, each writing a range.
//
// A picture is smooth colour fields at several scales (sky, walls, blurred
// backgrounds), a few sharp-edged objects and sensor grain on every pixel,
// so JPEG and PNG files come out near the size of camera photos of the same
// dimensions (about 420 KB at 1920 x 1080 and quality 90, 3.5 MB at
// 4000 x 3000 and quality 94; PNG about half the raw size).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchFiles.h"

namespace {

// xorshift64*: fast and good enough for pictures.
class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (s_ == 0) s_ = 1;
  }
  uint32_t Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  // Uniform in [0, 1).
  float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint64_t s_;
};

// Random RGB values on a coarse grid, interpolated smoothly between the
// grid points: one octave of "value noise".
class ValueField {
 public:
  ValueField(Random& rng, int width, int height, float cell, float amplitude)
      : cell_(cell),
        cols_(static_cast<int>(width / cell) + 3),
        rows_(static_cast<int>(height / cell) + 3),
        values_(static_cast<std::size_t>(cols_) * rows_ * 3) {
    for (float& v : values_) v = rng.Range(-amplitude, amplitude);
  }

  // Adds the field along row y to sum (3 floats per pixel).
  void AddRow(int y, std::vector<float>& sum) const {
    const float fy = y / cell_;
    const int gy = static_cast<int>(fy);
    const float ty = Smooth(fy - gy);
    const float* r0 = &values_[static_cast<std::size_t>(gy) * cols_ * 3];
    const float* r1 = r0 + static_cast<std::size_t>(cols_) * 3;
    const int width = static_cast<int>(sum.size() / 3);
    for (int x = 0; x < width; ++x) {
      const float fx = x / cell_;
      const int gx = static_cast<int>(fx);
      const float tx = Smooth(fx - gx);
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = static_cast<std::size_t>(gx) * 3 + c;
        const float top = r0[i] + (r0[i + 3] - r0[i]) * tx;
        const float bottom = r1[i] + (r1[i + 3] - r1[i]) * tx;
        sum[static_cast<std::size_t>(x) * 3 + c] += top + (bottom - top) * ty;
      }
    }
  }

 private:
  static float Smooth(float t) { return t * t * (3 - 2 * t); }

  float cell_;
  int cols_, rows_;
  std::vector<float> values_;
};

// A sharp-edged ellipse or rectangle in a colour of its own.
struct Shape {
  bool Round;
  float Cx, Cy, Rx, Ry;
  float Color[3];
  bool Contains(float x, float y) const {
    const float dx = (x - Cx) / Rx, dy = (y - Cy) / Ry;
    return Round ? dx * dx + dy * dy <= 1 : std::fabs(dx) <= 1 && std::fabs(dy) <= 1;
  }
};

class Picture {
 public:
  Picture(int width, int height, uint64_t seed) : width_(width), rng_(seed) {
    const float size = static_cast<float>(std::max(width, height));
    // Large, middle and fine colour variation; the fine octaves are what
    // gives a photo its texture (leaves, fabric, gravel).
    fields_.emplace_back(rng_, width, height, size / 3, 70.0f);
    fields_.emplace_back(rng_, width, height, size / 12, 30.0f);
    fields_.emplace_back(rng_, width, height, std::max(8.0f, size / 200), 14.0f);
    fields_.emplace_back(rng_, width, height, 3.0f, 7.0f);
    for (float& b : base_) b = rng_.Range(70, 180);
    const int shapes = 5 + static_cast<int>(rng_.Next() % 6);
    for (int i = 0; i < shapes; ++i) {
      Shape s{};
      s.Round = rng_.Next() % 2 == 0;
      s.Cx = rng_.Range(0, static_cast<float>(width));
      s.Cy = rng_.Range(0, static_cast<float>(height));
      s.Rx = rng_.Range(size / 30, size / 6);
      s.Ry = rng_.Range(size / 30, size / 6);
      for (float& c : s.Color) c = rng_.Range(-60, 60);
      shapes_.push_back(s);
    }
  }

  // The next row of 8-bit RGB pixels, top row first.
  void NextRow(std::vector<uint8_t>& rgb) {
    std::vector<float> sum(static_cast<std::size_t>(width_) * 3);
    for (int x = 0; x < width_; ++x)
      for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(x) * 3 + c] = base_[c];
    for (const ValueField& f : fields_) f.AddRow(y_, sum);
    rgb.resize(sum.size());
    for (int x = 0; x < width_; ++x) {
      const float* shade = nullptr;
      for (const Shape& s : shapes_)
        if (s.Contains(static_cast<float>(x), static_cast<float>(y_))) shade = s.Color;
      // Grain: a triangular distribution of about +-6 levels, mostly in
      // brightness, a little in colour.
      const float grain = static_cast<float>(static_cast<int>(rng_.Next() % 7) +
                                             static_cast<int>(rng_.Next() % 7) - 6);
      for (int c = 0; c < 3; ++c) {
        float v = sum[static_cast<std::size_t>(x) * 3 + c] + grain;
        if (shade) v += shade[c];
        v += static_cast<float>(static_cast<int>(rng_.Next() % 3) - 1);
        rgb[static_cast<std::size_t>(x) * 3 + c] =
            static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
      }
    }
    ++y_;
  }

 private:
  int width_;
  int y_ = 0;
  Random rng_;
  std::vector<ValueField> fields_;
  float base_[3];
  std::vector<Shape> shapes_;
};

void WriteJpeg(const std::string& name, int w, int h, uint64_t seed, int quality) {
  Picture picture(w, h, seed);
  bench::WriteJpegRows(name, w, h, quality,
                       [&](std::vector<uint8_t>& row) { picture.NextRow(row); });
}

void WritePng(const std::string& name, int w, int h, uint64_t seed) {
  Picture picture(w, h, seed);
  bench::WritePngRows(name, w, h, [&](std::vector<uint8_t>& row) { picture.NextRow(row); });
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: photo_inputs --size WxH --count N --format jpg|png [--quality Q] "
               "[--seed S] [--first I] PREFIX\n");
  std::exit(2);
}

int Number(const std::string& text, int lo, int hi) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    Usage();
  const int v = std::stoi(text);
  if (v < lo || v > hi) Usage();
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0, count = 0, quality = 90, seed = 1, first = 1;
  std::string format, prefix;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--size" && hasValue) {
      const std::string v = argv[++i];
      const std::size_t x = v.find('x');
      if (x == std::string::npos) Usage();
      width = Number(v.substr(0, x), 1, 20000);
      height = Number(v.substr(x + 1), 1, 20000);
    } else if (a == "--count" && hasValue) {
      count = Number(argv[++i], 1, 9999);
    } else if (a == "--first" && hasValue) {
      first = Number(argv[++i], 1, 9999);
    } else if (a == "--quality" && hasValue) {
      quality = Number(argv[++i], 1, 100);
    } else if (a == "--seed" && hasValue) {
      seed = Number(argv[++i], 0, 1000000000);
    } else if (a == "--format" && hasValue) {
      format = argv[++i];
    } else if (!a.empty() && a[0] != '-' && prefix.empty()) {
      prefix = a;
    } else {
      Usage();
    }
  }
  if (width == 0 || count == 0 || prefix.empty() || (format != "jpg" && format != "png")) Usage();
  try {
    for (int i = first; i < first + count; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%04d", i);
      const std::string name = prefix + number + "." + format;
      const uint64_t s = static_cast<uint64_t>(seed) * 100003u + static_cast<uint64_t>(i);
      if (format == "jpg")
        WriteJpeg(name, width, height, s, quality);
      else
        WritePng(name, width, height, s);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "photo_inputs: %s\n", e.what());
    return 1;
  }
  return 0;
}

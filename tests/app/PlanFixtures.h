// Images for plans made in tests: a name and a size, no file behind them.
#pragma once

#include <cstdint>
#include <string>

#include "app/show/Plan.h"

inline PlanImage TestImage(int32_t w, int32_t h, int orientation = 1,
                           const std::string& path = "a.jpg") {
  PlanImage i;
  i.Path = path;
  i.Width = w;
  i.Height = h;
  i.Orientation = orientation;
  return i;
}

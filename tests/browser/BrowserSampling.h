// Colours of a movie playing in headless Chromium, for tests: runs
// tests/browser/sample_colours.mjs on a page address and reads its report.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/PlayerTestUtil.h"

// One place and time to read: AtMs from the start of the movie, X and Y as
// fractions of the page. With Expect ("#rrggbb") and UntilMs > AtMs, the
// colour is read again and again until it is within Tolerance of Expect or
// UntilMs has passed.
struct ColourSample {
  int AtMs = 0;
  double X = 0.5;
  double Y = 0.5;
  int UntilMs = 0;
  std::string Expect;
  int Tolerance = 40;
  std::string SaveScreenshot;  // a PNG of the whole page, taken then
};

// A sample with what the viewer does at AtMs, before the colour is read: a
// key pressed (Playwright's key names: "ArrowRight", "Space", "k"), the
// mouse at X, Y ("click", "dblclick", "move"); and Fullscreen, "true" or
// "false": whether the page's player must be in full screen.
struct ViewerSample : ColourSample {
  std::string Key;
  std::string Mouse;
  std::string Fullscreen;
};

struct SampledColour {
  int AtMs = 0;
  int TakenMs = 0;  // movie time the colour was read at
  int R = 0, G = 0, B = 0;
  bool Matched = false;  // with an expectation: it was met
  std::string Hex;
};

struct SamplingReport {
  int Status = -1;  // of the script: 0 all met, 1 one not met, 2 no page or player
  std::string Renderer;
  std::vector<SampledColour> Samples;
  std::string Json;    // what the script printed
  std::string Errors;  // what it wrote to stderr
};

inline std::string SamplesJson(const std::vector<ViewerSample>& samples) {
  std::string json = "[";
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const ViewerSample& s = samples[i];
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s{\"at\":%d,\"x\":%.4f,\"y\":%.4f", i ? "," : "", s.AtMs, s.X,
                  s.Y);
    json += buf;
    if (s.UntilMs > 0) json += ",\"until\":" + std::to_string(s.UntilMs);
    if (!s.Expect.empty())
      json += ",\"expect\":\"" + s.Expect + "\",\"tolerance\":" + std::to_string(s.Tolerance);
    if (!s.SaveScreenshot.empty()) json += ",\"save\":\"" + s.SaveScreenshot + "\"";
    if (!s.Key.empty()) json += ",\"key\":\"" + s.Key + "\"";
    if (!s.Mouse.empty()) json += ",\"mouse\":\"" + s.Mouse + "\"";
    if (!s.Fullscreen.empty()) json += ",\"fullscreen\":" + s.Fullscreen;
    json += "}";
  }
  return json + "]";
}

inline std::vector<ViewerSample> ViewerSamples(const std::vector<ColourSample>& samples) {
  std::vector<ViewerSample> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) static_cast<ColourSample&>(out[i]) = samples[i];
  return out;
}

inline std::string SamplesJson(const std::vector<ColourSample>& samples) {
  return SamplesJson(ViewerSamples(samples));
}

// Runs the sampling script (a browser of its own, closed at the end).
// scratch is a folder for the script's output files.
inline SamplingReport SampleViewer(const std::string& url, const std::vector<ViewerSample>& samples,
                                   const std::string& scratch,
                                   const std::string& extraOptions = {}) {
  const std::string out = scratch + "/.sample-out", err = scratch + "/.sample-err";
  const std::string cmd = Quote(std::string(SOURCE_DIR) + "/tests/browser/sample-colours") + " " +
                          Quote(url) + " " + Quote(SamplesJson(samples)) + " " + extraOptions +
                          " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
  SamplingReport report;
  const int status = std::system(cmd.c_str());
  report.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  report.Json = ReadText(out);
  report.Errors = ReadText(err);
  unlink(out.c_str());
  unlink(err.c_str());
  std::smatch m;
  if (std::regex_search(report.Json, m, std::regex("\"renderer\":\"([^\"]*)\"")))
    report.Renderer = m[1];
  // One object per sample, in the order given.
  const std::regex sample(
      "\\{\"at\":(\\d+),\"t\":(-?\\d+),\"x\":[^,]*,\"y\":[^,]*,\"colour\":\"(#[0-9a-f]{6})\","
      "\"rgb\":\\[(\\d+),(\\d+),(\\d+)\\],\"tries\":\\d+(,\"match\":(true|false))?"
      "(,\"fullscreen\":(true|false))?\\}");
  for (auto it = std::sregex_iterator(report.Json.begin(), report.Json.end(), sample);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& s = *it;
    SampledColour c;
    c.AtMs = std::stoi(s[1]);
    c.TakenMs = std::stoi(s[2]);
    c.Hex = s[3];
    c.R = std::stoi(s[4]);
    c.G = std::stoi(s[5]);
    c.B = std::stoi(s[6]);
    c.Matched = s[8] == "true";
    report.Samples.push_back(c);
  }
  return report;
}

inline SamplingReport SampleColours(const std::string& url,
                                    const std::vector<ColourSample>& samples,
                                    const std::string& scratch,
                                    const std::string& extraOptions = {}) {
  return SampleViewer(url, ViewerSamples(samples), scratch, extraOptions);
}

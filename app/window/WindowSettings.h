// What the window keeps between sessions, through QSettings under the
// organisation "Pelmora" and the application "slideshow-maker": the show's
// options, the last folders of the choosers, the recent shows and the
// window's geometry, and the result file each saved show last wrote.
// Values out of range read as the defaults.
#pragma once

#include <QSettings>
#include <memory>
#include <string>

#include "app/show/Options.h"

std::unique_ptr<QSettings> OpenWindowSettings();

// The options of the last session (stage size, background, the switches,
// fade, music and result file); defaults where nothing valid is kept.
SlideShowSettings ReadShowSettings(const QSettings& store);
void WriteShowSettings(QSettings& store, const SlideShowSettings& settings);

// The result file Create last wrote for a saved show ("" when none), so
// that writing it again asks nothing while any other file is asked about.
std::string WrittenResultOf(const QSettings& store, const std::string& showFile);
void KeepWrittenResult(QSettings& store, const std::string& showFile, const std::string& result);

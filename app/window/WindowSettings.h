// What the window keeps between sessions, through QSettings under the
// organisation "Pelmora" and the application "slideshow-maker": the show's
// options, the last folders of the choosers, the recent shows and the
// window's geometry. Values out of range read as the defaults.
#pragma once

#include <QSettings>
#include <memory>

#include "app/show/Options.h"

std::unique_ptr<QSettings> OpenWindowSettings();

// The options of the last session (stage size, background, the switches,
// fade, music and result file); defaults where nothing valid is kept.
SlideShowSettings ReadShowSettings(const QSettings& store);
void WriteShowSettings(QSettings& store, const SlideShowSettings& settings);

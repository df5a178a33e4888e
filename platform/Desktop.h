// Opening things on the desktop: whether there is a graphical session, the
// application registered for SWF files, and xdg-open for files, folders and
// addresses.
#pragma once

#include <string>

// True when there is a graphical session to open windows in: DISPLAY or
// WAYLAND_DISPLAY is set and not empty.
bool HasDesktopDisplay();

// The desktop's application for SWF files ("xdg-mime query default
// application/x-shockwave-flash"), or "" when there is none or xdg-mime
// cannot be run.
std::string DesktopSwfApplication();

// Runs "xdg-open TARGET" (a file, folder or address). Its output never
// reaches the terminal: stdout goes to /dev/null, stderr is captured and
// read to its end (or the program's) on a thread the program owns and
// joins at its end, since a browser started by it may write to it for as
// long as it runs. Waits up to waitMilliseconds for xdg-open itself to end;
// returns "" when it succeeded or still runs by then,
// otherwise one line saying what went wrong (with the first line of its
// stderr).
std::string OpenWithDesktop(const std::string& target, int waitMilliseconds = 5000);

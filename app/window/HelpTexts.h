// The Help menu's texts: the keyboard shortcuts (taken from the window's
// own actions, so the list is always the one that works) and About, with
// the program's version and the bundled web player's version and licence.
#pragma once

#include <QList>
#include <QString>

class QAction;

// An HTML table of the actions that have keys, in the order given.
QString ShortcutsText(const QList<QAction*>& actions);
// HTML for the About box.
QString AboutText();

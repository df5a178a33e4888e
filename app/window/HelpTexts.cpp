/*
 * Builds the HTML for the Help menu: a table of the given actions' keyboard shortcuts inside fixed
 * hints, and the About text with the build's version strings.
 */
#include "app/window/HelpTexts.h"

#include <QAction>
#include <QKeySequence>
#include <QStringList>

#ifndef SLIDESHOW_VERSION
// Build-time definitions take precedence; these are used only when the build defines none.
#define SLIDESHOW_VERSION "unknown"
#endif
#ifndef SLIDESHOW_PLAYER_VERSION
#define SLIDESHOW_PLAYER_VERSION "unknown"
#endif
#ifndef SLIDESHOW_PLAYER_LICENSE
#define SLIDESHOW_PLAYER_LICENSE "MIT OR Apache-2.0"
#endif

// Actions without shortcuts are skipped; the others each give one row, in the given order.
QString ShortcutsText(const QList<QAction*>& actions) {
  QString rows;
  for (const QAction* action : actions) {
    if (action->shortcuts().isEmpty()) continue;
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
      keys << key.toString(QKeySequence::NativeText).toHtmlEscaped();
    QString name = action->text();
    // Mnemonic marks and the trailing dots go: "&Open..." is shown as "Open".
    name.remove(QLatin1Char('&'));
    name.remove(QStringLiteral("..."));
    rows += QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                .arg(name.toHtmlEscaped(), keys.join(QStringLiteral(", ")));
  }
  return QStringLiteral(
             "<p>Keys marked on the buttons and labels work with Alt. The keys of the list "
             "(Remove, Select All, Move, Change Delay) work while the list has the "
             "focus.</p><table>%1</table>"
             "<p>Right-click a row for its own menu; drag rows to reorder them, or drop files "
             "and folders from the file manager to add them.</p>")
      .arg(rows);
}

QString AboutText() {
  // Every inserted value is HTML-escaped before it goes into the markup.
  return QStringLiteral(
             "<h3>Pelmora SlideShow Maker %1</h3>"
             "<p>Makes slide shows of your photos as Flash movies (SWF) or videos.</p>"
             "<p>Movies play in the web browser with the bundled Ruffle player %2 "
             "(<a href=\"https://ruffle.rs\">ruffle.rs</a>), licensed under %3; its "
             "licence texts are installed with it (LICENSE_MIT, LICENSE_APACHE).</p>")
      .arg(QStringLiteral(SLIDESHOW_VERSION).toHtmlEscaped(),
           QStringLiteral(SLIDESHOW_PLAYER_VERSION).toHtmlEscaped(),
           QStringLiteral(SLIDESHOW_PLAYER_LICENSE).toHtmlEscaped());
}

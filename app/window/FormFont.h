// The windows' 8-point fonts. The classic Windows faces are named first; where
// they are missing, faces of similar width follow, so that captions fit the
// fixed control positions.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

inline QFont FormFont(const QString& family, bool bold = false) {
  QFont font;
  font.setFamilies({family, QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed")});
  font.setPointSize(8);
  font.setBold(bold);
  return font;
}

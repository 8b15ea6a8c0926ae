/*
 * Builds fonts from one fixed family list, with the second family as the fallback for the first.
 */
#include "platform/ui/style.h"

#include <QStringList>

namespace ui {

QFont Style::systemFont(qreal size, QFont::Weight weight) {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
  // Pixel sizes are whole numbers: 12.5 becomes 13.
  font.setPixelSize(qRound(size));
  font.setWeight(weight);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace ui

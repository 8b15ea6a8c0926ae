#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace ui {
class Button;
}

namespace sharing {

// The look the sharing screens share.
struct ShareScreenParts {
  // The green of the lines under each section.
  static QColor lineColor() { return QColor(17, 131, 48); }
  // A section's footer height: the thinnest line a widget holds.
  static constexpr int kFooterHeight = 1;
  // A footer holding a line `inset` points in from both sides, on `background`.
  static QWidget* footerLine(int inset, const QColor& background, qreal cornerRadius = 1);
  // A white-titled bar button, 88 × 44.
  static ui::Button* barButton(const QString& title);
  // The screen's own background.
  static void paintWhite(QWidget* view);
};

}  // namespace sharing

#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "platform/ui/table_view.h"

class QWidget;

namespace ui {
class Button;
class ViewController;
}  // namespace ui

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
  // Such a button on the right of `screen`'s navigation bar, calling `clicked`.
  static ui::Button* rightBarButton(ui::ViewController* screen, const QString& title,
                                    std::function<void()> clicked);
  // A plain, clear table without separators in `parent`, its rows `Cell`s, fed and steered by
  // `screen`.
  template <class Cell, class Screen>
  static ui::TableView* plainTable(Screen* screen, QWidget* parent) {
    auto* table = new ui::TableView(ui::TableView::TableStyle::Plain, parent);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorsShown(false);
    table->registerCell(Cell::getString(), [] { return new Cell; });
    table->setDataSource(screen);
    table->setDelegate(screen);
    return table;
  }
  // The screen's own background.
  static void paintWhite(QWidget* view);
};

}  // namespace sharing

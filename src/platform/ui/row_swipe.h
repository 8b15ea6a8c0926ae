#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <optional>

#include "platform/ui/table_view.h"

class QContextMenuEvent;
class QVariantAnimation;
class QWindow;

namespace ui {

class Button;
class TableViewCell;

// A table's row actions: follows a touch from its press to tell a leftward slide of one row
// from a scroll, moves the row over its buttons, keeps one row open and closes it again. While
// it follows a touch or a row is open it watches the table's window ahead of every widget, so a
// slide can take a touch the scroller or a control has already seen.
class RowSwipe : public QObject {
 public:
  explicit RowSwipe(TableView* table);

  // A touch went down at `at` (viewport coordinates).
  void pressed(QPoint at);
  // Where the row's cell sits across: 0, or left of 0 while it is slid.
  int cellX(IndexPath path) const;
  // Places the buttons under the row after the table laid its rows out.
  void layout();
  std::optional<IndexPath> openRow() const;
  void close(bool animated);
  // The rows changed under the table: whatever was open is gone at once.
  void reset();
  bool showMenu(TableViewCell* cell, const QContextMenuEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Phase { Idle, Deciding, Sliding, Open, Closing };

  void watch(bool on);
  bool beginSlide();
  void cancelPress();
  void setOffset(qreal offset);
  void animateTo(qreal offset);
  void clearButtons();
  void act(int index);

  TableView* table_;
  Phase phase_ = Phase::Idle;
  QPointer<QWindow> window_;
  QPointF pressAt_;               // window coordinates
  std::optional<IndexPath> row_;  // pressed, sliding or open
  QPointer<QWidget> pressedWidget_;
  QList<RowAction> actions_;
  QList<QPointer<Button>> buttons_;
  int buttonsWidth_ = 0;
  qreal offset_ = 0;
  bool swallowing_ = false;  // a click that closes the open row does nothing more
  QPointer<QVariantAnimation> animation_;
  QMetaObject::Connection editingEnded_;
};

}  // namespace ui

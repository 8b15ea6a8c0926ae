#include "ui_foundation/base_table_view.h"

#include <QAbstractButton>

#include "platform/dlog.h"

BaseTableView::BaseTableView(TableStyle style, QWidget* parent) : ui::TableView(style, parent) {
  myInit();
}

void BaseTableView::myInit() {
  // The scroller hands presses on without delay already; what is left is to list the parts.
  for (QObject* child : children()) {
    if (child->isWidgetType()) DLOG("view %s", child->metaObject()->className());
  }
}

bool BaseTableView::touchesShouldCancelInContentView(QWidget* view) {
  if (qobject_cast<QAbstractButton*>(view)) return true;
  return ui::TableView::touchesShouldCancelInContentView(view);
}

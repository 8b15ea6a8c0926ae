#pragma once

#include "platform/ui/table_view.h"

// A table whose buttons in rows react to a press at once while a drag that starts on one
// still scrolls the table.
class BaseTableView : public ui::TableView {
  Q_OBJECT

 public:
  explicit BaseTableView(TableStyle style = TableStyle::Plain, QWidget* parent = nullptr);

  bool touchesShouldCancelInContentView(QWidget* view) override;

 private:
  void myInit();
};

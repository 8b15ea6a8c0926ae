#pragma once

#include <QString>

#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

// One row of the selection pop-up: a centred title on white over a one-pixel rule.
class SelectMaskViewTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  explicit SelectMaskViewTableViewCell(const QString& reuseIdentifier = getString());

  // The reuse identifier: the class's own name.
  static QString getString() { return QStringLiteral("SelectMaskViewTableViewCell"); }

  QString title() const { return title_; }
  void setTitle(const QString& title);
  bool isSeparated() const { return isSeparated_; }
  void setIsSeparated(bool separated);
  ui::Label* titleLabel() const { return titleLabel_; }
  QWidget* lineView() const { return lineView_; }

 protected:
  void layoutSubviews() override;

 private:
  void myInit();

  QString title_;
  bool isSeparated_ = false;
  ui::Label* titleLabel_ = nullptr;
  QWidget* lineView_ = nullptr;
};

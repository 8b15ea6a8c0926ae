#pragma once

#include "platform/ui/table_view_cell.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace sharing {

// A settings row of the share settings screen: a title, a grey content text and an arrow.
class ShareSSetTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  ShareSSetTableViewCell();
  static QString getString() { return QStringLiteral("ShareSSetTableViewCell"); }

  void setTitle(const QString& title);
  QString title() const { return title_; }
  void setContent(const QString& content);
  QString content() const { return content_; }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Label* contentLabel() const { return contentLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::Label* titleLabel_;
  ui::Button* arrow_;
  ui::Label* contentLabel_;
  QString title_;
  QString content_;
};

}  // namespace sharing

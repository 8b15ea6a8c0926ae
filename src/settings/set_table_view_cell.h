#pragma once

#include <QString>
#include <memory>

#include "platform/ui/table_view_cell.h"

namespace ui {
class ImageView;
class Label;
class Switch;
}  // namespace ui

namespace settings {

// A settings row that opens another screen: title, value text and a grey arrow.
class SetTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  explicit SetTableViewCell(const QString& reuseIdentifier = getString());
  static QString getString() { return QStringLiteral("SetTableViewCell"); }

  void refreshUIWihtTitle(const QString& title);
  void setContent(const QString& content);
  QString content() const { return content_; }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Label* contentLabel() const { return contentLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  QString content_;
  ui::Label* titleLabel_;
  ui::ImageView* arrow_;
  ui::Label* contentLabel_;
  QWidget* separator_;
};

class Set1TableViewCellDelegate {
 public:
  virtual ~Set1TableViewCellDelegate() = default;
  virtual void clickSwitchButton(ui::Switch* /*button*/, int64_t /*index*/) {}
};

// A settings row with an on/off switch whose flips go to the delegate with the row's index.
class Set1TableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  explicit Set1TableViewCell(const QString& reuseIdentifier = getString());
  static QString getString() { return QStringLiteral("Set1TableViewCell"); }

  // Moves the switch without reporting it.
  void refreshUIWihtTitle(const QString& title, bool pushState);
  void setContent(const QString& content);
  QString content() const { return content_; }
  void setDelegate(std::weak_ptr<Set1TableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setIndex(int64_t index) { index_ = index; }
  int64_t index() const { return index_; }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Switch* switchButton() const { return switchButton_; }

 protected:
  void layoutSubviews() override;

 private:
  void switchButtonValueChange();

  std::weak_ptr<Set1TableViewCellDelegate> delegate_;
  int64_t index_ = 0;
  QString content_;
  ui::Label* titleLabel_;
  ui::Switch* switchButton_;
  ui::Label* contentLabel_;
  QWidget* separator_;
};

}  // namespace settings

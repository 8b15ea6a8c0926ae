/*
 * Declares the two table rows of the time zone screen and the interface through which the switch
 * row reports. The screen reaches the subviews through the accessors to set texts and state, and
 * it must call setDelegate() to hear about the switch. Each row's getString() is its default reuse
 * identifier, so cells made without an argument share one identifier per type.
 */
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

class TZSettingSwitchTableviewCellDelegate {
 public:
  virtual ~TZSettingSwitchTableviewCellDelegate() = default;
  // The empty body makes handling optional: a delegate that does not override it ignores the
  // switch. The button passed is the cell's own, so its isOn() is already the new state.
  virtual void clickSwitchButtonWithButton(ui::Switch* /*button*/) {}
};

// The time zone screen's "follow the phone" row.
class TZSettingSwitchTableviewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  explicit TZSettingSwitchTableviewCell(const QString& reuseIdentifier = getString());
  static QString getString() { return QStringLiteral("TZSettingSwitchTableviewCell"); }

  void setDelegate(std::weak_ptr<TZSettingSwitchTableviewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  ui::Switch* switchButton() const { return switchButton_; }
  ui::Label* titleLabel() const { return titleLabel_; }
  QWidget* lineView() const { return lineView_; }

 protected:
  void layoutSubviews() override;

 private:
  void clickSwitchButton();

  // Weak, so a cell never prolongs its delegate's life.
  std::weak_ptr<TZSettingSwitchTableviewCellDelegate> delegate_;
  // The subviews are created as children of contentView(), which owns them; these pointers must
  // not be deleted here.
  ui::Switch* switchButton_;
  ui::Label* titleLabel_;
  QWidget* lineView_;
};

// The time zone screen's zone row: title, the zone's text and an arrow while it can be picked.
class TZSettingLabelTableviewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  explicit TZSettingLabelTableviewCell(const QString& reuseIdentifier = getString());
  static QString getString() { return QStringLiteral("TZSettingLabelTableviewCell"); }

  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Label* contentLabel() const { return contentLabel_; }
  ui::ImageView* nextView() const { return nextView_; }
  QWidget* lineView() const { return lineView_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::Label* titleLabel_;
  ui::Label* contentLabel_;
  ui::ImageView* nextView_;
  QWidget* lineView_;
};

}  // namespace settings

#pragma once

#include "lock_keys/key_model.h"
#include "platform/ui/table_view_cell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace lock_keys {

// One key user: its name over its ID-and-kinds line, an arrow at the right.
class KeysManagerTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  KeysManagerTableViewCell();
  static QString getString() { return QStringLiteral("KeysManagerTableViewCell"); }

  void refreshUI(const KeyModel& model);
  ui::Label* userNameLabel() const { return userNameLabel_; }
  ui::Label* keyTypeLabel() const { return keyTypeLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::ImageView* arrow_;
  ui::Label* userNameLabel_;
  ui::Label* keyTypeLabel_;
};

}  // namespace lock_keys

/*
 * Declares a table row that stores its name and connection state beside the views showing them, so
 * both can be read back directly.
 */
#pragma once

#include <QString>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace onboarding {

// A camera found in range: its name and, while it is connected, a tick.
class ZbBleTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit ZbBleTableViewCell(const QString& reuseIdentifier = getString());
  // Registration and dequeuing must use the same identifier, so both take it from here.
  static QString getString() { return QStringLiteral("ZbBleTableViewCell"); }

  QString title() const { return title_; }
  void setTitle(const QString& title);
  bool connectState() const { return connectState_; }
  void setConnectState(bool connected);
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::ImageView* stateView() const { return stateView_; }

 protected:
  void layoutSubviews() override;

 private:
  // Both views are created in the constructor as children of the content view.
  ui::Label* titleLabel_;
  ui::ImageView* stateView_;
  QString title_;
  bool connectState_ = false;
};

}  // namespace onboarding

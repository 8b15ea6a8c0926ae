#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "platform/ui/button.h"
#include "platform/weak_delegate.h"

namespace account {

class ProtocolViewDelegate {
 public:
  virtual ~ProtocolViewDelegate() = default;
  // Type 1: the check box was flipped, `state` its new value. Type 2: the terms text was
  // tapped, `state` that button's own (never set) selected flag.
  virtual void clickProtocolViewButtonWithType(int64_t /*type*/, bool /*state*/) {}
};

// The terms line under the registration form: a red square check box and the agreement text.
class ProtocolView : public QWidget {
  Q_OBJECT

 public:
  static QColor checkBoxColor() { return {207, 13, 23}; }

  explicit ProtocolView(QWidget* parent = nullptr);

  ui::Button* selectedButton() const { return selectedButton_; }
  ui::Button* readButton() const { return readButton_; }
  ui::Button* hitArea() const { return hitArea_; }
  void setDelegate(std::weak_ptr<ProtocolViewDelegate> delegate) { delegate_.set(delegate); }

  void clickSelectedButton();
  void clickReadButton();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void myInit();
  void layoutParts();

  ui::Button* selectedButton_ = nullptr;
  ui::Button* readButton_ = nullptr;
  ui::Button* hitArea_ = nullptr;
  platform::WeakDelegate<ProtocolViewDelegate> delegate_;
};

}  // namespace account

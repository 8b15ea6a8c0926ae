#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace platform::testing {

// Keys as the user's keyboard sends them: to the widget with the focus, or to the window while
// nothing has it.
class Keyboard {
 public:
  explicit Keyboard(QWidget* window) : window_(window) {}

  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window_, key, modifiers);
  }

  // Tabs forward until `target` has the focus; false when a round of the screen never reaches it.
  bool tabTo(QWidget* target) const {
    for (int i = 0; i < 16 && QApplication::focusWidget() != target; ++i) press(Qt::Key_Tab);
    return QApplication::focusWidget() == target;
  }

 private:
  QWidget* window_;
};

}  // namespace platform::testing

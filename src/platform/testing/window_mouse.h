#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

// Mouse events that travel the real way: through the widget's window to the widget under the
// pointer, with the implicit grab a press gives. QTest's own widget overloads switch to this path
// only under QTEST_QPA_MOUSE_HANDLING, and its functions are inline: one test file defining the
// macro would change them for every other file of the same program.
namespace platform::testing::window_mouse {

inline QWindow* windowOf(QWidget* widget) { return widget->window()->windowHandle(); }

inline QPoint inWindow(QWidget* widget, QPoint pos) {
  if (pos.isNull()) pos = widget->rect().center();
  return widget->mapTo(widget->window(), pos);
}

inline void press(QWidget* widget, QPoint pos = {}, int delay = -1) {
  QTest::mousePress(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, pos), delay);
}

inline void move(QWidget* widget, QPoint pos, int delay = -1) {
  QTest::mouseMove(windowOf(widget), inWindow(widget, pos), delay);
}

inline void release(QWidget* widget, QPoint pos = {}, int delay = -1) {
  QTest::mouseRelease(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, pos), delay);
}

inline void click(QWidget* widget, QPoint pos = {}) {
  QTest::mouseClick(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, pos));
}

inline void doubleClick(QWidget* widget, QPoint pos = {}) {
  QTest::mouseDClick(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, pos));
}

}  // namespace platform::testing::window_mouse

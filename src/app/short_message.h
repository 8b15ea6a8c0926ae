#pragma once

#include <QString>
#include <QWidget>

namespace ui {
class Window;
}

// The app's short message until the foundation's tip takes its place: the text in a dark
// rounded box over the window, gone after 1.5 s or at a tap.
class ShortMessage : public QWidget {
  Q_OBJECT

 public:
  static void show(ui::Window& window, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ShortMessage(ui::Window& window, const QString& text);
  void dismiss();

  ui::Window& window_;
  QString text_;
};

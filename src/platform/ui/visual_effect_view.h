#pragma once

#include <QImage>
#include <QWidget>

namespace ui {

// The phone's dark blur: the view shows what lies behind it blurred and darkened, while its
// own children draw sharp on top. Qt has no live backdrop, so the view renders the widgets
// beneath it each time it paints; an owner whose backdrop changes on its own (video) calls
// update() when it wants the blur to follow.
class VisualEffectView : public QWidget {
  Q_OBJECT

 public:
  explicit VisualEffectView(QWidget* parent = nullptr);

  // What lies behind the view, sharp, at the view's size and the screen's scale.
  QImage backdrop() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui

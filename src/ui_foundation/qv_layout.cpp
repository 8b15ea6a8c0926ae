/*
 * Lays a blur behind a view's content and uses an event filter to copy the view's size to it.
 */
#include "ui_foundation/qv_layout.h"

#include <QEvent>

#include "platform/ui/visual_effect_view.h"

namespace {

// Keeps the blur on its view's edges as the view changes size.
class EdgePin : public QObject {
 public:
  // The blur owns the pin, so deleting the blur also ends the filter.
  EdgePin(QWidget* view, QWidget* pinned) : QObject(pinned), pinned_(pinned) {
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      pinned_->setGeometry(static_cast<QWidget*>(watched)->rect());
    }
    // False lets the view handle the event as well.
    return false;
  }

 private:
  QWidget* pinned_;
};

}  // namespace

ui::VisualEffectView* addBlurEffectView(QWidget* view) {
  auto* blur = new ui::VisualEffectView(view);
  blur->setGeometry(view->rect());
  blur->lower();
  blur->show();
  new EdgePin(view, blur);
  return blur;
}

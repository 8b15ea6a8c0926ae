/*
 * Supplies the widgets and colours that give the sharing screens one look. The footer line and the
 * bar button are created without a parent, so whoever asks for one must place it in a widget or
 * delete it; rightBarButton hands its button to the navigation item itself.
 */
#include "sharing/share_screen_parts.h"

#include <QPalette>
#include <QResizeEvent>

#include "platform/ui/button.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace sharing {
namespace {

// Keeps its line `inset` points in from both sides as it is resized.
class FooterLine : public ui::View {
 public:
  FooterLine(int inset, const QColor& background, qreal radius)
      : inset_(inset), line_(new ui::View(this)) {
    setBackgroundColor(background);
    line_->setBackgroundColor(ShareScreenParts::lineColor());
    line_->setCornerRadius(radius);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    // At a width of 320 and an inset of 10 the line is 300 wide; below twice the inset it shrinks
    // to 0 instead of going negative.
    line_->setGeometry(inset_, 0, std::max(0, width() - 2 * inset_), height());
  }

 private:
  int inset_;
  ui::View* line_;
};

}  // namespace

QWidget* ShareScreenParts::footerLine(int inset, const QColor& background, qreal cornerRadius) {
  return new FooterLine(inset, background, cornerRadius);
}

ui::Button* ShareScreenParts::barButton(const QString& title) {
  auto* button = new ui::Button;
  button->setBackgroundColor(Qt::transparent);
  button->setTitle(title);
  button->setTitleColor(Qt::white);
  button->resize(88, 44);
  return button;
}

ui::Button* ShareScreenParts::rightBarButton(ui::ViewController* screen, const QString& title,
                                             std::function<void()> clicked) {
  ui::Button* button = barButton(title);
  // With the screen as context, Qt drops the connection when the screen is destroyed, so the
  // callback may use the screen.
  QObject::connect(button, &QAbstractButton::clicked, screen, std::move(clicked));
  screen->navigationItem()->setRightBarButtonItem(button);
  return button;
}

void ShareScreenParts::paintWhite(QWidget* view) {
  // Changes a copy of the view's own palette, which leaves its other colours as they were.
  QPalette white = view->palette();
  white.setColor(QPalette::Window, Qt::white);
  view->setPalette(white);
}

}  // namespace sharing

/*
 * Covers the key window with a dim layer and a spinner and swallows the mouse events that reach
 * it. A start adds it to the window that is key at that moment, and a stop takes it off the window
 * that holds it.
 */
#include "ui_foundation/my_indicator_view.h"

#include <QMouseEvent>

#include "platform/ui/style.h"
#include "platform/ui/window.h"

MyIndicatorView::MyIndicatorView() { myInit(); }

void MyIndicatorView::myInit() {
  ui::Window* key = ui::Window::keyWindow();
  const QRect screen(QPoint(0, 0),
                     key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight));
  setGeometry(screen);
  auto* clear = new QWidget(this);
  clear->setGeometry(screen);
  backView_ = new ui::View(this);
  backView_->setGeometry(screen);
  backView_->setBackgroundColor(QColor(0, 0, 0, 128));
  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, this);
  indicatorView_->setGeometry(screen);
  QWidget::hide();
}

void MyIndicatorView::startAnimating() {
  indicatorView_->startAnimating();
  if (ui::Window* key = ui::Window::keyWindow()) key->addOverlay(this);
}

void MyIndicatorView::stopAnimating() {
  indicatorView_->stopAnimating();
  // Before the first start there is no such parent, and a stop then only halts the spinner.
  if (auto* window = qobject_cast<ui::Window*>(parentWidget())) window->removeOverlay(this);
}

void MyIndicatorView::setIsHideMask(bool hide) {
  isHideMask_ = hide;
  backView_->setHidden(hide);
}

// An ignored event would go on to the parent widget, so it is accepted here.
void MyIndicatorView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void MyIndicatorView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

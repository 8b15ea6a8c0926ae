/*
 * Builds a play button and two labels once, then lays them over a reference view on demand.
 * Showing moves the overlay into that view's parent and installs an event filter, through which it
 * follows the view's moves and resizes; hiding undoes both. A tap runs the stored callback and
 * then hides.
 */
#include "live/live_play_btn_view.h"

#include <QEvent>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "ui_foundation/qv_layout.h"

namespace live {
namespace {

constexpr int kPlaySide = 60;

ui::Label* makeLabel(QWidget* parent, qreal fontSize) {
  auto* label = new ui::Label(parent);
  label->setTextColor(Qt::white);
  label->setFont(ui::Style::systemFont(fontSize));
  label->setNumberOfLines(0);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

}  // namespace

LivePlayBtnView::LivePlayBtnView() : QWidget(nullptr) { setupUI(); }

// The getters create the children and must run before layoutContent, which uses the members
// without a null check.
void LivePlayBtnView::setupUI() {
  playBtn();
  titleLabel();
  messageLabel();
  addBlurEffectView(this);
  layoutContent();
}

ui::Button* LivePlayBtnView::playBtn() {
  if (!playBtn_) {
    playBtn_ = new ui::Button(this);
    playBtn_->setImage(ui::Image::named("play_ic"));
    connect(playBtn_, &ui::Button::clicked, this, &LivePlayBtnView::clickPlayBtn);
  }
  return playBtn_;
}

ui::Label* LivePlayBtnView::titleLabel() {
  if (!titleLabel_) titleLabel_ = makeLabel(this, 15);
  return titleLabel_;
}

ui::Label* LivePlayBtnView::messageLabel() {
  if (!messageLabel_) messageLabel_ = makeLabel(this, 14);
  return messageLabel_;
}

void LivePlayBtnView::show(const QString& title, const QString& message, QWidget* referView,
                           std::function<void()> tapBtn) {
  tapBtnBlock_ = std::move(tapBtn);
  titleLabel()->setText(title);
  messageLabel()->setText(message);
  if (!parentWidget() && referView && referView->parentWidget()) {
    referView_ = referView;
    setParent(referView->parentWidget());
    referView->installEventFilter(this);
    setGeometry(referView->geometry());
    raise();
    QWidget::show();
  }
  // New texts can need other heights without any resize, so the layout is run here too.
  layoutContent();
}

void LivePlayBtnView::hidden() {
  if (referView_) referView_->removeEventFilter(this);
  referView_.clear();
  if (!parentWidget()) return;
  hide();
  // Without a parent, the next show takes its attaching branch again.
  setParent(nullptr);
}

void LivePlayBtnView::clickPlayBtn() {
  if (tapBtnBlock_) tapBtnBlock_();
  // Comes after the callback, so the overlay goes even if the callback called show.
  hidden();
}

bool LivePlayBtnView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == referView_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    setGeometry(referView_->geometry());
  }
  return false;
}

void LivePlayBtnView::resizeEvent(QResizeEvent*) { layoutContent(); }

void LivePlayBtnView::layoutContent() {
  const int w = width(), h = height();
  playBtn_->setGeometry((w - kPlaySide) / 2, (h - kPlaySide) / 2, kPlaySide, kPlaySide);
  const int textWidth = qRound(w * 0.94);
  const int x = (w - textWidth) / 2;
  // QRect::bottom() is the last row inside, hence the + 1. At 300 by 200 the button covers rows 70
  // to 129 and the title starts at 140, 282 wide from x 9.
  const int titleTop = playBtn_->geometry().bottom() + 1 + 10;
  titleLabel_->setGeometry(x, titleTop, textWidth, titleLabel_->heightForWidth(textWidth));
  const int messageTop = titleLabel_->geometry().bottom() + 1 + 5;
  messageLabel_->setGeometry(x, messageTop, textWidth, messageLabel_->heightForWidth(textWidth));
}

}  // namespace live

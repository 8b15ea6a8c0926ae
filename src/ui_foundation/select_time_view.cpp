/*
 * Runs a sheet for choosing a time of day: a picker and two buttons on a white panel that slides
 * up over a dimmed backdrop. `show` adds it to the key window, and `hide` slides the panel down
 * and then removes it. Confirm reports the picked time, while Cancel and a tap on the backdrop
 * report a cancel; all three then hide the sheet. `generation_` tells a slide-down whether a newer
 * show has come since.
 */
#include "ui_foundation/select_time_view.h"

#include <QMouseEvent>

#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/touch_stop_view.h"
#include "platform/ui/window.h"
#include "ui_foundation/my_image.h"
#include "ui_foundation/time_of_day.h"

namespace {

constexpr int kButtonHeight = 50;
constexpr int kButtonWidth = 2 * kButtonHeight;
constexpr int kButtonBottom = 25;
constexpr int kPickerTop = 25;
constexpr int kPickerBottom = 100;
constexpr const char* kButtonTitles[2] = {"ConfigViewLanguage12", "ConfigViewLanguage1"};

}  // namespace

SelectTimeView& SelectTimeView::shareManager() {
  // Lives to the end of the process, as the one sheet of the app.
  static SelectTimeView* shared = new SelectTimeView;
  return *shared;
}

SelectTimeView::SelectTimeView() { myInit(); }

void SelectTimeView::myInit() {
  ui::Window* key = ui::Window::keyWindow();
  const QSize screen = key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight);
  // Set before the parts are made, because the backdrop and `panelFrame` read this view's size.
  setGeometry(QRect(QPoint(0, 0), screen));

  backView_ = new ui::View(this);
  backView_->setGeometry(rect());
  backView_->setBackgroundColor(QColor(0, 0, 0, 128));
  backView_->hide();
  new ui::TapGestureRecognizer(backView_, [this](ui::GestureRecognizer&) { clickTap(); });

  // The white panel takes its touches: none reaches the backdrop.
  auto* panel = new ui::TouchStopView(this);
  panel->setBackgroundColor(Qt::white);
  pickerBackView_ = panel;
  pickerBackView_->setGeometry(panelFrame(false));

  const int panelWidth = pickerBackView_->width();
  const int panelHeight = pickerBackView_->height();
  // Index 0 is cancel and 1 is confirm. The titles, key roles and tags share this order, so
  // `kConfirmTag` has to be `kCancelTag + 1`.
  for (int i = 0; i < 2; ++i) {
    auto* button = new ui::Button(pickerBackView_);
    buttons_[i] = button;
    ui::KeyboardNavigation::setKeyRole(*button, i == 0 ? ui::KeyboardNavigation::KeyRole::Cancel
                                                       : ui::KeyboardNavigation::KeyRole::Default);
    button->setBackgroundColor(QColor(255, 128, 0));
    button->setTitle(platform::Strings::get(kButtonTitles[i]));
    button->setTitleColor(Qt::white);
    button->setCornerRadius(5);
    // The middle of the button's half of the panel: at a width of 375 the centres are 94 and 281.
    const int centre = qRound(panelWidth * (i + 0.5) / 2);
    button->setGeometry(centre - kButtonWidth / 2, panelHeight - kButtonBottom - kButtonHeight,
                        kButtonWidth, kButtonHeight);
    // Grey pictures cover the orange: darker when pressed.
    const QRectF frame = button->geometry();
    button->setBackgroundImage(
        ui::Image(MyImage::createImageWithColor(QColor(128, 128, 128), frame)));
    button->setBackgroundImage(
        ui::Image(MyImage::createImageWithColor(QColor(170, 170, 170), frame)),
        ui::Button::Highlighted);
    const int tag = kCancelTag + i;
    connect(button, &ui::Button::clicked, this, [this, tag] { clickButton(tag); });
  }

  datePicker_ = new ui::DatePicker(pickerBackView_);
  // A panel 333 high leaves the picker 208, from 25 to 233, and the buttons start at 258.
  datePicker_->setGeometry(0, kPickerTop, panelWidth, panelHeight - kPickerTop - kPickerBottom);
  QWidget::hide();
}

QRect SelectTimeView::panelFrame(bool up) const {
  const int half = height() / 2;
  // Down is the same size just below the lower edge, so only the position moves. A height of 667
  // gives a half of 333 and a top of 334 when up.
  return QRect(0, up ? height() - half : height(), width(), half);
}

ui::Button* SelectTimeView::viewWithTag(int tag) const {
  if (tag == kCancelTag || tag == kConfirmTag) return buttons_[tag - kCancelTag];
  return nullptr;
}

void SelectTimeView::show() {
  ui::Window* key = ui::Window::keyWindow();
  // Leaves before any state changes, so a call without a key window has no effect.
  if (!key) return;
  ++generation_;
  shown_ = true;
  key->addOverlay(this);
  ui::animateLook(backView_, {0, 1}, {1, 1}, kAnimationMs);
  ui::animateFrame(pickerBackView_, panelFrame(true), kAnimationMs);
}

void SelectTimeView::hide() {
  shown_ = false;
  const int generation = generation_;
  ui::animateLook(backView_, {1, 1}, {0, 1}, kAnimationMs);
  ui::animateFrame(pickerBackView_, panelFrame(false), kAnimationMs, [this, generation](bool) {
    // The sheet was shown again during the slide, so it must stay on its window.
    if (generation != generation_) return;
    if (auto* window = qobject_cast<ui::Window*>(parentWidget())) window->removeOverlay(this);
    QWidget::hide();
  });
}

void SelectTimeView::clickTap() {
  delegate_.call([](SelectTimeViewDelegate& d) { d.cancelSelectTime(); });
  hide();
}

void SelectTimeView::clickButton(int tag) {
  if (tag == kCancelTag) {
    // The same path as a tap on the backdrop, so the delegate cannot tell the two apart.
    clickTap();
  } else if (tag == kConfirmTag) {
    const QString text = time_of_day::text(datePicker_->date().time());
    // The minute is read back from the text, so both values given to the delegate name the same
    // time. Without a minute nothing is reported, yet the sheet still hides.
    if (const auto minute = time_of_day::minuteOfDay(text)) {
      delegate_.call([&](SelectTimeViewDelegate& d) { d.didSelectTimeWithString(text, *minute); });
    }
    hide();
  }
}

void SelectTimeView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SelectTimeView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

/*
 * Lets the user set the two ends of a daily time window with one shared wheel. The layer, panel
 * and wheel are built once with the row and kept between openings. A click on a time button stores
 * its tag in buttonSelect_ and puts the layer over the key window; OK uses that tag to title the
 * right button and to tell the delegate which end changed, then closes the layer. Cancel closes it
 * and changes nothing else.
 */
#include "ui_foundation/detection_time_view.h"

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/touch_stop_view.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "ui_foundation/setting_row.h"
#include "ui_foundation/time_of_day.h"

namespace {

constexpr int kTimeWidth = 60;
constexpr int kTimeRight = 16;   // the end button's right edge from the row's
constexpr int kTimeStride = 90;  // from one time button's right edge to the next
// The time buttons leave a gap from 106 to 76 left of the row's right edge; the dash takes 101 to
// 81, 5 clear of either button.
constexpr int kDashRight = 81;
constexpr int kDashWidth = 20;
constexpr int kPanelButtonWidth = 100;
constexpr int kPanelButtonHeight = 40;
constexpr int kPanelButtonGap = 20;  // from the panel's middle to either button
const QColor kOrange(255, 128, 0);
// Indexed by tag - 1, so the end button's title key comes first and the start button's second.
constexpr const char* kTimeTitles[2] = {"setVCLanguage34", "setVCLanguage33"};

ui::Button* panelButton(QWidget* panel, const char* titleKey) {
  auto* button = new ui::Button(panel);
  button->setTitle(platform::Strings::get(titleKey));
  button->setTitleColor(Qt::black);
  button->setBackgroundColor(kOrange);
  button->setCornerRadius(5);
  return button;
}

}  // namespace

DetectionTimeView::DetectionTimeView() { myInit(); }

DetectionTimeView::~DetectionTimeView() {
  // The layer is in no widget tree while the wheel is closed, and in the window's (borrowed)
  // while it is open: either way it is this row's to delete.
  if (backView_) {
    // A closed layer has no parent, so the cast gives null and only the delete remains. An open
    // one must leave the window's overlays before it is destroyed.
    if (auto* window = qobject_cast<ui::Window*>(backView_->parentWidget())) {
      window->removeOverlay(backView_);
    }
    // The panel, its buttons and the wheel are descendants of the layer and go with it.
    delete backView_;
  }
}

void DetectionTimeView::myInit() {
  titleLabel_ = makeSettingRow(this, Qt::AlignLeft);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);

  for (int i = 0; i < 2; ++i) {
    auto* button = new ui::Button(this);
    timeButtons_[i] = button;
    button->setBorder(1, QColor(128, 128, 128));
    button->setTitle(platform::Strings::get(kTimeTitles[i]));
    button->setTitleColor(Qt::black);
    // The click handler runs long after the loop, so it captures this copy by value.
    const int tag = i + 1;
    connect(button, &ui::Button::clicked, this, [this, tag] { clickButton(tag); });
  }
  auto* dash = new ui::View(this);
  dash->setBackgroundColor(QColor(128, 128, 128));
  dash_ = dash;

  // This first backView() call creates the layer; the direct uses of backView_ below and in
  // closeWheel() depend on it.
  auto* panel = new ui::View(backView());
  panel->setBackgroundColor(ui::Style::background());
  panel_ = panel;
  const QRect layer = backView_->rect();
  // The panel takes the middle half of the layer: at 800 high it runs from 200 to 600.
  panel_->setGeometry(0, layer.height() / 4, layer.width(), layer.height() / 2);
  // Rules along the panel's edges set it off from a screen of the same grey.
  for (const int y : {0, panel_->height() - 1}) {
    auto* rule = new ui::View(panel_);
    rule->setBackgroundColor(ui::Style::separator());
    rule->setGeometry(0, y, panel_->width(), 1);
  }

  // OK sits left of the middle and Cancel right of it. On a panel 400 wide OK spans 80 to 180 and
  // Cancel 220 to 320.
  const int middle = panel_->width() / 2;
  const int buttonTop = panel_->height() - kPanelButtonHeight;
  cancelButton_ = panelButton(panel_, "ConfigViewLanguage12");
  cancelButton_->setGeometry(middle + kPanelButtonGap, buttonTop, kPanelButtonWidth,
                             kPanelButtonHeight);
  connect(cancelButton_, &ui::Button::clicked, this, [this] { clickCancelButton(); });
  okButton_ = panelButton(panel_, "ConfigViewLanguage1");
  okButton_->setGeometry(middle - kPanelButtonGap - kPanelButtonWidth, buttonTop, kPanelButtonWidth,
                         kPanelButtonHeight);
  connect(okButton_, &ui::Button::clicked, this, [this] { clickOkButton(); });
  using Keys = ui::KeyboardNavigation;
  Keys::setKeyRole(*cancelButton_, Keys::KeyRole::Cancel);
  Keys::setKeyRole(*okButton_, Keys::KeyRole::Default);

  datePicker_ = new ui::DatePicker(panel_);
  // The wheel gets the height that the button strip at the bottom leaves free.
  datePicker_->setGeometry(0, 0, panel_->width(), buttonTop);
}

QWidget* DetectionTimeView::backView() {
  if (!backView_) {
    // The clear layer over the whole screen: a touch beside the panel does nothing.
    backView_ = new ui::TouchStopView;
    ui::Window* key = ui::Window::keyWindow();
    // With no key window yet, the style's screen size stands in for the window's.
    backView_->setGeometry(
        QRect(QPoint(0, 0),
              key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight)));
    backView_->hide();
  }
  return backView_;
}

// Any other tag gives null, including the 0 that buttonSelect_ holds until a time button is first
// clicked, so callers check the result.
ui::Button* DetectionTimeView::viewWithTag(int tag) const {
  if (tag == kEndTag || tag == kStartTag) return timeButtons_[tag - 1];
  return nullptr;
}

void DetectionTimeView::resizeEvent(QResizeEvent*) {
  constexpr int kTitleLeft = 16;
  constexpr int kTitleWidth = 100;
  const int h = height(), w = width();
  const int itemHeight = qRound(0.8 * h);
  const int top = (h - itemHeight) / 2;
  titleLabel_->setGeometry(kTitleLeft, top, kTitleWidth, itemHeight);
  for (int i = 0; i < 2; ++i) {
    // Index 0, the end button, is rightmost. In a row 320 wide its right edge is at 304 and it
    // starts at 244; the start button's right edge is 90 further left, at 214, and it starts at
    // 154.
    const int right = w - (kTimeStride * i + kTimeRight);
    timeButtons_[i]->setGeometry(right - kTimeWidth, top, kTimeWidth, itemHeight);
  }
  dash_->setGeometry(w - kDashRight - kDashWidth, h / 2 - 1, kDashWidth, 2);
}

void DetectionTimeView::clickButton(int tag) {
  DLOG("button.tag:%d", tag);
  buttonSelect_ = tag;
  if (ui::Window* key = ui::Window::keyWindow()) key->addOverlay(backView());
}

// The layer's parent is the window only while the wheel is open, so closing twice is harmless. The
// layer is taken off but not deleted, ready for the next opening.
void DetectionTimeView::closeWheel() {
  if (auto* window = qobject_cast<ui::Window*>(backView_->parentWidget())) {
    window->removeOverlay(backView_);
  }
}

void DetectionTimeView::clickCancelButton() {
  DLOG("clickCancelButton, %s", qPrintable(datePicker_->date().toString(Qt::ISODate)));
  closeWheel();
}

void DetectionTimeView::clickOkButton() {
  DLOG("clickOkButton, _buttonSelect:%d", int(buttonSelect_));
  const QString text = time_of_day::text(datePicker_->date().time());
  DLOG("dateString:%s", qPrintable(text));
  if (ui::Button* button = viewWithTag(int(buttonSelect_))) button->setTitle(text);
  // The minute is read back from the text put on the button, so title and report agree: "08:05"
  // gives 8 * 60 + 5 = 485. Text that cannot be read counts as minute 0.
  const qint64 minute = time_of_day::minuteOfDay(text).value_or(0);
  const qint64 type = buttonSelect_;
  // The delegate must not destroy this row during the call, since closeWheel() still uses its
  // members afterwards.
  delegate_.call([&](DetectionTimeViewDelegate& d) { d.responeSetTime(minute, type); });
  closeWheel();
}

// Changes the two titles only; the wheel and the delegate are not involved. Minute 485 shows as
// "8:5" here but as "08:05" once confirmed on the wheel.
void DetectionTimeView::delayDetectionTimeWithStartTime(qint64 startTime, qint64 endTime) {
  DLOG("delayDetectionTimeWithStartTime:startTime %ld, endTime %ld", long(startTime),
       long(endTime));
  timeButtons_[kStartTag - 1]->setTitle(time_of_day::unpaddedText(startTime));
  timeButtons_[kEndTag - 1]->setTitle(time_of_day::unpaddedText(endTime));
}

/*
 * Builds a panel of icon buttons from a device's type and share, and arranges them by the height
 * at hand. refreshUI fills the record list at once and queues the rebuild; refreshSubviews then
 * picks two rows or one, and the align methods place each item through addItem. If the panel is
 * hidden or has no size, layoutPending_ stays set and the next show or resize event finishes the
 * work through layoutForSize. Taps go through btnClick to the stored callback.
 */
#include "live/live_func_view.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <cmath>

#include "platform/main_queue.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace live {
namespace {

constexpr int kInset = 5;
constexpr qreal kTitleGap = 5;
constexpr int kSlideBackMs = 500;

double screenWidth() {
  const ui::Window* key = ui::Window::keyWindow();
  return key ? key->width() : ui::Style::kScreenWidth;
}

// A frame in points onto whole pixels, edges rounded so that neighbours meet.
QRect pixelFrame(const QRectF& frame) {
  const int left = qRound(frame.left());
  const int top = qRound(frame.top());
  // Three items across 100 points get edges 0, 33, 67 and 100, so widths of 33, 34 and 33 with no
  // gap or overlap.
  return QRect(left, top, qRound(frame.right()) - left, qRound(frame.bottom()) - top);
}

}  // namespace

// The button height starts at a sixth of the key window's width plus 30: a width of 375 gives
// 92.5.
LiveFuncView::LiveFuncView(QWidget* parent)
    : ui::View(parent),
      btnHeight_(static_cast<float>(screenWidth() / 6 + 30)),
      scrollView_(new ui::ScrollView(this)),
      shield_(new QWidget(this)) {
  shield_->hide();
  scrollView_->setBounces(true);
  scrollView_->setPagingEnabled(true);
  setContentSize({});
}

void LiveFuncView::setupUI(BtnClickBlock btnClickBlock) {
  btnClickBlock_ = std::move(btnClickBlock);
  setBackgroundColor(Qt::white);
}

void LiveFuncView::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  layoutForSize();
}

void LiveFuncView::showEvent(QShowEvent* event) {
  ui::View::showEvent(event);
  layoutForSize();
}

void LiveFuncView::layoutForSize() {
  shield_->setGeometry(rect());
  scrollView_->setGeometry(rect().adjusted(0, kInset, 0, -kInset));
  // Applies the current content size again, because its lower bound follows the scroll view's new
  // size.
  setContentSize(scrollView_->contentSize());
  // laidOutSize_ is invalid before the first layout and after a clear-up, so a resize alone builds
  // nothing then.
  const bool resized = laidOutSize_.isValid() && laidOutSize_ != scrollView_->size();
  if (layoutPending_ || (resized && !dataSource_.isEmpty())) {
    removeItems();
    refreshSubviews();
  }
}

void LiveFuncView::setContentSize(QSizeF size) {
  // The default size {} is negative and so gives way to the scroll view's own size, which makes it
  // the way to reset the range.
  scrollView_->setContentSize(
      size.toSize().expandedTo(scrollView_->viewport()->size()).expandedTo(scrollView_->size()));
}

QList<int> LiveFuncView::updateDisplayBtnTypes(const devices::DeviceModel& model) const {
  QList<int> types = {LiveFuncButtonTypeRecord, LiveFuncButtonTypeSnapshot};
  const int type = model.device.toInt();
  const bool own = !model.isShare;
  // An owned type 2 device gets five buttons and a shared one with isVideo_intercom four, without
  // transfer. Types 3 and 4 get no transfer even when owned.
  if (type == 2) {
    if (own) {
      types << LiveFuncButtonTypeIntercom << LiveFuncButtonTypeTransfer << LiveFuncButtonTypeUnlock;
    } else if (model.isVideo_intercom) {
      types << LiveFuncButtonTypeIntercom << LiveFuncButtonTypeUnlock;
    }
  } else if (type == 3 || type == 4) {
    if (own || model.isVideo_intercom) types << LiveFuncButtonTypeIntercom;
  } else if (own) {
    types << LiveFuncButtonTypeIntercom << LiveFuncButtonTypeTransfer;
  } else if (model.isVideo_intercom) {
    types << LiveFuncButtonTypeIntercom;
  }
  return types;
}

void LiveFuncView::setupItems(const QList<int>& types) {
  // Only appends, so a caller that wants a fresh list must clear dataSource_ first, as refreshUI
  // does.
  for (int type : types) dataSource_.append(LVBButtonModel::modelWithType(type));
}

void LiveFuncView::refreshUI(const devices::DeviceModelPtr& model) {
  isClearup_ = false;
  // The list is rebuilt here, on the main thread, where the layout and a clear-up read and
  // empty it too: each refresh empties it, appends the new records and only then lays out.
  dataSource_.clear();
  // A null model leaves the list empty, and the queued step then just removes the old buttons.
  if (model) setupItems(updateDisplayBtnTypes(*model));
  // The panel may get its size only in this turn of the loop, as the screen lays itself out.
  platform::MainQueue::async([panel = QPointer<LiveFuncView>(this)] {
    if (!panel) return;
    // Several refreshes in one turn queue several rebuilds; removing first keeps each from
    // doubling the buttons of the one before.
    panel->removeItems();
    panel->refreshSubviews();
  });
}

void LiveFuncView::clearupUI() {
  dataSource_.clear();
  removeItems();
  layoutPending_ = false;
  // Together with the cleared pending flag this keeps later show and resize events from laying out
  // a cleared panel.
  laidOutSize_ = QSize();
  isClearup_ = true;
}

void LiveFuncView::removeItems() {
  // A running slide would go on moving the scroll bar under the new items. Stopping it also
  // deletes it, and the QPointer turns null.
  if (slide_) slide_->stop();
  // A tap's own button may be removed by its callback, so the items go once it has returned.
  for (QWidget* item : items()) {
    item->hide();
    // Taken out of the content view at once, so items() and button() no longer find it while its
    // deletion is pending.
    item->setParent(nullptr);
    item->deleteLater();
  }
  setContentSize({});
}

QList<QWidget*> LiveFuncView::items() const {
  // Direct children are the containers; the buttons inside them are left out.
  return scrollView_->contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void LiveFuncView::refreshSubviews() {
  scrollView_->setGeometry(rect().adjusted(0, kInset, 0, -kInset));
  const float w = scrollView_->width();
  const float h = scrollView_->height();
  // Set again on each attempt, so the flag clears only when a layout really goes ahead.
  layoutPending_ = !isVisible() || w <= 0 || h <= 0;
  if (layoutPending_) return;
  laidOutSize_ = scrollView_->size();
  const auto n = static_cast<int32_t>(dataSource_.size());
  const float b = btnHeight_;
  // With a button height of 90, a height of 180 or more takes two full rows, 150 up to 180 two
  // shrunken rows, and less than 150 a single row.
  if (h >= 2 * b) {
    verticalAlign(w, h, n, false);
  } else if (h >= 2 * b - b / 3) {
    verticalAlign(w, h, n, true);
  } else {
    oneRowOfPage(w, h, n);
  }
}

void LiveFuncView::verticalAlign(float width, float height, int32_t itemCount, bool isZoomOut) {
  const int32_t n = itemCount;
  // A count outside 1 to 8 places nothing. Up to three items share one row over the full height.
  if (n <= 0 || n > 8) return;
  if (n <= 3) {
    const float iw = width / n;
    for (int i = 0; i < n; ++i) {
      addItem(i, [&](QWidget* item) { item->setGeometry(pixelFrame({i * iw, 0, iw, height})); });
    }
    return;
  }
  // Stored in the member because addItem takes the button's side from it. At height 160 each
  // button becomes 80 high and the gap below 0.
  if (isZoomOut) btnHeight_ = height / 2;
  const float rh = height / 2;
  // Four to six items use three columns, seven and eight use four.
  const int c = std::max(3, static_cast<int>(std::ceil(n / 2.0f)));
  const float iw = width / c;
  // A third of the height the buttons leave over: height 200 with buttons of 80 gives about 13.3,
  // so the rows start at 13.3 and 113.3.
  const float gap = (2 * rh - 2 * btnHeight_) / 3;
  int row = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && i % c == 0) ++row;
    int offset = 0;
    // Of five items, i = 3 stays in column 0 and i = 4 moves from column 1 to 2, leaving the
    // middle empty. A lone fourth item moves from column 0 to 1.
    if ((n == 4 && i == 3) || (n == 5 && i == 4)) {
      offset = static_cast<int>(iw);  // the middle column, or the outer ones for two items
    } else if (n == 7 && row == 1) {
      offset = static_cast<int>(iw / 2);  // three items centred under four
    }
    const QRectF frame(offset + (i % c) * iw, row * rh + gap, iw, btnHeight_);
    addItem(i, [&](QWidget* item) { item->setGeometry(pixelFrame(frame)); });
  }
}

void LiveFuncView::oneRowOfPage(float width, float height, int32_t itemCount) {
  const int32_t n = itemCount;
  if (n <= 0 || n > 8) return;  // an empty list has nothing to spread over a page
  if (n <= 4) {
    horizontalAlign(width, height, n, width / n, 1, n);
    return;
  }
  // Five to eight items thus make two pages: five or six give three per page, seven or eight give
  // four.
  const int k = n > 6 ? 4 : 3;
  const int pages = static_cast<int>(std::ceil(static_cast<float>(n) / k));
  const int perPage = static_cast<int>(std::ceil(static_cast<float>(n) / pages));
  horizontalAlign(width, height, n, width / perPage, pages, perPage);
  // Widened before the scroll bar is moved, since a scroll bar clamps its value to its range.
  setContentSize(QSizeF(width * pages, height));
  // Showing the second page and sliding back tells the user that it exists.
  QScrollBar* bar = scrollView_->horizontalScrollBar();
  bar->setValue(qRound(width));
  slide_ = new QPropertyAnimation(bar, "value", bar);
  slide_->setDuration(kSlideBackMs);
  // Read back from the bar, so the slide starts where the bar really stands if the value was
  // clamped.
  slide_->setStartValue(bar->value());
  slide_->setEndValue(0);
  slide_->setEasingCurve(QEasingCurve::InOutQuad);
  // The animation deletes itself at its end, and slide_ turns null with it, which the check in
  // removeItems relies on.
  slide_->start(QAbstractAnimation::DeleteWhenStopped);
}

void LiveFuncView::horizontalAlign(float width, float height, int32_t itemCount, float itemWidth,
                                   int32_t lineNumber, int32_t numberOfRow) {
  const int32_t n = itemCount;
  const int32_t q = numberOfRow;
  if (n <= 0 || q <= 0) return;
  const int rest = n % q;
  int page = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && i % q == 0) ++page;
    QRectF frame(i * itemWidth, 0, itemWidth, height);
    if (lineNumber > 1 && rest != 0 && page == lineNumber - 1) {
      // A partly filled last page spreads its items over the whole page.
      const int pw = static_cast<int>(width / rest);
      frame = QRectF(page * width + (i - page * q) * pw, 0, pw, height);
    }
    addItem(i, [&](QWidget* item) { item->setGeometry(pixelFrame(frame)); });
  }
}

void LiveFuncView::addItem(int index, const std::function<void(QWidget* container)>& createView) {
  if (index < 0 || index >= dataSource_.size()) return;
  auto* container = new QWidget(scrollView_->contentView());
  // Must run before the button is placed, because the button is centred on the container's size.
  createView(container);
  const LVBButtonModel& model = *dataSource_[index];
  auto* btn = new ui::Button(container);
  const QSizeF side(btnHeight_, btnHeight_);
  btn->setGeometry(pixelFrame(QRectF(QPointF(container->width() / 2.0, container->height() / 2.0) -
                                         QPointF(side.width() / 2, side.height() / 2),
                                     side)));
  setupFunctionBtn(btn, model);
  // button() finds a button by this property, and the tap callback can read it to tell which one
  // was hit.
  btn->setProperty("tag", model.buttonType);
  connect(btn, &ui::Button::clicked, this, [this, btn] { btnClick(btn); });
  // A widget added to a parent that is already visible stays hidden until it is shown.
  container->show();
}

void LiveFuncView::setupFunctionBtn(ui::Button* button, const LVBButtonModel& model) {
  const ui::Image image = ui::Image::named(model.imageName);
  const ui::Image selected = ui::Image::named(model.selectedImageName);
  button->setImage(image);
  button->setImage(selected, ui::Button::Selected);
  button->setImage(selected, ui::Button::Highlighted);
  button->setTitle(model.title);
  button->setTitleFont(ui::Style::systemFont(12));
  button->setTitleColor(QColor(128, 128, 128));
  button->setSpacing(0);
  // The title sits under the icon: each is moved across by half the other's width and apart
  // vertically by half the other's height and the gap.
  const QFontMetricsF metrics(button->font());
  const QSizeF label(metrics.horizontalAdvance(model.title), metrics.height());
  QSizeF icon = image.isNull() ? QSizeF() : image.size();
  // Shrinks only an icon larger than the button: 100 by 50 in a button of 80 becomes 80 by 40. The
  // title's insets below need the size as drawn.
  if (!icon.isEmpty()) icon.scale(icon.boundedTo(button->size()), Qt::KeepAspectRatio);
  button->setImageEdgeInsets(QMarginsF(0, 0, -label.width(), label.height() + kTitleGap));
  button->setTitleEdgeInsets(QMarginsF(-icon.width(), icon.height() + kTitleGap, 0, 0));
}

void LiveFuncView::btnClick(ui::Button* button) {
  if (btnClickBlock_) btnClickBlock_(button);
}

void LiveFuncView::clickBtn(int tag) { btnClick(button(tag)); }

ui::Button* LiveFuncView::button(int tag) const {
  // Searches at all depths, since each button sits inside a container; the first match wins.
  for (auto* btn : scrollView_->contentView()->findChildren<ui::Button*>()) {
    if (btn->property("tag").toInt() == tag) return btn;
  }
  return nullptr;
}

void LiveFuncView::setUserInteractionEnabled(bool enabled) {
  // The buttons keep their own look and state; only the touches stop.
  shield_->setHidden(enabled);
  // Raised above the scroll view so that touches meet the shield first. Its hidden state is also
  // what isUserInteractionEnabled reports.
  shield_->raise();
  alpha_ = enabled ? 1.0 : 0.5;
  if (enabled) {
    setGraphicsEffect(nullptr);
  } else {
    // The panel owns the effect, and setting another or null deletes it.
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(alpha_);
    setGraphicsEffect(dim);
  }
}

}  // namespace live

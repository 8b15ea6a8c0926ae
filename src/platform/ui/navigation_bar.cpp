/*
 * Lays out and paints a bar from a NavigationItem, whose views become its children only while they
 * are shown. A new item, a change in it, and a resize of the bar or of a borrowed view all lead to
 * refresh, which hands back the earlier views, takes the current ones and places the left side,
 * the right side and then the title between them. The bars share one appearance object, but title
 * attributes set on a single bar win over it.
 */
#include "platform/ui/navigation_bar.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"

namespace ui {
namespace {

constexpr int kEdge = 4;  // bar items sit this close to the screen edges

NavigationBarAppearance& sharedAppearance() {
  static NavigationBarAppearance appearance;
  return appearance;
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent),
      tint_(Style::accent()),
      titleFont_(Style::boldSystemFont(18)),
      titleColor_(Style::textOnAccent()),
      back_(new Button(this)),
      title_(new Label(this)) {
  back_->setImage(Image::named(QStringLiteral("back_btn_w")));
  back_->hide();
  // The action is looked up at the click, so it can be set or replaced later; with none set a
  // click does nothing.
  connect(back_, &Button::clicked, this, [this] {
    if (backAction_) backAction_();
  });
  title_->setAlignment(Qt::AlignHCenter);
  title_->setAdjustsFontSizeToFitWidth(true);
  title_->setMinimumScaleFactor(0.7);
  title_->setFont(titleFont_);
  applyAppearance();
}

const NavigationBarAppearance& NavigationBar::appearance() { return sharedAppearance(); }

void NavigationBar::setAppearance(const NavigationBarAppearance& appearance) {
  sharedAppearance() = appearance;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* bar = qobject_cast<NavigationBar*>(widget)) bar->applyAppearance();
  }
}

// With no title attributes of its own the bar follows the shared colour, and an invalid one brings
// titleColor_ back. The background is read in paintEvent, so a repaint is enough for it.
void NavigationBar::applyAppearance() {
  if (!ownTitleAttributes_) {
    const QColor shared = sharedAppearance().titleColor;
    title_->setTextColor(shared.isValid() ? shared : titleColor_);
  }
  update();
}

void NavigationBar::setBarTintColor(const QColor& color) {
  tint_ = color;
  update();
}

void NavigationBar::setTitleTextAttributes(const QFont& font, const QColor& color) {
  titleFont_ = font;
  titleColor_ = color;
  ownTitleAttributes_ = true;
  title_->setFont(font);
  title_->setTextColor(color);
}

void NavigationBar::setItem(NavigationItem* item, bool canGoBack) {
  // Setting the same item again keeps its one connection, as a second would refresh twice per
  // change. The refresh below still runs because canGoBack may differ.
  if (item_ != item) {
    if (item_) disconnect(item_, nullptr, this, nullptr);
    item_ = item;
    if (item_) connect(item_, &NavigationItem::changed, this, &NavigationBar::refresh);
  }
  canGoBack_ = canGoBack;
  refresh();
}

// A view that has moved to another parent stays there, and a destroyed one reads as null. The
// others end up without a parent, so this bar no longer deletes them.
void NavigationBar::releaseBorrowed() {
  for (const auto& view : borrowed_) {
    if (!view) continue;
    view->removeEventFilter(this);
    if (view->parentWidget() == this) view->setParent(nullptr);
  }
  borrowed_.clear();
}

void NavigationBar::refresh() {
  // Placing a borrowed view can resize it, and the event filter would then start another refresh
  // inside this one; laying_ prevents that.
  laying_ = true;
  releaseBorrowed();
  const int top = Style::kStatusBarHeight;
  const int h = Style::kNavigationBarHeight;
  auto borrow = [&](QWidget* view) {
    // Reparenting keeps a hide the owner asked for; anything else shows.
    const bool ownerHid = view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->isHidden();
    view->setParent(this);
    if (!ownerHid) view->show();
    view->installEventFilter(this);
    borrowed_.append(view);
  };

  int left = kEdge;
  int right = width() - kEdge;
  QWidget* leftView = item_ ? item_->leftBarButtonItem() : nullptr;
  back_->setVisible(!leftView && canGoBack_ && item_ && !item_->hidesBackButton());
  if (leftView) {
    borrow(leftView);
    const QSize s = leftView->size().isEmpty() ? leftView->sizeHint() : leftView->size();
    leftView->setGeometry(left, top + (h - s.height()) / 2, s.width(), s.height());
    left += s.width();
  } else if (back_->isVisible()) {
    back_->setGeometry(left, top, h, h);
    left += h;
  }
  if (item_) {
    for (const auto& view : item_->rightBarButtonItems()) {
      if (!view) continue;
      borrow(view);
      const QSize s = view->size().isEmpty() ? view->sizeHint() : view->size();
      right -= s.width();
      view->setGeometry(right, top + (h - s.height()) / 2, s.width(), s.height());
    }
  }
  // The title stays centred on the bar, narrowed evenly so it clears the items on both sides.
  const int side = std::max(left, width() - right) + 4;
  // On a 320-wide bar with a 44-wide back button and one 40-wide right item, left is 48 and right
  // 276, so side is max(48, 44) + 4 = 52 and the title gets 216.
  const QRect middle(side, top, std::max(0, width() - 2 * side), h);
  QWidget* titleView = item_ ? item_->titleView() : nullptr;
  title_->setVisible(!titleView && item_);
  if (titleView) {
    borrow(titleView);
    QSize s = titleView->size().isEmpty() ? titleView->sizeHint() : titleView->size();
    s = s.boundedTo(middle.size());
    titleView->setGeometry(
        QRect(QPoint(0, 0), s).translated(middle.center() - QRect(QPoint(0, 0), s).center()));
  } else if (item_) {
    title_->setText(item_->title());
    title_->setGeometry(middle);
  }
  laying_ = false;
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && !laying_) refresh();
  return QWidget::eventFilter(watched, event);
}

void NavigationBar::resizeEvent(QResizeEvent*) { refresh(); }

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const NavigationBarAppearance& look = sharedAppearance();
  if (look.backgroundImage.isNull())
    p.fillRect(rect(), tint_);
  else
    look.backgroundImage.draw(p, rect());
  if (look.showsShadow) {
    p.fillRect(QRectF(0, height() - Style::kHairline, width(), Style::kHairline),
               tint_.darker(120));
  }
}

}  // namespace ui

/*
 * Keeps the views a screen gives its navigation bar and owns them from the moment they are set.
 * The view setters delete what they replace, take the new view off its old parent and then emit
 * `changed`, so a listener sees the finished state.
 */
#include "platform/ui/navigation_item.h"

namespace ui {

NavigationItem::NavigationItem(QObject* parent) : QObject(parent) {}

NavigationItem::~NavigationItem() {
  drop(titleView_);
  drop(left_);
  for (const auto& view : right_) drop(view);
}

void NavigationItem::adopt(QWidget* view) {
  // Parked off screen until a bar shows it; a view its owner hid stays hidden in the bar.
  if (view) view->setParent(nullptr);
}

void NavigationItem::drop(QWidget* view) { delete view; }

void NavigationItem::setTitle(const QString& title) {
  title_ = title;
  emit changed();
}

void NavigationItem::setTitleView(QWidget* view) {
  // Setting the same view again must stop here, or the drop below would delete the view about to
  // be stored.
  if (view == titleView_) return;
  drop(titleView_);
  titleView_ = view;
  adopt(view);
  emit changed();
}

void NavigationItem::setLeftBarButtonItem(QWidget* view) {
  if (view == left_) return;
  drop(left_);
  left_ = view;
  adopt(view);
  emit changed();
}

void NavigationItem::setRightBarButtonItem(QWidget* view) {
  setRightBarButtonItems(view ? QList<QWidget*>{view} : QList<QWidget*>{});
}

void NavigationItem::setRightBarButtonItems(const QList<QWidget*>& views) {
  // Views found in both lists survive, so a caller can reorder or extend the items.
  for (const auto& old : right_) {
    if (!views.contains(old.data())) drop(old);
  }
  right_.clear();
  for (QWidget* view : views) {
    right_.append(view);
    adopt(view);
  }
  emit changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
  hidesBackButton_ = hides;
  emit changed();
}

}  // namespace ui

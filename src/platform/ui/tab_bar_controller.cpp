/*
 * Holds a list of screens, shows one of them and keeps the tab bar in step with it. Bar taps and
 * the Ctrl+digit shortcuts meet in tapTab, which asks one hook, switches through setSelectedIndex
 * and then tells a second hook. When the controller is itself on show, a switch is bracketed by
 * begin and end appearance calls on the old and the new screen. Geometry and bar visibility are
 * set in layoutTabs alone, so whatever affects them ends by calling it.
 */
#include "platform/ui/tab_bar_controller.h"

#include <QApplication>
#include <QShortcut>

#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/window.h"

namespace ui {

TabBarController::TabBarController() : bar_(new TabBar(this)) {
  bar_->setTapHandler([this](int index) { tapTab(index); });
  // The nine shortcuts exist whatever the number of tabs; tapTab drops an index beyond the last.
  for (int i = 0; i < 9; ++i) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)), this);
    connect(shortcut, &QShortcut::activated, this, [this, i] {
      auto* window = qobject_cast<Window*>(this->window());
      QWidget* front = window ? KeyboardNavigation::front(*window) : nullptr;
      // The shortcut acts only if the frontmost widget is this controller or contains it, so a
      // pop-up above blocks it.
      const bool inFront = front && (front == this || front->isAncestorOf(this));
      if (inFront && bar_->isVisible()) tapTab(i);
    });
  }
}

TabBarController::~TabBarController() {
  for (const auto& tab : tabs_) {
    // Qt deletes child widgets along with their parent, but these are owned by shared pointers, so
    // they are detached before the base destructor runs.
    tab->setParentViewController(nullptr);
    detachChildWidget(tab.get());
  }
}

ViewController* TabBarController::selectedViewController() const {
  return selected_ >= 0 && selected_ < int(tabs_.size()) ? tabs_[selected_].get() : nullptr;
}

void TabBarController::setViewControllers(Screens screens) {
  const bool live = appearance() == Appearance::Appeared;
  // This reference keeps the old screen alive until its transition ends, even when the new list no
  // longer holds it.
  std::shared_ptr<ViewController> old = selected_ >= 0 ? tabs_[selected_] : nullptr;
  Screens removed;
  for (const auto& tab : tabs_) {
    if (std::find(screens.begin(), screens.end(), tab) == screens.end()) removed.push_back(tab);
  }
  tabs_ = std::move(screens);
  QList<TabBarItem*> items;
  for (const auto& tab : tabs_) {
    tab->setParentViewController(this);
    tab->setParent(this);
    tab->hide();
    items.append(tab->tabBarItem());
  }
  bar_->setItems(items);
  // The selection goes back to the first tab even if the former one is still in the list.
  selected_ = tabs_.empty() ? -1 : 0;
  bar_->setSelectedIndex(selected_);
  std::shared_ptr<ViewController> now = tabs_.empty() ? nullptr : tabs_.front();
  // A screen that was selected and is now first gets no appearance calls, although it is hidden
  // and shown again here.
  const bool change = live && old != now;
  if (change && old) old->beginAppearanceTransition(false, false);
  if (change && now) now->beginAppearanceTransition(true, false);
  if (now) {
    now->view();
    now->show();
  }
  layoutTabs();
  if (change && old) old->endAppearanceTransition();
  if (change && now) now->endAppearanceTransition();
  // Removed screens are detached after the end calls, so the outgoing one is still a child during
  // its whole transition.
  for (auto& tab : removed) {
    tab->setParentViewController(nullptr);
    detachChildWidget(tab.get());
    releaseLater(std::move(tab));
  }
}

void TabBarController::setSelectedIndex(int index) {
  if (index < 0 || index >= int(tabs_.size()) || index == selected_) return;
  // A tab chosen while the tab bar is coming back (a modal over it going away) comes with it.
  const bool live = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
  ViewController* old = selectedViewController();
  ViewController* now = tabs_[index].get();
  // Keys used in the tab left go into the tab chosen, not with the old one out of sight.
  QWidget* focus = QApplication::focusWidget();
  const bool keysMove = old && focus && old->isAncestorOf(focus);
  if (keysMove) focus->clearFocus();
  now->view();
  if (live && old) old->beginAppearanceTransition(false, false);
  if (live) now->beginAppearanceTransition(true, false);
  // layoutTabs reads the selection to learn whether the new screen hides the bar, so it has to
  // change before that call.
  selected_ = index;
  bar_->setSelectedIndex(index);
  now->show();
  if (old) old->hide();
  layoutTabs();
  if (live && old) old->endAppearanceTransition();
  if (live) now->endAppearanceTransition();
  // Focus that the new screen took for itself during the transition is left where it is.
  if (keysMove && !QApplication::focusWidget()) KeyboardNavigation::focusInto(*now);
}

void TabBarController::tapTab(int index) {
  if (index < 0 || index >= int(tabs_.size())) return;
  ViewController* screen = tabs_[index].get();
  if (!shouldSelectViewController(screen)) return;
  setSelectedIndex(index);
  // Also reached for a tap on the tab already selected, where setSelectedIndex returns without
  // doing anything.
  didSelectViewController(screen);
}

void TabBarController::setTabBarHidden(bool hidden) {
  hidden_ = hidden;
  layoutTabs();
}

// Answers for the bar as it is, which can be hidden on behalf of a pushed screen while hidden_ is
// false.
bool TabBarController::isTabBarHidden() const { return bar_->isHidden(); }

void TabBarController::updateTabBarVisibility() { layoutTabs(); }

void TabBarController::resizeEvent(QResizeEvent*) { layoutTabs(); }

void TabBarController::layoutTabs() {
  auto* nav = qobject_cast<NavigationController*>(selectedViewController());
  const bool hide = hidden_ || (nav && nav->hidesBottomBar());
  bar_->setVisible(!hide);
  // Without the bar the screens get its 49 points as well: at a height of 667 they take 667
  // instead of 618.
  const int barHeight = hide ? 0 : Style::kTabBarHeight;
  bar_->setGeometry(0, height() - Style::kTabBarHeight, width(), Style::kTabBarHeight);
  bar_->raise();
  for (const auto& tab : tabs_) tab->setGeometry(0, 0, width(), height() - barHeight);
}

}  // namespace ui

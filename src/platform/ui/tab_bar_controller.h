#pragma once

#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace ui {

class TabBar;

// Screens side by side behind a tab bar. A tap on a tab asks `shouldSelectViewController`
// first; choosing a tab in code does not ask. Ctrl+1, Ctrl+2 … tap the tabs while the bar shows
// and no pop-up is in front.
class TabBarController : public ViewController {
  Q_OBJECT

 public:
  using Screens = std::vector<std::shared_ptr<ViewController>>;

  TabBarController();
  ~TabBarController() override;

  void setViewControllers(Screens screens);
  const Screens& viewControllers() const { return tabs_; }
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  ViewController* selectedViewController() const;
  TabBar* tabBar() const { return bar_; }
  // Hidden by the owner, or while a pushed screen of the selected tab asks for it.
  void setTabBarHidden(bool hidden);
  bool isTabBarHidden() const;
  void updateTabBarVisibility();
  // What a tap on tab `index` does.
  void tapTab(int index);

 protected:
  virtual bool shouldSelectViewController(ViewController* /*screen*/) { return true; }
  virtual void didSelectViewController(ViewController* /*screen*/) {}
  ViewController* childForAppearance() const override { return selectedViewController(); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutTabs();

  Screens tabs_;
  int selected_ = -1;
  TabBar* bar_;
  bool hidden_ = false;
};

}  // namespace ui

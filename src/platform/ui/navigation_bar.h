#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/ui/image.h"
#include "platform/ui/navigation_item.h"

namespace ui {

class Button;
class Label;

// The look every navigation bar shares, set once at start-up.
struct NavigationBarAppearance {
  // Stretched over the whole bar, status-bar room included; null: the bar's tint.
  Image backgroundImage;
  // The hairline under the bar.
  bool showsShadow = true;
  // Invalid: each bar's own.
  QColor titleColor;
};

// The bar at the top of a navigation stack: status-bar room, then a 44-point row with the top
// screen's left item (or a back button when the stack can go back), its title or title view
// in the middle and its right items.
class NavigationBar : public QWidget {
  Q_OBJECT

 public:
  explicit NavigationBar(QWidget* parent = nullptr);

  void setBarTintColor(const QColor& color);
  QColor barTintColor() const { return tint_; }
  // A bar's own title look, which the shared one no longer changes.
  void setTitleTextAttributes(const QFont& font, const QColor& color);
  static const NavigationBarAppearance& appearance();
  // Every bar takes it, those already made too.
  static void setAppearance(const NavigationBarAppearance& appearance);
  // Shows `item`; `canGoBack` offers the standard back button when the item has no left view.
  void setItem(NavigationItem* item, bool canGoBack);
  NavigationItem* item() const { return item_; }
  Button* backButton() const { return back_; }
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A borrowed view that changes its own size is placed again.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyAppearance();
  void refresh();
  void releaseBorrowed();

  QColor tint_;
  QFont titleFont_;
  QColor titleColor_;
  bool ownTitleAttributes_ = false;
  QPointer<NavigationItem> item_;
  bool canGoBack_ = false;
  bool laying_ = false;
  Button* back_;
  Label* title_;
  QList<QPointer<QWidget>> borrowed_;
  std::function<void()> backAction_;
};

}  // namespace ui

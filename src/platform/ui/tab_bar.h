#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace ui {

class TabBarItem;

// The row of tabs at the foot of the tab bar screen: each tab an icon over a short title,
// the selected one in the accent colour. The keys reach it as one stop: Left and Right move the
// ring between the tabs, Enter and Space tap the ringed one.
class TabBar : public QWidget {
  Q_OBJECT

 public:
  explicit TabBar(QWidget* parent = nullptr);

  void setItems(const QList<TabBarItem*>& items);
  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  void setTintColor(const QColor& color);
  // The titles' font and colour, of the tabs not selected or of the selected one. Unset: a
  // small grey title, the selected one in the tint.
  void setTitleTextAttributes(const QFont& font, const QColor& color, bool selected);
  struct TitleLook {
    QFont font;
    QColor color;
  };
  const std::optional<TitleLook>& titleTextAttributes(bool selected) const {
    return titles_[selected ? 1 : 0];
  }
  // Called with the index of a tapped tab.
  void setTapHandler(std::function<void(int)> handler) { tapped_ = std::move(handler); }
  QRect itemRect(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QList<QPointer<TabBarItem>> items_;
  int selected_ = -1;
  int ringed_ = -1;  // the tab the keys are on
  QColor tint_;
  std::optional<TitleLook> titles_[2];  // not selected, selected
  std::function<void(int)> tapped_;
};

}  // namespace ui

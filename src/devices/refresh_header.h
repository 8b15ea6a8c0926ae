#pragma once

#include <QWidget>
#include <functional>

namespace ui {
class ActivityIndicatorView;
class Label;
class ScrollView;
}  // namespace ui

namespace devices {

// Pull-to-refresh for a scroll view: pulling the content down past the threshold and letting
// go starts refreshing, which keeps a spinner above the content until endRefreshing().
class RefreshHeader : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 54;

  RefreshHeader(ui::ScrollView* scrollView, std::function<void()> action);

  void beginRefreshing();
  void endRefreshing();
  bool isRefreshing() const { return refreshing_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pulled(qreal distance);
  void released();
  void place();

  ui::ScrollView* scrollView_;
  std::function<void()> action_;
  ui::ActivityIndicatorView* spinner_;
  ui::Label* label_;
  bool refreshing_ = false;
  bool armed_ = false;
};

}  // namespace devices

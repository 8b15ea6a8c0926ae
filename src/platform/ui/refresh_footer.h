#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

class ActivityIndicatorView;
class ScrollView;

// Pull-up to load more for a list: pulling the content up past its end by 50 points and letting
// go shows a spinner at the bottom and sends `valueChanged`; `endRefreshing` hides it and the
// content springs back.
class RefreshFooter : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kThreshold = 50;

  explicit RefreshFooter(ScrollView* scrollView);

  bool isRefreshing() const { return refreshing_; }
  // Shows the loading state without sending `valueChanged`.
  void beginRefreshing();
  void endRefreshing();

 signals:
  void valueChanged();

 private:
  void pulled(qreal distance);
  void released();
  void place(int visibleHeight);

  QPointer<ScrollView> scrollView_;
  ActivityIndicatorView* spinner_;
  bool refreshing_ = false;
  qreal pull_ = 0;
};

}  // namespace ui

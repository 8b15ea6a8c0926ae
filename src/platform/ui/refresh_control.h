#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

class ActivityIndicatorView;
class Label;
class ScrollView;

// Pull-to-refresh for a list: pulling the content down past 60 points and letting go starts
// refreshing (the spinner stays above the content) and sends `valueChanged`; the owner calls
// `endRefreshing` when its fetch is over.
class RefreshControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kThreshold = 60;

  explicit RefreshControl(ScrollView* scrollView);

  bool isRefreshing() const { return refreshing_; }
  // Shows the refreshing state without sending `valueChanged`.
  void beginRefreshing();
  void endRefreshing();
  void setTitle(const QString& title);

 signals:
  void valueChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Follows the list's width.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pulled(qreal distance);
  void released();

  QPointer<ScrollView> scrollView_;
  ActivityIndicatorView* spinner_;
  Label* title_;
  bool refreshing_ = false;
  qreal pull_ = 0;
};

}  // namespace ui

#pragma once

#include <QWidget>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/view.h"

// A half-dark mask over the whole key window with a large spinner in its middle, while a
// screen waits for a device or the cloud. Nothing below can be touched while it is up, even
// with the mask hidden. Its frames follow the screen size at creation only.
class MyIndicatorView : public QWidget {
  Q_OBJECT

 public:
  MyIndicatorView();

  void startAnimating();
  void stopAnimating();
  bool isHideMask() const { return isHideMask_; }
  void setIsHideMask(bool hide);
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  void setIndicatorView(ui::ActivityIndicatorView* view) { indicatorView_ = view; }
  ui::View* backView() const { return backView_; }
  void setBackView(ui::View* view) { backView_ = view; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void myInit();

  bool isHideMask_ = false;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  ui::View* backView_ = nullptr;
};

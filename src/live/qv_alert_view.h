#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "live/overlay_timeline.h"

namespace ui {
class GestureRecognizer;
class Label;
}  // namespace ui

namespace live {

// The app-wide top banner: a black strip as tall as the status bar and a navigation bar, above
// the status bar on the key window, with a bold title and a thin detail line. It slides down in
// 0.3 s, stays 3 s and slides up in 0.25 s. A tap hides it at once and runs its action; an
// upward swipe only hides it. It takes the touches in its strip only. Main thread.
class QvAlertView : public QWidget {
  Q_OBJECT

 public:
  using Block = std::function<void()>;

  static QvAlertView* instance();
  static void refreshFrame();
  // `click` may be empty.
  static void show(const QString& title, const QString& detail, Block click);
  static void hidden();
  static void hidden(bool animated);
  // Replaces any pending delayed hide with one 3.0 s from now (queued on the main queue).
  static void delayPerform();
  // Tests drive the banner's slides and delays with a timeline of their own.
  static void setTimeline(std::shared_ptr<OverlayTimeline> timeline);

  void refresh(const QString& title, const QString& detail);
  void swipeHandler(ui::GestureRecognizer& recognizer);
  void tapHandler(ui::GestureRecognizer& recognizer);

  ui::Label* titleLabel();
  ui::Label* detailLabel();
  const Block& clickBlock() const { return clickBlock_; }
  double statusBarHeight() const { return statusBarHeight_; }
  double navBarHeight() const { return navBarHeight_; }
  // The vertical shift of the strip from its frame (0 at rest, -height above the top edge).
  double transformY() const { return transformY_; }
  // Delayed hides waiting to run.
  int pendingHides() const { return static_cast<int>(delayedHides_.size()); }

 protected:
  // Touches on the strip stop here.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QvAlertView();
  void setupUI();
  void setTransformY(double y);
  void cancelAnimation();

  double statusBarHeight_ = 0;
  double navBarHeight_ = 0;
  ui::Label* titleLabel_ = nullptr;
  ui::Label* detailLabel_ = nullptr;
  Block clickBlock_;
  QRect frame_;
  double transformY_ = 0;
  std::shared_ptr<OverlayTimeline> timeline_;
  OverlayTimeline::Cancel animation_;
  std::vector<OverlayTimeline::Cancel> delayedHides_;
};

}  // namespace live

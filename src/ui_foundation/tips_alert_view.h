#pragma once

#include <QWidget>
#include <functional>

#include "platform/ui/label.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/view.h"

// A short text in a dark pill near the foot of the screen, over everything in the key window;
// it goes away by itself after 1.5 s or at the first tap anywhere. While it is up it takes
// every touch. At most one tip shows at a time: a tip asked for while another tip is the
// window's topmost view is dropped.
//
// A tip kept by a screen lives with the screen; a one-off tip may set Qt::WA_DeleteOnClose to
// go away after its fade.
class TipsAlertView : public QWidget {
  Q_OBJECT

 public:
  TipsAlertView();
  ~TipsAlertView() override;

  void showTipsWithContent(const QString& content);
  // Keeps `completion` (unless empty) for the next hide, even when this show is dropped.
  void showTipsWithContent(const QString& content, std::function<void()> completion);
  // Shows `content` and runs `followUp` when it hides. A show that is dropped (another tip is
  // on top, or this one is still up or fading out) keeps nothing and runs `followUp` at once,
  // so the caller's next step never waits for a hide that will not come. True when shown.
  bool showTipsThen(const QString& content, std::function<void()> followUp);
  // Starts the 0.3 s fade at once. (This hides QWidget::hide on purpose: it is the tip's.)
  void hide();
  void updateHideTimer(ui::RunLoopTimer* timer);
  void clickTap();
  // 1 portrait, 3 landscape left, 4 landscape right; anything else changes nothing.
  void updateDeviceOrientation(qint64 orientation);

  ui::Label* tipsLabel() const { return tipsLabel_; }
  ui::View* backView() const { return backView_; }
  QWidget* tipsBackView() const { return tipsBackView_; }
  ui::RunLoopTimer* hideTimer() const { return hideTimer_; }
  const std::function<void()>& completion() const { return completion_; }
  bool isShow() const { return isShow_; }
  qreal rotation() const { return rotation_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void myInit();
  void layoutBox();

  bool isShow_ = false;
  qreal screenWidth_ = 0;
  qreal screenHeight_ = 0;
  qreal rotation_ = 0;  // degrees the content is turned for landscape
  QWidget* tipsBackView_ = nullptr;
  ui::View* backView_ = nullptr;
  ui::Label* tipsLabel_ = nullptr;
  ui::RunLoopTimer* hideTimer_ = nullptr;
  std::function<void()> completion_;
};

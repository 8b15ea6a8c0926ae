#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/ui/label.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/view.h"

// The app's own alert: a light rounded card in the middle of the key window with a message
// and, at its foot, up to two views of the caller (its buttons) side by side. A tap outside the
// card, `hide`, or the automatic hide takes it away. The card is 272 points wide, or 0.8 of a
// screen 320 points wide or narrower; it is 40 points taller than the message, 90 with views.
class MyAlertView : public QWidget {
  Q_OBJECT

 public:
  MyAlertView();

  void showWithTips(const QString& tips);
  void showWithTips(const QString& tips, std::function<void()> completion);
  // Hides by itself after `hiddenInterval` seconds when it is above 0.
  void showWithTips(const QString& tips, double hiddenInterval, std::function<void()> completion);
  // Hides by itself after `hiddenInterval()` when `autoHidden`.
  void showWithTips(const QString& tips, bool autoHidden, std::function<void()> completion);
  // Starts the 0.2 s fade. (This hides QWidget::hide on purpose: it is the alert's.)
  void hide();
  void updateHideTimer(ui::RunLoopTimer* timer);
  void clickTap();

  QWidget* leftCustomView() const { return leftCustomView_; }
  void setLeftCustomView(QWidget* view);
  QWidget* rightCustomView() const { return rightCustomView_; }
  void setRightCustomView(QWidget* view);
  QColor tipsViewColor() const { return tipsViewColor_; }
  void setTipsViewColor(const QColor& color);
  QColor contentTextColor() const { return contentTextColor_; }
  void setContentTextColor(const QColor& color);
  QFont contentFont() const { return contentFont_; }
  void setContentFont(const QFont& font);
  qint64 contentAlignment() const { return contentAlignment_; }
  // 0 left, 1 centre, 2 right.
  void setContentAlignment(qint64 alignment);
  double hiddenInterval() const { return hiddenInterval_; }
  void setHiddenInterval(double seconds) { hiddenInterval_ = seconds; }
  bool isShowing() const { return showing_; }
  // For an owner that goes while its tip may still be up: deletes the alert now, or once the
  // tip has faded out.
  void deleteOnceHidden();

  // The card and its parts, for callers that style them and for tests.
  QWidget* tipsBackView() const { return tipsBackView_; }
  ui::View* tipsMaskView() const { return tipsMaskView_; }
  ui::Label* tipsLabel() const { return tipsLabel_; }
  qreal tipsViewWidth() const { return tipsViewWidth_; }

 signals:
  // Every tip as it goes up, also one that replaces a tip still showing.
  void tipsShown(const QString& tips);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class TapArea;
  void myInit();
  void layoutCard();
  void addCustomView(QWidget* view);
  void armHideTimer(double seconds);

  double hiddenInterval_ = 2.0;
  qreal tipsViewWidth_ = 272;
  qreal cardHeight_ = 135;
  bool showing_ = false;
  bool deleteOnceHidden_ = false;
  int generation_ = 0;  // counts shows, so an old fade cannot undo a newer show
  QWidget* backView_ = nullptr;
  QWidget* tipsBackView_ = nullptr;
  ui::View* tipsMaskView_ = nullptr;
  ui::Label* tipsLabel_ = nullptr;
  QPointer<QWidget> leftCustomView_;
  QPointer<QWidget> rightCustomView_;
  QList<QPointer<QWidget>> buttons_;
  QColor tipsViewColor_;
  QColor contentTextColor_;
  QFont contentFont_;
  qint64 contentAlignment_ = 0;
  std::function<void()> completion_;
  ui::RunLoopTimer* hideTimer_ = nullptr;
};

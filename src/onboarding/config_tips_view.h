#pragma once

#include <QWidget>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace onboarding {

// The modal card with a set-up's final message, over the whole key window; a tap anywhere
// takes it away. One per screen, reused for every message.
class ConfigTipsView : public QWidget {
  Q_OBJECT
 public:
  ConfigTipsView();
  ~ConfigTipsView() override;

  QWidget* dimmingView() const { return dimmingView_; }
  ui::View* tipsBackView() const { return tipsBackView_; }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Label* tipsLabel() const { return tipsLabel_; }

  void showWithTips(const QString& tips);
  void showWithTitle(const QString& title, const QString& tips);
  void hide();
  void clickTap();
  bool isShowing() const { return showing_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCard();

  QWidget* dimmingView_;
  ui::View* tipsBackView_;
  ui::Label* titleLabel_;
  ui::Label* tipsLabel_;
  bool showing_ = false;
};

}  // namespace onboarding

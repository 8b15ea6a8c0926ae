#pragma once

#include <QWidget>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/label.h"

namespace onboarding {

// The panel that covers the form while a device is set up: a spinner and the time left.
// Hidden until startAnimating.
class ConfigIndicatorView : public QWidget {
  Q_OBJECT
 public:
  ConfigIndicatorView();

  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  ui::Label* tipsLabel() const { return tipsLabel_; }
  QString tips() const { return tips_; }
  void setTips(const QString& tips);
  void setBackgroundColor(const QColor& color);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::ActivityIndicatorView* indicatorView_;
  ui::Label* tipsLabel_;
  QString tips_;
};

}  // namespace onboarding

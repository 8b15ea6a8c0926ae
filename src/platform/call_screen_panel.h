#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace ui {
class Button;
class Label;
class VisualEffectView;
}  // namespace ui

namespace platform {

// The call screen's face inside the app's window: an overlay over everything, the dark blur
// with the caller's name, the app's name and decline and answer buttons.
class CallScreenPanel : public QWidget {
  Q_OBJECT

 public:
  CallScreenPanel(const QString& caller, const QString& appName, std::function<void()> decline,
                  std::function<void()> answer);

  ui::Label* callerLabel() const { return callerLabel_; }
  ui::Button* declineButton() const { return declineButton_; }
  ui::Button* answerButton() const { return answerButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::VisualEffectView* blur_;
  ui::Label* callerLabel_;
  ui::Label* appLabel_;
  ui::Button* declineButton_;
  ui::Button* answerButton_;
};

}  // namespace platform

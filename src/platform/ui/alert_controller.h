#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace ui {

class Button;
class TextField;

// One button of an alert: its title, look and what it does once the alert is gone.
struct AlertAction {
  enum class Style { Default, Cancel, Destructive };
  QString title;
  Style style = Style::Default;
  std::function<void()> handler;
};

// The platform's alert: a title, a message and buttons in a card over the dimmed screen, shown
// by presenting it (over the presenter, which stays on screen and keeps its appearance). A tap
// on a button dismisses the alert, then runs that action's handler. Two actions sit side by
// side, in the order they were added; one or three and more are stacked.
class AlertController : public ViewController {
  Q_OBJECT

 public:
  static std::shared_ptr<AlertController> alertControllerWithTitle(const QString& title,
                                                                   const QString& message);
  AlertController(const QString& title, const QString& message);

  void addAction(AlertAction action);
  // The action Enter takes where the actions are a choice between equals (a chooser): by
  // index, set before the alert is shown.
  void setPreferredAction(int index) { preferred_ = index; }
  // An empty field under the message, made now so the caller can set it up (its delegate,
  // placeholder) before the alert is shown; it takes the focus when the alert appears.
  TextField* addTextField();
  const std::vector<TextField*>& textFields() const { return textFields_; }
  const std::vector<AlertAction>& actions() const { return actions_; }
  QString message() const { return message_; }
  // The button of action `index`, once the view is loaded.
  Button* buttonAt(int index) const;
  // Escape: the Cancel action, else the only one, else (no action) the alert just goes. An
  // alert with several actions and no Cancel one waits for a choice: false.
  bool dismissWithKeyboard();
  // The action Enter takes: the preferred one, else the one Default action, else the only
  // action, else, with no Default action, the Cancel one (a destructive answer is never
  // Enter's); -1 for none.
  int defaultAction() const;

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void tapped(int index);
  void layoutCard();

  QString message_;
  std::vector<AlertAction> actions_;
  std::vector<Button*> buttons_;
  std::vector<QWidget*> separators_;
  std::vector<TextField*> textFields_;
  QWidget* card_ = nullptr;
  int preferred_ = -1;
  bool tapped_ = false;
};

}  // namespace ui

#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

namespace ui {
class Button;
}

namespace live {

// A small drop-down on the live picture: the title button shows the current choice and opens
// a column of options above it; a tapped option becomes the title and goes to the owner,
// whose refusal puts the previous title back.
class ResolutionOptionsView : public QWidget {
  Q_OBJECT

 public:
  // The owner's answer to a choice: true when it took it.
  using OptionCallback = std::function<bool(const QString& option)>;
  static constexpr int kTitleButtonTag = 10086;

  // A view not yet built; its owner calls setupUI.
  static ResolutionOptionsView* initView(QWidget* parent = nullptr);

  // Builds the view, 80 wide and 30 per option plus 30 for the title, whose text is the last
  // option's. Once.
  void setupUI(const QStringList& options, OptionCallback clickCallback);
  void show();
  // Hides the view and closes the column.
  void hidden();
  void clickButton(ui::Button* sender);

  ui::Button* titleButton();
  QWidget* optionsBgView();
  // The option buttons, top to bottom.
  const QList<ui::Button*>& optionButtons() const { return options_; }
  const OptionCallback& optionCallback() const { return optionCallback_; }
  void setOptionCallback(OptionCallback callback) { optionCallback_ = std::move(callback); }

 private:
  explicit ResolutionOptionsView(QWidget* parent);

  ui::Button* titleButton_ = nullptr;
  QWidget* optionsBgView_ = nullptr;
  QList<ui::Button*> options_;
  OptionCallback optionCallback_;
};

}  // namespace live

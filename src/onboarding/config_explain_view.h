#pragma once

#include <QLabel>
#include <QMovie>
#include <QWidget>
#include <functional>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace onboarding {

// Step 1's instructions: two texts around a looping picture of a camera being readied, and the
// next button at the bottom. On a screen too short for them the instructions scroll in the room
// above the button.
class ConfigExplainView : public QWidget {
  Q_OBJECT
 public:
  static ConfigExplainView* loadXIBWithBlock(std::function<void()> callback);

  QWidget* contentView() const { return contentView_; }
  ui::Label* subview1() const { return subview1_; }
  QWidget* subview2() const { return subview2_; }
  ui::Label* subview3() const { return subview3_; }
  QLabel* gifImageView() const { return gifImageView_; }
  QMovie* movie() const { return movie_; }
  ui::Button* nextButton() const { return nextButton_; }
  // Made when the instructions do not fit; null until then.
  ui::ScrollView* scrollView() const { return scrollView_; }
  void clickNextButton();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ConfigExplainView();
  int contentHeight() const;
  void layoutContent(int width);

  std::function<void()> btnCallback_;
  QWidget* contentView_;
  ui::Label* subview1_;
  QWidget* subview2_;
  ui::Label* subview3_;
  QLabel* gifImageView_;
  QMovie* movie_;
  ui::Button* nextButton_;
  ui::ScrollView* scrollView_ = nullptr;
};

}  // namespace onboarding

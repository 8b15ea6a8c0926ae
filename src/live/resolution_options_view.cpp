/*
 * Builds a title button and a column of option buttons, and sends the clicks of both through
 * clickButton, which tells them apart by the tag property. The current choice is kept only as the
 * title's text. An option's text is put in the title first and then offered to the callback, so a
 * refusal has to restore the old text.
 */
#include "live/resolution_options_view.h"

#include "platform/ui/button.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"

namespace live {
namespace {

constexpr int kWidth = 80;
constexpr int kRowHeight = 30;
// The column has room for two options.
constexpr int kColumnHeight = 60;

}  // namespace

ResolutionOptionsView::ResolutionOptionsView(QWidget* parent) : QWidget(parent) {}

ResolutionOptionsView* ResolutionOptionsView::initView(QWidget* parent) {
  return new ResolutionOptionsView(parent);
}

ui::Button* ResolutionOptionsView::titleButton() {
  if (!titleButton_) {
    titleButton_ = new ui::Button(this);
    // Option buttons carry no tag, so theirs reads as 0 and cannot match.
    titleButton_->setProperty("tag", kTitleButtonTag);
    titleButton_->setTitleColor(Qt::white);
    titleButton_->setTitleFont(ui::Style::systemFont(14));
    connect(titleButton_, &ui::Button::clicked, this, [this] { clickButton(titleButton_); });
  }
  return titleButton_;
}

QWidget* ResolutionOptionsView::optionsBgView() {
  if (!optionsBgView_) {
    optionsBgView_ = new QWidget(this);
    optionsBgView_->hide();
    // The open column holds the keys; Escape closes it alone, the live view stays.
    ui::KeyboardNavigation::holdKeysWhileShown(*optionsBgView_, [this] { optionsBgView_->hide(); });
  }
  return optionsBgView_;
}

void ResolutionOptionsView::setupUI(const QStringList& options, OptionCallback clickCallback) {
  optionCallback_ = std::move(clickCallback);
  // One row more than the options, for the title. Two options give 90: the column fills 0 to 60
  // and the title starts at 60.
  const int height = int(options.size() + 1) * kRowHeight;
  setFixedSize(kWidth, height);

  QWidget* column = optionsBgView();
  column->setGeometry(0, 0, kWidth, kColumnHeight);
  for (int i = 0; i < options.size(); ++i) {
    auto* option = new ui::Button(column);
    option->setTitle(options[i]);
    option->setTitleFont(ui::Style::systemFont(14));
    option->setTitleColor(Qt::black);
    option->setBackgroundColor(Qt::white);
    option->setGeometry(0, i * kRowHeight, kWidth, kRowHeight);
    if (i > 0) {
      auto* line = new ui::View(option);
      line->setBackgroundColor(Qt::lightGray);
      // The line lies on top of its option, so clicks on that pixel row must pass through to the
      // button.
      line->setAttribute(Qt::WA_TransparentForMouseEvents);
      line->setGeometry(0, 0, kWidth, 1);
    }
    connect(option, &ui::Button::clicked, this, [this, option] { clickButton(option); });
    options_.append(option);
  }

  ui::Button* title = titleButton();
  title->setGeometry(0, height - kRowHeight, kWidth, kRowHeight);
  title->setTitle(options.isEmpty() ? QString() : options.last());
}

// Qualified, as a plain show() here would call itself.
void ResolutionOptionsView::show() { QWidget::show(); }

void ResolutionOptionsView::hidden() {
  hide();
  // Otherwise a column left open would reappear with the view at the next show.
  optionsBgView()->hide();
}

void ResolutionOptionsView::clickButton(ui::Button* sender) {
  if (sender->property("tag").toInt() == kTitleButtonTag) {
    // isHidden reads the column's own flag, whether or not the view around it is on screen.
    optionsBgView()->setVisible(optionsBgView()->isHidden());
    return;
  }
  const QString previous = titleButton()->title();
  optionsBgView()->hide();
  const QString chosen = sender->title();
  // Set before the callback runs, so the owner already sees the new title during the call. Picking
  // the current option again calls it too.
  titleButton()->setTitle(chosen);
  // Without a callback nobody can take the choice, so the title stays as it was.
  if (!optionCallback_ || !optionCallback_(chosen)) titleButton()->setTitle(previous);
}

}  // namespace live

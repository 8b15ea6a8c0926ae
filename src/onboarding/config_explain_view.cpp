/*
 * Stacks a text, an animated picture and a second text above a button, and forwards clicks on the
 * button to the callback given at creation. Each resize places the button first, then decides
 * whether the stack needs a scroll view, and finally lays the stack out at the width it has. The
 * scroll view is made at most once and stays, even if the window grows later.
 */
#include "onboarding/config_explain_view.h"

#include "onboarding/config_screen_parts.h"
#include "platform/strings.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/style.h"

namespace onboarding {
namespace {

constexpr int kGifSize = 200;
constexpr int kButtonHeight = 44;
// Room the navigation bar and the button's area take from the screen's height.
constexpr int kReservedHeight = 64 + 80;

ui::Label* instruction(const char* key, QWidget* parent) {
  auto* label = new ui::Label(platform::Strings::get(key), parent);
  label->setTextColor(Qt::darkGray);
  label->setAlignment(Qt::AlignHCenter);
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

// The view is returned without a parent, so the caller has to give it one or delete it. An empty
// callback is allowed and makes the button do nothing.
ConfigExplainView* ConfigExplainView::loadXIBWithBlock(std::function<void()> callback) {
  auto* view = new ConfigExplainView;
  view->btnCallback_ = std::move(callback);
  return view;
}

ConfigExplainView::ConfigExplainView() {
  // The texts and picture share this container so that they can be moved into a scroll view
  // together; the button stays outside it.
  contentView_ = new QWidget(this);
  subview1_ = instruction("ConfigViewLanguage38", contentView_);
  subview2_ = new QWidget(contentView_);
  gifImageView_ = new QLabel(subview2_);
  gifImageView_->setAlignment(Qt::AlignCenter);
  movie_ = new QMovie(":/images/gif_config.gif", QByteArray(), this);
  movie_->setScaledSize(QSize(kGifSize, kGifSize));
  gifImageView_->setMovie(movie_);
  movie_->start();
  subview3_ = instruction("ConfigViewLanguage39", contentView_);
  nextButton_ = new ui::Button(this);
  nextButton_->setTitle(platform::Strings::get("ConfigViewLanguage32"));
  ui::KeyboardNavigation::setKeyRole(*nextButton_, ui::KeyboardNavigation::KeyRole::Default);
  // The app's own face, as its neighbours' texts, not the desktop's.
  nextButton_->setTitleFont(ui::Style::boldSystemFont(17));
  styleConfigButton(nextButton_);
  connect(nextButton_, &ui::Button::clicked, this, [this] { clickNextButton(); });
}

void ConfigExplainView::clickNextButton() {
  if (btnCallback_) btnCallback_();
}

// The fixed parts add up to 280: four gaps of 20 and the picture's 200. The texts are measured at
// the view's width less 20 on each side.
int ConfigExplainView::contentHeight() const {
  const int w = qMax(0, width() - 40);
  return 20 + subview1_->sizeThatFits(QSize(w, 0)).height() + 20 + kGifSize + 20 +
         subview3_->sizeThatFits(QSize(w, 0)).height() + 20;
}

// Works from the top down, since the first text's wrapped height decides where the picture and the
// second text go. The width is passed in because it is narrower inside the scroll view.
void ConfigExplainView::layoutContent(int width) {
  const int w = qMax(0, width - 40);
  int y = 20;
  const int h1 = subview1_->sizeThatFits(QSize(w, 0)).height();
  subview1_->setGeometry(20, y, w, h1);
  y += h1 + 20;
  subview2_->setGeometry(0, y, width, kGifSize);
  gifImageView_->setGeometry(0, 0, width, kGifSize);
  y += kGifSize + 20;
  const int h3 = subview3_->sizeThatFits(QSize(w, 0)).height();
  subview3_->setGeometry(20, y, w, h3);
  contentView_->resize(width, contentHeight());
}

void ConfigExplainView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Leaves 40 below the button: in a view 568 high the button starts at 484 and a scroll view ends
  // at 464.
  const int buttonTop = height() - 40 - kButtonHeight;
  nextButton_->setGeometry(20, buttonTop, qMax(0, width() - 40), kButtonHeight);
  roundConfigButton(nextButton_);
  const int screenHeight = window() ? window()->height() : height();
  // Compares with the window's height, not this view's. A 568-high window leaves 424, so scrolling
  // starts once the two texts together exceed 144.
  if (!scrollView_ && screenHeight - kReservedHeight < contentHeight()) {
    scrollView_ = new ui::ScrollView(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Moves contentView_ out of this view and into the scroll view, which positions it from then
    // on.
    scrollView_->setWidget(contentView_);
    // A child added to a widget already on screen stays hidden until shown.
    scrollView_->show();
  }
  if (scrollView_) {
    scrollView_->setGeometry(nextButton_->x(), 0, nextButton_->width(), qMax(0, buttonTop - 20));
    layoutContent(nextButton_->width());
  } else {
    // Without a scroll view the stack takes the full width and is pinned to the top.
    layoutContent(width());
    contentView_->move(0, 0);
  }
}

}  // namespace onboarding

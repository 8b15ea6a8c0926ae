/*
 * Paints a white, titled tab root and lays an unbuilt-feature placeholder over it, made in
 * viewDidLoad and resized along with the screen. The tab bar follows the screen's appearing and
 * disappearing.
 */
#include "shell/square_view_controller.h"

#include "platform/strings.h"
#include "platform/ui/tab_bar_controller.h"
#include "ui_foundation/un_done_view_controller.h"

SquareViewController::SquareViewController() = default;

SquareViewController::~SquareViewController() = default;

ui::ActivityIndicatorView* SquareViewController::activityView() {
  // Being a child of this widget, the spinner is deleted with it, so the plain pointer needs no
  // delete.
  if (!activityView_) {
    activityView_ =
        new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, this);
    activityView_->setColor(Qt::black);
  }
  return activityView_;
}

void SquareViewController::viewDidLoad() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setTitle(platform::Strings::get("MessageViewLanguage1"));
  // Only its view is borrowed: the placeholder is no screen of any stack here.
  placeholder_ = std::make_shared<UNDoneViewController>();
  // Qt hides a widget when its parent changes, so show() has to come after this.
  placeholder_->view()->setParent(this);
  placeholder_->setGeometry(rect());
  placeholder_->show();
}

void SquareViewController::viewWillAppear(bool) {
  if (auto* tabs = tabBarController()) tabs->setTabBarHidden(false);
}

void SquareViewController::viewWillDisappear(bool) {
  if (auto* tabs = tabBarController()) tabs->setTabBarHidden(true);
}

void SquareViewController::resizeEvent(QResizeEvent*) {
  // Null until viewDidLoad, which takes the current size itself, so an earlier resize loses
  // nothing.
  if (placeholder_) placeholder_->setGeometry(rect());
}

SingleTon& SingleTon::sharedInstance() {
  static SingleTon instance;
  return instance;
}

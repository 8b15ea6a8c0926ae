#include "live/top_alert_presenter.h"

#include "live/pending_live_widgets.h"

namespace live {
namespace {

std::shared_ptr<TopAlertPresenter>& installed() {
  static std::shared_ptr<TopAlertPresenter> presenter = std::make_shared<TopAlertPresenter>();
  return presenter;
}

}  // namespace

void TopAlertPresenter::showTopAlertView(const QString& title, const QString& detail,
                                         std::function<void()> click) {
  showBanner(title, detail, std::move(click));
}

void TopAlertPresenter::hiddenTopAlertView(bool animated) { hideBanner(animated); }

std::shared_ptr<TopAlertPresenter> TopAlertPresenter::instance() { return installed(); }

void TopAlertPresenter::install(std::shared_ptr<TopAlertPresenter> presenter) {
  installed() = presenter ? std::move(presenter) : std::make_shared<TopAlertPresenter>();
}

}  // namespace live

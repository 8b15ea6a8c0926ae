/*
 * Keeps one shared presenter, created on first use, whose default show and hide calls go straight
 * to the banner view. Installing swaps the shared pointer, so a caller that already took an
 * instance keeps the old one alive until it lets go.
 */
#include "live/top_alert_presenter.h"

#include "live/qv_alert_view.h"

namespace live {
namespace {

std::shared_ptr<TopAlertPresenter>& installed() {
  static std::shared_ptr<TopAlertPresenter> presenter = std::make_shared<TopAlertPresenter>();
  return presenter;
}

}  // namespace

void TopAlertPresenter::showTopAlertView(const QString& title, const QString& detail,
                                         std::function<void()> click) {
  QvAlertView::show(title, detail, std::move(click));
}

void TopAlertPresenter::hiddenTopAlertView(bool animated) { QvAlertView::hidden(animated); }

std::shared_ptr<TopAlertPresenter> TopAlertPresenter::instance() { return installed(); }

void TopAlertPresenter::install(std::shared_ptr<TopAlertPresenter> presenter) {
  installed() = presenter ? std::move(presenter) : std::make_shared<TopAlertPresenter>();
}

}  // namespace live

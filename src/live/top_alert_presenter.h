#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace live {

// How the live screen shows the doorbell banner: through the root tab bar's wrapper once the
// shell installs it, until then straight on the application's top banner.
class TopAlertPresenter {
 public:
  virtual ~TopAlertPresenter() = default;
  virtual void showTopAlertView(const QString& title, const QString& detail,
                                std::function<void()> click);
  virtual void hiddenTopAlertView(bool animated);

  static std::shared_ptr<TopAlertPresenter> instance();
  // Main thread; null puts the default back.
  static void install(std::shared_ptr<TopAlertPresenter> presenter);
};

}  // namespace live

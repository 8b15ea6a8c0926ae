#pragma once

#include <QString>
#include <functional>

namespace account {

// The application's short message (a tip that hides itself), as the application delegate
// offers it. The UI installs how it is shown; tests may watch it.
class AppMessages {
 public:
  static void showMsg(const QString& text);
  static void setPresenter(std::function<void(const QString&)> presenter);
};

}  // namespace account

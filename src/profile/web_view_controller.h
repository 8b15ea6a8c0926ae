#pragma once

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/ui/view_controller.h"

class QWebEngineView;
class QWebEngineProfile;

namespace platform {
class Reachability;
}

namespace ui {
class Button;
class View;
}  // namespace ui

namespace profile {

class HelpPage;

// The maker's help page in the app: a thin progress bar while a page loads, a cover with a
// retry when a load fails, and a back button that walks the pages seen in the view before it
// leaves. Navigation stays on the help host; other web links open in the desktop's browser.
class WebViewController : public ui::ViewController {
  Q_OBJECT

 public:
  WebViewController();
  ~WebViewController() override;

  // Where links to other hosts go (the desktop's browser unless replaced, for tests).
  static void setDesktopBrowser(std::function<void(const QUrl&)> open);
  // How long a load may take before it counts as failed: 60 s unless shortened (tests).
  static void setLoadTimeoutMs(int ms);

  void loadRequest();
  void clickBaseBackButton(QObject* sender = nullptr);
  void showNetExceptionView();
  void tapNetExceptionView();
  bool isNetAvailable() const;

  QWebEngineView* webView();
  QWidget* progressView() const { return progressView_; }
  qreal progress() const { return progress_; }
  // The cover while it is on the screen, else null.
  QWidget* netExceptionViewShown() const;
  ui::Button* backButton() const { return backButton_; }
  QUrl helpUrl() const { return helpUrl_; }

 signals:
  // A load ended: finished with the page, or failed (the cover is up).
  void loadEnded(bool ok);

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class HelpPage;
  void setupUI();
  void setupWebView();
  void setupProgress();
  void setupNav();
  void started();
  void progressed(int percent);
  void finished(bool ok);
  void failed();
  QWidget* netExceptionView();
  // Whether the view may go to `url` itself; other web addresses go to the desktop browser.
  bool acceptNavigation(const QUrl& url);

  QUrl helpUrl_;
  QWebEngineProfile* webProfile_ = nullptr;
  QWebEngineView* webView_ = nullptr;
  QWidget* progressView_ = nullptr;
  qreal progress_ = 0;
  int progressHeight_ = 2;
  QPointer<QWidget> netExceptionView_;
  ui::Button* backButton_ = nullptr;
  std::unique_ptr<platform::Reachability> reachability_;
  QTimer loadTimer_;
  bool loading_ = false;
};

}  // namespace profile

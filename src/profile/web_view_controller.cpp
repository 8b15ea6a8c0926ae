/*
 * Shows the help page in a web view, with a progress bar on top and a cover offering a retry when
 * a load fails. loadRequest() begins a load, and the view's signals then lead through started(),
 * progressed() and finished(), while a single-shot timer gives up on a load that takes too long.
 * The flag loading_ marks a load whose outcome is still open, which lets finished() ignore a
 * signal that comes after the timeout. Main-frame navigation passes through HelpPage to
 * acceptNavigation(), which decides whether it stays in the view.
 */
#include "profile/web_view_controller.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "account/app_messages.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/reachability.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/focus_ring.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"

namespace profile {
namespace {

const QColor kTint(18, 150, 219);
constexpr int kBarHeight = 2;
constexpr int kHideDelayMs = 250;
constexpr int kGrowMs = 250;

// Returns a reference to a function-local static, so setDesktopBrowser() replaces the opener for
// every controller in the process.
std::function<void(const QUrl&)>& desktopBrowser() {
  static std::function<void(const QUrl&)> open = [](const QUrl& url) {
    QDesktopServices::openUrl(url);
  };
  return open;
}

// Shared by all controllers in the same way; started() reads it for each load, so a change applies
// from the next load on.
int& loadTimeoutMs() {
  static int ms = 60000;
  return ms;
}

// The bar: the share of the page loaded, in the tint colour.
class ProgressView : public QWidget {
 public:
  ProgressView(WebViewController* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    // Clicks on the bar fall through to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The whole width gets a faint track of the tint, alpha 40 of 255, and the loaded share is
    // painted solid over it. At progress 0.5 a bar 400 wide is solid for 200.
    painter.fillRect(rect(), QColor(kTint.red(), kTint.green(), kTint.blue(), 40));
    painter.fillRect(QRectF(0, 0, width() * owner_->progress(), height()), kTint);
  }

 private:
  WebViewController* owner_;
};

// The cover shown when a load failed: a logo and "tips11"; a tap retries, as Enter or Space
// does once the keys reached it.
class NetExceptionView : public QWidget {
 public:
  NetExceptionView(std::function<void()> tapped, QWidget* parent)
      : QWidget(parent), tapped_(std::move(tapped)) {
    // Focus comes by the Tab key only; a click retries without taking it.
    setFocusPolicy(Qt::TabFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    logo_ = new ui::ImageView(ui::Image::named("loginLogo"), this);
    logo_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    label_ = new ui::Label(platform::Strings::get("tips11"), this);
    label_->setFont(ui::Style::systemFont(15));
    label_->setTextColor(kTint);
    label_->setNumberOfLines(0);
    label_->setAlignment(Qt::AlignHCenter);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    logo_->setGeometry(0, 100, width(), 100);
    // The text wraps within margins of 50 on each side, so its height is measured for that same
    // width: 300 in a cover 400 wide.
    label_->setGeometry(50, 210, width() - 100,
                        label_->sizeThatFits(QSize(width() - 100, 0)).height());
  }
  void paintEvent(QPaintEvent*) override {
    if (window()->testAttribute(Qt::WA_KeyboardFocusChange)) ui::drawFocusRing(*this);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    // Enter on the numeric pad carries KeypadModifier, so that one is masked out; combined with
    // Ctrl, Shift or Alt the key goes to the base class.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      tapped_();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  // Accepting the press makes this widget receive the matching release, and keeps the press from
  // the widgets behind.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    // A release outside the cover cancels the tap.
    if (rect().contains(event->position().toPoint())) tapped_();
  }

 private:
  std::function<void()> tapped_;
  ui::ImageView* logo_;
  ui::Label* label_;
};

}  // namespace

// Keeps the view on the help host: other web addresses go to the desktop browser, other
// schemes nowhere.
class HelpPage : public QWebEnginePage {
 public:
  HelpPage(QWebEngineProfile* profile, WebViewController* owner)
      : QWebEnginePage(profile, owner), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Frames inside the page load without a check; only the main frame asks the owner.
    return !isMainFrame || owner_->acceptNavigation(url);
  }

 private:
  WebViewController* owner_;
};

void WebViewController::setDesktopBrowser(std::function<void(const QUrl&)> open) {
  desktopBrowser() = std::move(open);
}

void WebViewController::setLoadTimeoutMs(int ms) { loadTimeoutMs() = ms; }

WebViewController::WebViewController()
    : helpUrl_(QString::fromStdString(
          platform::Config::get().text(platform::kHelpUrlKey, platform::kDefaultHelpUrl))) {
  loadTimer_.setSingleShot(true);
  connect(&loadTimer_, &QTimer::timeout, this, [this] {
    DLOG("help page: no answer within %d ms", loadTimeoutMs());
    // The load is stopped before failure is reported. failed() clears loading_, so a loadFinished
    // signal that the stop causes later is dropped by finished().
    webView()->triggerPageAction(QWebEnginePage::Stop);
    failed();
  });
}

WebViewController::~WebViewController() {
  // The page goes before the profile it was made with.
  if (webView_) {
    // The page is a child of this controller, not of the view, so deleting the view leaves it
    // alive. Its pointer must be fetched while the view still exists.
    QWebEnginePage* page = webView_->page();
    delete webView_;
    delete page;
  }
}

// Creates the profile, page and view on first use and connects the load signals once; later calls
// return the same view.
QWebEngineView* WebViewController::webView() {
  if (!webView_) {
    // Off the record and without an HTTP cache: every load asks the server.
    webProfile_ = new QWebEngineProfile(this);
    webProfile_->setHttpCacheType(QWebEngineProfile::NoCache);
    webView_ = new QWebEngineView(this);
    webView_->setPage(new HelpPage(webProfile_, this));
    webView_->page()->setBackgroundColor(Qt::white);
    connect(webView_, &QWebEngineView::loadStarted, this, [this] { started(); });
    connect(webView_, &QWebEngineView::loadProgress, this, [this](int p) { progressed(p); });
    connect(webView_, &QWebEngineView::loadFinished, this, [this](bool ok) { finished(ok); });
  }
  return webView_;
}

// Loads the configured help address each time, so a retry starts there and not at the page last
// visited.
void WebViewController::loadRequest() { webView()->load(helpUrl_); }

void WebViewController::viewDidLoad() {
  loadRequest();
  setupUI();
  const std::string host = platform::Config::get().text(platform::kHelpWatchedHostKey,
                                                        platform::kDefaultHelpWatchedHost);
  DLOG("help page: watching %s", host.c_str());
  reachability_ = platform::Reachability::reachabilityForInternetConnection();
  // The shell hears the same source's changes; this screen only asks the status.
  reachability_->startNotifier([](platform::NetworkStatus) {});
}

void WebViewController::setupUI() {
  setupWebView();
  setupProgress();
  setupNav();
}

void WebViewController::setupWebView() {
  webView()->setGeometry(rect());
  // The page is a stop (the keys scroll it and walk its links): its ring goes round all of it.
  // The focus sits in the view's inner widget.
  auto* ring = new ui::FocusRingView(webView_);
  // With the ring as context object, Qt drops the connection when the ring is destroyed.
  connect(qApp, &QApplication::focusChanged, ring, [this, ring](QWidget*, QWidget* now) {
    ring->follow(now && (now == webView_ || webView_->isAncestorOf(now)));
  });
}

void WebViewController::setupProgress() {
  progressView_ = new ProgressView(this, this);
  progressView_->setGeometry(0, 0, width(), kBarHeight);
  progressHeight_ = kBarHeight;
}

void WebViewController::setupNav() {
  backButton_ = new ui::Button;
  backButton_->resize(44, 44);
  backButton_->setBackgroundColor(Qt::transparent);
  backButton_->setImage(ui::Image::named("back_btn_w"));
  connect(backButton_, &ui::Button::clicked, this, [this] { clickBaseBackButton(backButton_); });
  navigationItem()->setLeftBarButtonItem(backButton_);
}

void WebViewController::resizeEvent(QResizeEvent* event) {
  ui::ViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad() has created the web view and the bar.
  if (!isViewLoaded()) return;
  webView_->setGeometry(rect());
  progressView_->setGeometry(0, 0, width(), progressHeight_);
  if (netExceptionView_) netExceptionView_->setGeometry(rect());
}

// Returns true to let the view follow the address, false to cancel it there. Host and port must
// both equal those of the help address. The scheme is not compared, so moving between http and
// https on the same host stays in the view when neither address names a port.
bool WebViewController::acceptNavigation(const QUrl& url) {
  DLOG("help page: to %s", qPrintable(url.toString()));
  const bool web = url.scheme() == "http" || url.scheme() == "https";
  if (web && url.host() == helpUrl_.host() && url.port() == helpUrl_.port()) return true;
  if (web) {
    desktopBrowser()(url);
  } else {
    DLOG("help page: %s refused", qPrintable(url.scheme()));
  }
  return false;
}

void WebViewController::started() {
  loading_ = true;
  progress_ = 0;
  progressView_->show();
  progressView_->raise();
  progressView_->update();
  // Starting a running timer restarts it, so each load gets the full time allowed.
  loadTimer_.start(loadTimeoutMs());
}

void WebViewController::progressed(int percent) {
  progress_ = percent / 100.0;
  progressView_->update();
  if (percent < 100) return;
  // A moment at full, then the bar swells to 1.5 times its height and goes; it keeps that height
  // for later loads.
  QPointer<WebViewController> weak(this);
  QTimer::singleShot(kHideDelayMs, this, [weak] {
    if (!weak) return;
    auto* grow = new QVariantAnimation(weak);
    grow->setDuration(kGrowMs);
    grow->setEasingCurve(QEasingCurve::OutQuad);
    // The first run grows the bar from 2 to 3 pixels. Later runs go from 3 to 3, which leaves only
    // the wait before the bar is hidden.
    grow->setStartValue(qreal(weak->progressHeight_));
    grow->setEndValue(kBarHeight * 1.5);
    QObject::connect(grow, &QVariantAnimation::valueChanged, weak, [weak](const QVariant& v) {
      weak->progressView_->setGeometry(0, 0, weak->width(), qRound(v.toReal()));
    });
    QObject::connect(grow, &QVariantAnimation::finished, weak, [weak] {
      weak->progressHeight_ = weak->progressView_->height();
      weak->progressView_->hide();
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

void WebViewController::finished(bool ok) {
  // No load is open, for instance because the timeout has already reported this one; going on
  // would emit loadEnded twice.
  if (!loading_) return;
  loading_ = false;
  loadTimer_.stop();
  DLOG("help page: %s", ok ? "loaded" : "failed");
  if (!ok) {
    failed();
    return;
  }
  // A title that is already set stays, so only the first page loaded without one names the screen.
  if (title().isEmpty()) setTitle(webView_->title());
  emit loadEnded(true);
}

// Reached from the timeout and from finished(false). It closes the load and stops the timer before
// loadEnded is emitted, so listeners find the cover already up.
void WebViewController::failed() {
  loading_ = false;
  loadTimer_.stop();
  progressView_->hide();
  showNetExceptionView();
  emit loadEnded(false);
}

// Creates the cover on first need and leaves it hidden; showNetExceptionView() relies on that to
// tell whether it must be placed and raised.
QWidget* WebViewController::netExceptionView() {
  if (!netExceptionView_) {
    netExceptionView_ = new NetExceptionView([this] { tapNetExceptionView(); }, this);
    netExceptionView_->hide();
  }
  return netExceptionView_;
}

QWidget* WebViewController::netExceptionViewShown() const {
  // isHidden() looks at the cover's own state, so a cover that is up still counts while the whole
  // screen is out of sight.
  return netExceptionView_ && !netExceptionView_->isHidden() ? netExceptionView_.data() : nullptr;
}

void WebViewController::showNetExceptionView() {
  QWidget* cover = netExceptionView();
  if (!cover->isHidden()) return;
  cover->setGeometry(rect());
  cover->show();
  cover->raise();
}

void WebViewController::tapNetExceptionView() {
  // Offline, the cover stays and a message appears; otherwise the cover goes before the new load
  // begins, and a further failure brings it back.
  if (!isNetAvailable()) {
    account::AppMessages::showMsg(platform::Strings::get("tips11"));
    return;
  }
  netExceptionView_->hide();
  loadRequest();
}

bool WebViewController::isNetAvailable() const {
  // A monitor that cannot tell counts as reaching the network: a retry must stay possible.
  return !reachability_ ||
         reachability_->currentReachabilityStatus() != platform::NetworkStatus::NotReachable;
}

// Steps back through the page history first and leaves the screen only when none is left.
void WebViewController::clickBaseBackButton(QObject*) {
  if (webView_ && webView_->history()->canGoBack()) {
    webView_->back();
    return;
  }
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace profile

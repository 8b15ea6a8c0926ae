/*
 * Opens sign-in pages in the desktop's browser or fetches them directly, as the configured
 * provider addresses decide. The direct way asks for a page, reads its Location header and repeats
 * with that address until a link of the app's scheme turns up, which goes to AppUrlEntry. Failures
 * and dead ends are only logged, so the waiting sign-in hears nothing of them from here.
 */
#include "account/external_browser.h"

#include <QDesktopServices>
#include <QHostAddress>

#include "account/app_url_entry.h"
#include "account/my_http_manneger.h"
#include "account/provider_services.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace account {
namespace {

bool onThisMachine(const std::string& url) {
  const QHostAddress host(QUrl(QString::fromStdString(url)).host());
  return host.isLoopback();
}

}  // namespace

ExternalBrowser& ExternalBrowser::shared() {
  return SharedService<ExternalBrowser>::get([]() -> std::shared_ptr<ExternalBrowser> {
    const auto config = platform::Config::get();
    // One browser serves both providers, so a single remote one is enough to need the system
    // browser.
    if (onThisMachine(config.wechatApiUrl) && onThisMachine(config.facebookApiUrl))
      return std::make_shared<DirectBrowser>();
    return std::make_shared<SystemBrowser>();
  });
}

void ExternalBrowser::setShared(std::shared_ptr<ExternalBrowser> browser) {
  SharedService<ExternalBrowser>::set(std::move(browser));
}

void SystemBrowser::open(const QUrl& url) {
  if (!QDesktopServices::openUrl(url)) DLOG("no browser to open the sign-in page");
}

// At most six pages are requested, the first and five more, which ends a redirect loop. The sixth
// answer is not followed, even if it leads to the app.
void DirectBrowser::open(const QUrl& url) { load(url, 5); }

std::optional<QUrl> DirectBrowser::nextPage(const QUrl& page, const QByteArray& location) {
  if (location.isEmpty()) return std::nullopt;
  // A relative Location such as "/done" keeps the page's scheme and host; a full URL replaces
  // them.
  return page.resolved(QUrl::fromEncoded(location));
}

void DirectBrowser::load(const QUrl& url, int hopsLeft) {
  UrlRequest request = MyHttpManneger::buildRequest(url.toString(QUrl::FullyEncoded), "GET", {},
                                                    false, false, std::nullopt);
  // Redirects must come back as replies: if Qt followed them itself, their Location would not
  // reach nextPage(), and Qt cannot fetch a link of the app's scheme.
  request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
  MyHttpManneger::shareManneger().startURLSessionDataTaskWithRequest(
      std::move(request), [url, hopsLeft](const std::optional<QByteArray>&,
                                          const std::optional<HttpUrlResponse>& response,
                                          const std::optional<HttpError>& error) {
        if (error || !response) {
          DLOG("sign-in page not reachable: %s", error ? qPrintable(error->text) : "");
          return;
        }
        const auto next = nextPage(url, response->header("Location"));
        if (!next || hopsLeft == 0) {
          DLOG("sign-in page answered %d without sending the browser on", response->statusCode);
          return;
        }
        if (next->scheme() == QLatin1String(kAppUrlScheme)) {
          // The link is captured by value because the local optional is gone when the main thread
          // gets to it.
          platform::MainQueue::async([next = *next] { AppUrlEntry::openURL(next); });
        } else {
          load(*next, hopsLeft - 1);
        }
      });
}

}  // namespace account

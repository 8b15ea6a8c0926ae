// The sign-in providers answer through links of the app's own scheme: from the desktop, which
// hands over any link, and from the provider's pages, whose Location the direct browser follows.
// Each input is both, with a Facebook sign-in waiting; "STATE" in it stands for that sign-in's
// state, so that answers to it get past the check.
#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>
#include <cstddef>
#include <cstdint>

#include "account/app_url_entry.h"
#include "account/external_browser.h"
#include "account/facebook_sdk.h"
#include "fuzz_application.h"

namespace {

// Keeps the authorisation page the sign-in would open.
class PageKept : public account::ExternalBrowser {
 public:
  void open(const QUrl& url) override { page = url; }
  QUrl page;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  startApplication<QCoreApplication>("sign_in_link_fuzz");
  static const auto browser = [] {
    auto b = std::make_shared<PageKept>();
    account::ExternalBrowser::setShared(b);
    return b;
  }();

  // Each sign-in is answered at most once, with a result or an error.
  bool answered[2] = {false, false};
  const auto signIn = [&](bool& done) {
    account::FacebookSdk::shared().logInWithReadPermissions(
        {QStringLiteral("public_profile")}, nullptr,
        [&done](const auto& result, const auto& error) {
          if (done || (!result && !error) || (result && error)) __builtin_trap();
          done = true;
        });
    return QUrlQuery(browser->page).queryItemValue(QStringLiteral("state"));
  };
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  QByteArray link = input;
  link.replace("STATE", signIn(answered[0]).toLatin1());
  account::AppUrlEntry::openURL(QUrl::fromEncoded(link));

  QByteArray location = input;
  location.replace("STATE", signIn(answered[1]).toLatin1());
  if (const auto next = account::DirectBrowser::nextPage(browser->page, location);
      next && next->scheme() == QLatin1String(account::kAppUrlScheme))
    account::AppUrlEntry::openURL(*next);
  QCoreApplication::processEvents();
  return 0;
}

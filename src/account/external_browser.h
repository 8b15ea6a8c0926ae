#pragma once

#include <QUrl>
#include <memory>
#include <optional>

namespace account {

// Where the sign-in providers' authorisation pages open. Their answer comes back to the app
// as a URL of its own scheme, through AppUrlEntry.
class ExternalBrowser {
 public:
  virtual ~ExternalBrowser() = default;
  virtual void open(const QUrl& url) = 0;

  // The system browser, or the direct one for providers on this machine (the simulated world,
  // whose pages approve at once).
  static ExternalBrowser& shared();
  static void setShared(std::shared_ptr<ExternalBrowser> browser);
};

// The desktop's browser.
class SystemBrowser : public ExternalBrowser {
 public:
  void open(const QUrl& url) override;
};

// Loads the page itself and follows its redirects until one leads back to the app, whose URL
// it hands to AppUrlEntry on the main thread.
class DirectBrowser : public ExternalBrowser {
 public:
  void open(const QUrl& url) override;
  // Where a page's answer sends the browser: its Location header read against the page, or
  // nothing when it names none.
  static std::optional<QUrl> nextPage(const QUrl& page, const QByteArray& location);

 private:
  static void load(const QUrl& url, int hopsLeft);
};

}  // namespace account

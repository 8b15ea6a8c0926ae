/*
 * Builds provider addresses from a configured base and a path.
 */
#include "account/provider_services.h"

#include "platform/config.h"

namespace account {
namespace {

// "base" and "base/" both give "base/me" for "me"; `path` is appended unchanged, so it should not
// begin with a slash.
QString join(const std::string& base, const QString& path) {
  QString url = QString::fromStdString(base);
  if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
  return url + path;
}

}  // namespace

QString weChatUrl(const QString& path) { return join(platform::Config::get().wechatApiUrl, path); }

QString facebookUrl(const QString& path) {
  return join(platform::Config::get().facebookApiUrl, path);
}

}  // namespace account

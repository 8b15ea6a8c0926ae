#include "account/we_chat_api.h"

#include <QUrlQuery>

#include "account/external_browser.h"
#include "account/my_http_manneger.h"
#include "account/provider_services.h"
#include "platform/config.h"
#include "platform/dlog.h"

namespace account {
WeChatApi& WeChatApi::shared() {
  return SharedService<WeChatApi>::get([] { return std::make_shared<BrowserWeChatApi>(); });
}

void WeChatApi::setShared(std::shared_ptr<WeChatApi> api) {
  SharedService<WeChatApi>::set(std::move(api));
}

bool WeChatApi::registerApp(const QString& appId) {
  DLOG("WeChat app id %s", qPrintable(appId));
  return true;
}

bool BrowserWeChatApi::isWXAppInstalled() const {
  return !platform::Config::get().wechatApiUrl.empty();
}

bool BrowserWeChatApi::sendAuthReq(const QString& scope, const QString& state) {
  if (!isWXAppInstalled()) return false;
  const QString url = MyHttpManneger::urlWithQuery(
      weChatUrl(QStringLiteral("connect/oauth2/authorize")), {{"appid", kAppId},
                                                              {"redirect_uri", kRedirect},
                                                              {"response_type", "code"},
                                                              {"scope", scope},
                                                              {"state", state}});
  ExternalBrowser::shared().open(QUrl(url, QUrl::StrictMode));
  return true;
}

bool BrowserWeChatApi::handleOpenURL(const QUrl& url, WXApiDelegate* delegate) {
  if (url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment) != QLatin1String(kRedirect))
    return false;
  const QUrlQuery query(url);
  SendAuthResp resp;
  resp.code = query.queryItemValue("code", QUrl::FullyDecoded);
  resp.state = query.queryItemValue("state", QUrl::FullyDecoded);
  resp.errStr = query.queryItemValue("errmsg", QUrl::FullyDecoded);
  resp.errCode = resp.code.isEmpty() ? query.queryItemValue("errcode").toInt() : 0;
  if (resp.code.isEmpty() && resp.errCode == 0) resp.errCode = -1;
  resp.lang = QStringLiteral("en");
  if (delegate) delegate->onAuthResp(resp);
  return true;
}

}  // namespace account

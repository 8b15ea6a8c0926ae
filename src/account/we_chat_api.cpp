/*
 * Stands in for the WeChat library on a desktop. Sign-in opens the authorisation page in the
 * browser, and the answer comes back as an app URL that is parsed into a response for the
 * delegate. Sharing writes the picture to the album folder and then offers it on the clipboard.
 * The base class supplies defaults that only log.
 */
#include "account/we_chat_api.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QUrlQuery>

#include "account/external_browser.h"
#include "account/my_http_manneger.h"
#include "account/provider_services.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/own_files.h"
#include "platform/paths.h"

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

bool WeChatApi::sendReq(const SendMessageToWXReq& req) {
  DLOG("no WeChat to send a message to scene %d", req.scene);
  return false;
}

QString BrowserWeChatApi::albumPath() {
  QString name = QCoreApplication::applicationName();
  if (name.isEmpty()) name = QStringLiteral("Porchlight");
  return QDir(platform::Paths::pictures()).filePath(name);
}

bool BrowserWeChatApi::sendReq(const SendMessageToWXReq& req) {
  const QByteArray& png = req.message.mediaObject.imageData;
  // Refused before a folder or file is made. Of the message, only the full picture and the scene
  // are used.
  if (png.isEmpty()) return false;
  const QDir album(albumPath());
  if (!platform::OwnFiles::makeFolder(album.path())) return false;
  const QString stem = QStringLiteral("wechat-%1-%2")
                           .arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"))
                           .arg(req.scene);
  QString path = album.filePath(stem + ".png");
  // A second share to the same scene within one second has the same stem, so it becomes
  // stem-2.png, the next stem-3.png. Without this loop, commit() would replace the earlier
  // picture.
  for (int n = 2; QFile::exists(path); ++n)
    path = album.filePath(QStringLiteral("%1-%2.png").arg(stem).arg(n));
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and puts it at the path on commit(), so a failure in an
  // earlier step leaves no partial picture there. The mode is set before the first byte is
  // written.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(platform::OwnFiles::kFileMode) ||
      file.write(png) != png.size() || !file.commit()) {
    DLOG("share picture not written: %s", qUtf8Printable(file.errorString()));
    return false;
  }
  if (auto* clipboard = QGuiApplication::clipboard()) {
    // The clipboard takes ownership of this object. The share counts as done once the file is
    // written, with or without a clipboard.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    clipboard->setMimeData(data);
  }
  return true;
}

bool BrowserWeChatApi::isWXAppInstalled() const {
  // "Installed" means here that an address for WeChat is configured; without one, sendAuthReq
  // opens no page.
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
  // A code outweighs an error number: code=a&errcode=5 gives 0, errcode=5 alone gives 5. A missing
  // or non-numeric errcode also reads as 0, which would mean granted, so the next step turns an
  // answer without a code into -1.
  resp.errCode = resp.code.isEmpty() ? query.queryItemValue("errcode").toInt() : 0;
  if (resp.code.isEmpty() && resp.errCode == 0) resp.errCode = -1;
  resp.lang = QStringLiteral("en");
  if (delegate) delegate->onAuthResp(resp);
  return true;
}

}  // namespace account

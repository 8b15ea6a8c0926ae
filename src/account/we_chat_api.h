#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>

namespace account {

// What the WeChat library hands over when the WeChat app answers an authorisation request.
struct SendAuthResp {
  int errCode = 0;  // 0: granted
  QString errStr;
  int type = 0;
  QString code;
  QString state;
  QString lang;
  QString country;
};

// Answers to shares of this app.
struct SendMessageToWXResp {
  int errCode = 0;
  QString errStr;
  int type = 0;
  QString lang;
  QString country;
};

// A request the WeChat app starts.
struct WXRequest {
  int type = 0;
  QString openID;
};

// An image message: the picture's bytes, and the same bytes as its thumbnail.
struct WXImageObject {
  QByteArray imageData;
};
struct WXMediaMessage {
  QByteArray thumbData;
  WXImageObject mediaObject;
};
// Where a message goes.
enum WXScene { WXSceneSession = 0, WXSceneTimeline = 1, WXSceneFavorite = 2 };
struct SendMessageToWXReq {
  bool bText = false;
  WXMediaMessage message;
  int scene = WXSceneSession;
};

// The receiver of what the WeChat app sends back.
class WXApiDelegate {
 public:
  virtual ~WXApiDelegate() = default;
  virtual void onReq(const WXRequest&) {}
  virtual void onAuthResp(const SendAuthResp&) {}
  virtual void onShareResp(const SendMessageToWXResp&) {}
};

// The WeChat library as the app uses it. This platform has no WeChat app: the Linux library
// opens WeChat's authorisation page in the browser, which answers through the app's URL.
class WeChatApi {
 public:
  virtual ~WeChatApi() = default;
  // Names the app to the library at launch. The browser road needs no registration, so the
  // default only logs.
  virtual bool registerApp(const QString& appId);
  virtual bool isWXAppInstalled() const = 0;
  virtual bool sendAuthReq(const QString& scope, const QString& state) = 0;
  virtual bool handleOpenURL(const QUrl& url, WXApiDelegate* delegate) = 0;
  // Hands a message to WeChat; true when it was taken. The default takes none.
  virtual bool sendReq(const SendMessageToWXReq& req);

  static WeChatApi& shared();
  static void setShared(std::shared_ptr<WeChatApi> api);
};

class BrowserWeChatApi : public WeChatApi {
 public:
  static constexpr const char* kAppId = "wxd0c1a2b3c4d5e6f7";
  static constexpr const char* kRedirect = "porchlight://wechat/oauth";

  bool isWXAppInstalled() const override;
  bool sendAuthReq(const QString& scope, const QString& state) override;
  bool handleOpenURL(const QUrl& url, WXApiDelegate* delegate) override;
  // Without a WeChat app the picture is handed on as the user would: its PNG bytes, unchanged,
  // go into the photo album under a new name and onto the clipboard.
  bool sendReq(const SendMessageToWXReq& req) override;
  // Where the album's pictures go (the photo library's stand-in).
  static QString albumPath();
};

}  // namespace account

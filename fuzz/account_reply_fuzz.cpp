// Cloud replies, Base64 fields and the URLs the sign-in providers send back come from peers;
// none of them may take the readers outside their input.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/my_http_manneger.h"
#include "account/we_chat_api.h"

namespace {

struct Receiver : account::WXApiDelegate {
  void onAuthResp(const account::SendAuthResp& resp) override {
    volatile int n = resp.code.size() + resp.state.size() + resp.errCode;
    (void)n;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString text = QString::fromUtf8(bytes);

  (void)account::MyHttpManneger::jsonValue(bytes);
  (void)account::MyHttpManneger::base64DeoderWithString(QJsonValue(text));
  (void)account::MyHttpManneger::base64DecoderWithEncoderString(text);

  Receiver receiver;
  account::BrowserWeChatApi weChat;
  weChat.handleOpenURL(QUrl(QStringLiteral("porchlight://wechat/oauth?") + text), &receiver);
  weChat.handleOpenURL(QUrl::fromEncoded(bytes), &receiver);
  return 0;
}

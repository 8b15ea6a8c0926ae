/*
 * Receives WeChat's answers and hands authorisation answers to the delegate; requests and share
 * answers end in the log. The delegate is given as a weak pointer, so registering a screen here
 * does not keep it alive.
 */
#include "account/we_chat_api_manneger.h"

#include "platform/dlog.h"

namespace account {

WeChatApiManneger& WeChatApiManneger::shareManager() {
  static WeChatApiManneger manager;
  return manager;
}

void WeChatApiManneger::setDelegate(std::weak_ptr<WeChatApiMannegerDelegate> delegate) {
  delegate_.set(std::move(delegate));
}

void WeChatApiManneger::onReq(const WXRequest& req) { DLOG("WeChat request type %d", req.type); }

void WeChatApiManneger::onAuthResp(const SendAuthResp& resp) {
  // Logs the error number but not the code, which can be exchanged for an access token.
  DLOG("WeChat answer: authorisation, error %d", resp.errCode);
  delegate_.call([&](WeChatApiMannegerDelegate& d) { d.managerDidRevAuthResp(resp); });
}

void WeChatApiManneger::onShareResp(const SendMessageToWXResp& resp) {
  DLOG("WeChat answer: share, error %d %s type %d %s %s", resp.errCode, qPrintable(resp.errStr),
       resp.type, qPrintable(resp.lang), qPrintable(resp.country));
}

}  // namespace account

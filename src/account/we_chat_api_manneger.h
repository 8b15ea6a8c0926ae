#pragma once

#include "account/we_chat_api.h"
#include "platform/weak_delegate.h"

namespace account {

class WeChatApiMannegerDelegate {
 public:
  virtual ~WeChatApiMannegerDelegate() = default;
  virtual void managerDidRevAuthResp(const SendAuthResp& resp) = 0;
};

// The one receiver of the WeChat app's answers; authorisation answers go on to the sign-in
// screen while it exists, everything else is only logged. Main thread.
class WeChatApiManneger : public WXApiDelegate {
 public:
  static WeChatApiManneger& shareManager();

  void setDelegate(std::weak_ptr<WeChatApiMannegerDelegate> delegate);

  void onReq(const WXRequest& req) override;
  void onAuthResp(const SendAuthResp& resp) override;
  void onShareResp(const SendMessageToWXResp& resp) override;

 private:
  WeChatApiManneger() = default;
  platform::WeakDelegate<WeChatApiMannegerDelegate> delegate_;
};

}  // namespace account

/*
 * Opens app links and calls the manager directly to check what reaches its delegate. A WeChat link
 * passes through AppUrlEntry to the shared manager, which hands its answer to the receiver, and
 * the receiver stores the answers in order.
 */
#include "account/we_chat_api_manneger.h"

#include <gtest/gtest.h>

#include <vector>

#include "account/app_url_entry.h"

namespace account {
namespace {

struct Receiver : WeChatApiMannegerDelegate {
  std::vector<SendAuthResp> seen;
  void managerDidRevAuthResp(const SendAuthResp& resp) override { seen.push_back(resp); }
};

TEST(WeChatApiManneger, OnlyAuthorisationAnswersReachTheDelegate) {
  auto& manager = WeChatApiManneger::shareManager();
  auto receiver = std::make_shared<Receiver>();
  manager.setDelegate(receiver);

  ASSERT_TRUE(AppUrlEntry::openURL(QUrl("porchlight://wechat/oauth?code=C1&state=S")));
  ASSERT_TRUE(AppUrlEntry::openURL(QUrl("porchlight://wechat/oauth?errcode=-2&state=S")));
  manager.onShareResp({0, {}, 0, {}, {}});
  manager.onReq({1, "openid"});
  // The share answer and the request above must add nothing to the two links' answers.
  ASSERT_EQ(receiver->seen.size(), 2u);
  EXPECT_EQ(receiver->seen[0].errCode, 0);
  EXPECT_EQ(receiver->seen[0].code, "C1");
  EXPECT_EQ(receiver->seen[0].state, "S");
  EXPECT_EQ(receiver->seen[1].errCode, -2);

  // Not WeChat's answer, or a delegate that is gone: nothing is delivered.
  EXPECT_FALSE(AppUrlEntry::openURL(QUrl("porchlight://elsewhere?code=C2")));
  receiver.reset();
  // The link is still accepted as WeChat's: the return value does not depend on a delegate being
  // there.
  EXPECT_TRUE(AppUrlEntry::openURL(QUrl("porchlight://wechat/oauth?code=C3&state=S")));
}

}  // namespace
}  // namespace account

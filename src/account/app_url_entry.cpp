/*
 * Routes a link by its text alone and returns the chosen library's answer; a link refused there is
 * not offered to the other.
 */
#include "account/app_url_entry.h"

#include "account/facebook_sdk.h"
#include "account/we_chat_api.h"
#include "account/we_chat_api_manneger.h"

namespace account {

bool AppUrlEntry::openURL(const QUrl& url) {
  if (url.toString().contains(QLatin1String("facebook")))
    return FacebookSdk::shared().handleOpenURL(url);
  return WeChatApi::shared().handleOpenURL(url, &WeChatApiManneger::shareManager());
}

}  // namespace account

#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

#include "account/user_info_model.h"

namespace account {

struct CloudReply;

// The user record fetch a screen owns (GET "/v1/api/user"): each "text/html" reply installs a
// new record built from the reply's array. A reply counts only while the session it went out
// under is still the session, so a sign-in as someone else never shows the previous user.
// Main thread only.
class UserInfoFetch : public std::enable_shared_from_this<UserInfoFetch> {
 public:
  // Runs on main after a reply installed a new record.
  using Installed = std::function<void(const std::shared_ptr<UserInfoModel>& record)>;

  static std::shared_ptr<UserInfoFetch> create(Installed installed = {});

  // Sends nothing unless the session has a user name and a token (empty ones count).
  void getUserInfo();

  const std::shared_ptr<UserInfoModel>& userInfoModel() const { return userInfoModel_; }
  // A record handed over by another screen; the next fetch replaces it.
  void setUserInfoModel(std::shared_ptr<UserInfoModel> record) {
    userInfoModel_ = std::move(record);
  }

  // The record a "text/html" body makes: a new empty one, every object element of an array
  // written into it in order.
  static std::shared_ptr<UserInfoModel> recordFromReply(const QByteArray& body);

 private:
  explicit UserInfoFetch(Installed installed) : installed_(std::move(installed)) {}
  void replied(const CloudReply& reply, const QString& sentToken);

  Installed installed_;
  std::shared_ptr<UserInfoModel> userInfoModel_;
};

}  // namespace account

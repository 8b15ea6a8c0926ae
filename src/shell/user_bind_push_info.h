#pragma once

#include <QString>

// Uploads the phone's stored push tokens, so the cloud can reach the signed-in user. Fire and
// forget: replies are only logged; a missing token, or nobody signed in, sends nothing.
class UserBindPushInfo {
 public:
  static constexpr const char* kVoipTokenKey = "DEVICE_VOIP_PUSH_TOKEN";
  static constexpr const char* kRemoteTokenKey = "DEVICE_REMOTE_PUSH_TOKEN";

  static void bindVoipPush();
  static void bindRemotePush();
  // The first of the user's preferred languages.
  static QString getPreferredLanguage();
  // The app's identifier as the push services know it.
  static QString bundleIdentifier();
};

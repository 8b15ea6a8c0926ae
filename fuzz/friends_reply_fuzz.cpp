// The friend lists, the user search, the user record and scanned texts come from peers and
// cameras; reading them must hold for any bytes.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "account/cloud_reply.h"
#include "account/user_info_fetch.h"
#include "friends/friend_list_rows.h"
#include "friends/scanned_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  account::HttpUrlResponse html;
  html.mimeType = QStringLiteral("text/html");
  const account::CloudReply reply{bytes, html, std::nullopt};
  std::vector<devices::FriInfoModel> collection;
  for (auto kind :
       {friends::FriendKind::Received, friends::FriendKind::Sent, friends::FriendKind::Friend}) {
    const auto rows = friends::listRows(reply, kind);
    collection.insert(collection.end(), rows.begin(), rows.end());
  }
  const auto merged = friends::mergeRows(collection);
  if (merged.size() != collection.size()) __builtin_trap();
  (void)friends::rowsOfArray(bytes);
  (void)account::UserInfoFetch::recordFromReply(bytes)->description();
  (void)friends::readScannedText(QString::fromUtf8(bytes));
  return 0;
}

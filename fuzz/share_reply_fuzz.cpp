// The share lists, the friend list and the save and hand-over replies come from the cloud;
// reading them, and the texts made of what they hold, must hold for any bytes.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

#include "account/cloud_reply.h"
#include "sharing/share_permission.h"
#include "sharing/share_requests.h"
#include "sharing/share_rows.h"
#include "sharing/share_set_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The same bytes are read under both types, so a reader that asks for the reply's type meets
  // either answer with the same body.
  for (const char* mime : {"text/html", "application/json"}) {
    account::HttpUrlResponse response;
    response.mimeType = QString::fromLatin1(mime);
    const account::CloudReply reply{bytes, response, std::nullopt};
    if (const auto rows = sharing::shareRows(reply)) {
      const auto array = QJsonDocument::fromJson(bytes).array();
      // Reading may drop rows but not invent them: an array of 3 gives at most 3. Bytes that hold
      // no array parse to an empty one, so there must then be no rows.
      if (rows->size() > size_t(array.size())) __builtin_trap();
      sharing::ShareSetModel model;
      for (const auto& row : *rows) {
        // friUidArr grows with each row while perArr is replaced, so shareGroupBody() after the
        // loop sees every suid but the last row's permissions.
        model.friUidArr.append(row.suid);
        model.perArr = row.per.split(QLatin1Char(','));
        (void)sharing::windowText(row.starttime, row.endtime);
        (void)sharing::SharePermission::textOf(model.perArr);
        (void)model.checkSuidIsExistWithFri_uid(row.suid);
        (void)sharing::ShareRequests::changeUrl(row.group_name);
        (void)sharing::ShareRequests::groupRowsUrl(row.group_name);
      }
      (void)sharing::ShareRequests::shareGroupBody(model);
    }
    if (const auto friends = sharing::friendRows(reply)) {
      for (const auto& f : *friends) {
        // A row that is not marked as a friend must not come out of friendRows().
        if (!f.isFriend) __builtin_trap();
        (void)sharing::ShareSetModel::leadingInteger(f.friUID);
      }
    }
    if (QJsonDocument::fromJson(bytes).isObject())
      (void)sharing::ShareSetModel::initWithDictionary(QJsonDocument::fromJson(bytes).object());
    (void)sharing::changeTip(reply);
    (void)sharing::createTip(reply);
    const auto outcome = sharing::transferOutcome(reply, QStringLiteral("friend"));
    // Success needs the application/json type: under text/html the same body must not count as
    // done, whatever it says.
    if (outcome.success && !reply.isJson()) __builtin_trap();
  }
  return 0;
}

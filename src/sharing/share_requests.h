#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "account/cloud_reply.h"

namespace sharing {

class ShareSetModel;

// The cloud calls of device sharing: their URLs, bodies and what their replies mean. Names and
// uids are escaped here, segment by segment, before the URL is built, so that "/", "&", "#",
// "%" or "?" inside a name stay part of it.
struct ShareRequests {
  // One path segment or query value, UTF-8 percent-encoded; "," and the unreserved characters
  // stay as they are, a blank becomes %20.
  static QString escape(const QString& value);
  // A name as one path segment, escaped as above; nothing for "", "." and "..", which a URL
  // parser would resolve to another path of the host.
  static std::optional<QString> segment(const QString& value);

  static QString groupListUrl();                      // GET
  static QString groupRowsUrl(const QString& group);  // GET
  static QString deviceRowsUrl(const QString& uid);   // GET
  static QString friendListUrl();                     // GET
  static QString allSharesUrl();                      // GET
  static QString createUrl();                         // POST
  // Nothing for a group name that cannot be a path segment.
  static std::optional<QString> changeUrl(const QString& group);  // PUT
  static std::optional<QString> renameUrl(const QString& group);  // PUT
  static std::optional<QString> deleteUrl(const QString& group);  // DELETE
  static QString transferUrl();                                   // POST

  // The create and change body: exactly "duid", "suids", "group_name", "starttime", "endtime"
  // (decimal texts), "per" and "status" 0; pretty-printed.
  static QByteArray shareGroupBody(const ShareSetModel& model);
  static QByteArray renameBody(const QString& groupName);
  static QByteArray transferBody(const QString& duid, int64_t suid);

  // A "success" in an "application/json" reply.
  static bool isSuccess(const account::CloudReply& reply);
  // The "message" of an "application/json" reply, empty when there is none.
  static QString message(const account::CloudReply& reply);
};

// The outcome of a save as the user sees it: a tip, and whether it hides by itself.
struct SaveTip {
  QString key;  // the string key, empty for no tip
  bool autoHidden = false;
  bool goesBack = false;  // the screen returns to the group list once the tip hides
};

// A change's reply and a create's reply as tips.
SaveTip changeTip(const account::CloudReply& reply);
SaveTip createTip(const account::CloudReply& reply);

// The transfer's reply: the tip text (already looked up) and the value for the finish block;
// none for a reply that shows nothing. A failure says why: `friendName` offline, the cloud out
// of reach, or the cloud's own word.
struct TransferOutcome {
  bool shown = false;
  QString text;
  bool success = false;
};
TransferOutcome transferOutcome(const account::CloudReply& reply, const QString& friendName);
// "The hand-over failed" over its reason.
QString transferFailure(const QString& reason);

// Minutes since midnight as "HH:mm" (1440 reads 24:00).
QString minuteText(int64_t minutes);
// The window row: start, "-", end, the end marked as the next day when it is not after the
// start.
QString windowText(int64_t start, int64_t end);

}  // namespace sharing

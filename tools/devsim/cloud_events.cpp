/*
 * Serves a user's event records in pages, together with the JPEG snapshots those records point at.
 * Records enter through add(), which also paints and stores the picture, so a page only has to
 * build the snapshot's URL and a later GET on that URL finds the picture by the same "<uid>_<id>"
 * key. One vector holds the records of all users in paging order, and each read filters it by
 * owner. The mutex guards records, snapshots, the id counter and the log of asked pages, because
 * callers change them while requests are being answered.
 */
#include "cloud_events.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace devsim {

CloudEvents::CloudEvents(CloudAccounts& accounts, SnapshotPainter painter)
    : accounts_(accounts), painter_(std::move(painter)) {}

std::string CloudEvents::base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

std::string CloudEvents::lockRecord(const std::string& eventType, const std::string& content,
                                    int64_t userId) {
  // QJsonObject keeps its keys sorted, so the text does not follow the order written here:
  // lockRecord("10", "01", 3) encodes {"content":"01","event_type":"10","user_id":3}. The first
  // two values travel as strings, user_id as a number.
  const QJsonObject record{{"event_type", QString::fromStdString(eventType)},
                           {"content", QString::fromStdString(content)},
                           {"user_id", static_cast<qint64>(userId)}};
  return base64(QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString());
}

void CloudEvents::install(HttpsServer& cloud, std::function<std::string()> base) {
  // Set before the routes exist, since page() reads base_ without taking the mutex. The handlers
  // capture this, so the object must outlive their use by the server.
  base_ = std::move(base);
  cloud.route("GET", kRoute, [this](const HttpRequest& r) { return page(r); });
  cloud.route("GET", kSnapshotRoute, [this](const HttpRequest& r) { return snapshot(r); });
}

CloudEvent CloudEvents::add(CloudEvent event, bool atEnd) {
  if (event.id.empty()) {
    // The lock covers only the drawing of the id and is released before the painter runs, so a
    // slow picture does not hold up requests. An id given by the caller is kept and does not move
    // the counter.
    std::lock_guard lock(mutex_);
    event.id = std::to_string(nextId_++);
  }
  // Drawn here, on the caller's thread, never on the server's: Qt's image plugins are not
  // safe to load from two threads at once.
  std::string jpeg = event.snapshot && painter_ ? painter_(event.uid, event.id) : std::string();
  std::lock_guard lock(mutex_);
  // An empty result is not stored, so without a painter the record's URL is answered with 404.
  // Adding the same uid and id again replaces the picture and its way of serving.
  if (!jpeg.empty()) snapshots_[event.uid + "_" + event.id] = {std::move(jpeg), event.serve};
  if (atEnd)
    events_.push_back(event);
  else
    events_.insert(events_.begin(), event);
  return event;
}

void CloudEvents::clear(int64_t userId) {
  std::lock_guard lock(mutex_);
  // Only the records go. Their pictures stay in snapshots_, so a URL handed out earlier still
  // resolves.
  std::erase_if(events_, [&](const CloudEvent& e) { return e.ownerId == userId; });
}

std::vector<CloudEvent> CloudEvents::events(int64_t userId) const {
  std::lock_guard lock(mutex_);
  std::vector<CloudEvent> mine;
  for (const auto& e : events_)
    if (e.ownerId == userId) mine.push_back(e);
  return mine;
}

std::vector<int> CloudEvents::pagesAsked() const {
  std::lock_guard lock(mutex_);
  return pagesAsked_;
}

HttpResponse CloudEvents::page(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const auto number = [&](const char* key, int fallback) {
    auto it = request.query.find(key);
    return it == request.query.end() ? fallback : std::atoi(it->second.c_str());
  };
  const int pageNumber = number("page", 0);
  // The query's "page_number" is the number of rows per page, while "page" is the zero-based page.
  // At least 1 row is used, and text that atoi cannot read counts as 0.
  const int size = std::max(1, number("page_number", 20));
  // Called before the mutex is taken, so the callback never runs under this class's lock.
  const std::string base = base_ ? base_() : std::string();
  std::lock_guard lock(mutex_);
  // Logged for each request with a valid token, even when the page turns out empty.
  pagesAsked_.push_back(pageNumber);
  QJsonArray rows;
  int index = 0;
  for (const auto& e : events_) {
    if (e.ownerId != user->id) continue;
    // Counts the caller's own records only, so another user's events never shift the paging.
    const int at = index++;
    // With page=1 and page_number=2 the rows at 2 and 3 pass. A page beyond the end gives an empty
    // array.
    if (at < pageNumber * size || at >= (pageNumber + 1) * size) continue;
    QJsonObject row{{"event_guid", QString::fromStdString("guid-" + e.id)},
                    {"id", QString::fromStdString(e.id)},
                    {"time", QString::fromStdString(e.time)},
                    {"uid", QString::fromStdString(e.uid)},
                    {"type", e.type},
                    {"video_status", e.videoStatus},
                    {"starttime", static_cast<qint64>(e.starttime)},
                    {"endtime", static_cast<qint64>(e.endtime)},
                    {"width", 1280},
                    {"height", 720}};
    std::string img = e.img;
    // An explicit img wins over the snapshot URL. When neither is there, the key is left out of
    // the row instead of being sent empty.
    if (img.empty() && e.snapshot) img = base64(base + "/snapshots/" + e.uid + "_" + e.id + ".jpg");
    if (!img.empty()) row["img"] = QString::fromStdString(img);
    if (!e.info.empty()) row["info"] = QString::fromStdString(e.info);
    rows.append(row);
  }
  return HttpResponse::html(QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString());
}

HttpResponse CloudEvents::snapshot(const HttpRequest& request) const {
  const std::string name = request.params.at("name");
  // Cutting the extension gives back the key add() stored: "PLCAM000000000000001_9003.jpg" looks
  // up "PLCAM000000000000001_9003". A name without ".jpg" is answered like an unknown one.
  const auto dot = name.rfind(".jpg");
  std::lock_guard lock(mutex_);
  const auto it =
      dot == std::string::npos ? snapshots_.end() : snapshots_.find(name.substr(0, dot));
  if (it == snapshots_.end()) return HttpResponse(404, "text/plain", "no such snapshot");
  switch (it->second.serve) {
    case SnapshotServe::Picture:
      break;
    case SnapshotServe::Failing:
      return HttpResponse(500, "text/plain", "snapshot store unavailable");
    case SnapshotServe::ZeroSize:
      return HttpResponse(200, "image/jpeg", "");
    case SnapshotServe::Corrupt:
      // A JPEG's start and then noise: the decoder gives up.
      return HttpResponse(200, "image/jpeg", it->second.jpeg.substr(0, 64) + std::string(256, 'x'));
  }
  return HttpResponse(200, "image/jpeg", it->second.jpeg);
}

void CloudEvents::seedDemo(int64_t userId, const std::string& doorbellUid) {
  const std::string lock = "PLLOCK00000000000001";
  const std::string camera = "PLCAM000000000000001";
  // Oldest first, each added at the front: the newest ends up first.
  const auto clip = [](uint64_t second) { return second * 1000000ull; };
  // The ids are left empty, so add() numbers them; on a fresh object they run from 9001 to 9010
  // and the first page opens with 9010. One lock record travels in img and the other in info,
  // where img is then free for a snapshot URL.
  std::vector<CloudEvent> seed = {
      // Berlin's repeated hour: 00:30 UTC is 02:30 CEST, 01:30 UTC is 02:30 CET.
      {userId, "", "2026-10-25T00:30:00.000Z", doorbellUid, 1, "", "", true, clip(1792888200),
       clip(1792888215), true},
      {userId, "", "2026-10-25T01:30:00.000Z", doorbellUid, 1, "", "", true, clip(1792891800),
       clip(1792891815), true},
      {userId, "", "2026-12-11T23:30:00.000Z", camera, 2, "", "", true, clip(1797031800),
       clip(1797031812), true},
      {userId, "", "2026-12-12T06:10:05.120Z", lock, 5, lockRecord("10", "01", 3), "", false, 0, 0,
       false},
      {userId, "", "2026-12-12T06:40:00.000Z", doorbellUid, 4, "", "", false, 0, 0, false},
      {userId, "", "2026-12-12T07:15:30.250Z", lock, 6, "", lockRecord("15", "00", 0), false, 0, 0,
       true},
      {userId, "", "2026-12-12T08:00:00.500Z", "PLGONE00000000000009", 0, "", "", true,
       clip(1797062400), clip(1797062410), true},
      {userId, "", "2026-12-12T08:20:10.000Z", doorbellUid, 0, "", "", true, clip(1797063610),
       clip(1797063622), true},
      {userId, "", "2026-12-12T08:20:10.000Z", camera, 3, "", "", true, clip(1797063610),
       clip(1797063620), true},
      {userId, "", "2026-12-12T09:05:00.000Z", doorbellUid, 0, "", "", true, clip(1797066300),
       clip(1797066313), true},
  };
  for (auto& e : seed) add(std::move(e));
}

}  // namespace devsim

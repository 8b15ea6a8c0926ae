/*
 * Keeps the loaded events in groups, one per day, and hands out numbered requests for the pages
 * that fill them. firstPage or nextPage issues a ticket, and mergeReply or requestFailed takes it
 * back; a ticket older than the last first page no longer changes the rows. mergeReply parses a
 * page, skips event ids it already has and sorts the newest first.
 */
#include "event_list_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace events {

EventListModel::EventListModel(NameLookup names) : names_(std::move(names)) {}

DeviceEventModelPtr EventListModel::eventAt(int section, int row) const {
  if (section < 0 || section >= int(groups_.size())) return nullptr;
  const auto& events = groups_[size_t(section)].eventLists;
  if (row < 0 || row >= int(events.size())) return nullptr;
  return events[size_t(row)];
}

std::vector<DeviceEventModelPtr> EventListModel::allEvents() const {
  std::vector<DeviceEventModelPtr> all;
  for (const auto& group : groups_)
    all.insert(all.end(), group.eventLists.begin(), group.eventLists.end());
  return all;
}

DeviceEventModelPtr EventListModel::eventWithClipName(const QString& clipName) const {
  for (const auto& group : groups_) {
    for (const auto& event : group.eventLists) {
      if (event->clipName() == clipName) return event;
    }
  }
  return nullptr;
}

EventListModel::Request EventListModel::firstPage() {
  Request request{nextTicket_++, 0};
  pullDownTicket_ = request.ticket;
  out_ = request;
  return request;
}

std::optional<EventListModel::Request> EventListModel::nextPage() {
  // A later page waits until no request is out. With page_ at 2 it is page 3; an empty list asks
  // for page 0.
  if (out_) return std::nullopt;
  Request request{nextTicket_++, groups_.empty() ? 0 : page_ + 1};
  out_ = request;
  return request;
}

bool EventListModel::isCurrent(const Request& request) const {
  return request.ticket >= pullDownTicket_;
}

void EventListModel::clear() {
  groups_.clear();
  ids_.clear();
  page_ = 0;
  // Makes every request issued so far stale: if the next ticket is 7, replies to 6 and below are
  // refused.
  pullDownTicket_ = nextTicket_;
  out_.reset();
}

void EventListModel::requestFailed(const Request& request) {
  // A late reply with an older ticket must not free the slot of the request that replaced it.
  if (out_ && out_->ticket == request.ticket) out_.reset();
}

bool EventListModel::mergeReply(const Request& request, const QByteArray& body,
                                const QTimeZone& zone) {
  requestFailed(request);
  if (!isCurrent(request)) return false;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return false;
  // The old rows go only once the body has parsed, so a bad reply leaves them standing.
  if (request.page == 0) {
    groups_.clear();
    ids_.clear();
  }
  int added = 0;
  for (const auto& element : document.array()) {
    if (!element.isObject()) continue;
    auto event = convertEventRecord(element.toObject(), zone, names_);
    if (!event) continue;
    if (!(*event)->event_id.isEmpty()) {
      // An event that slipped to a later page between two loads would otherwise be listed twice.
      if (ids_.contains((*event)->event_id)) continue;
      ids_.insert((*event)->event_id);
    }
    add(*event);
    ++added;
  }
  // A later page that adds nothing leaves page_ alone, so the next pull asks for it again.
  if (request.page == 0 || added > 0) page_ = request.page;
  sort();
  return true;
}

void EventListModel::add(const DeviceEventModelPtr& event) {
  auto group = std::find_if(groups_.begin(), groups_.end(), [&](const DeviceEventListModel& g) {
    return g.time_Day == event->time_day;
  });
  if (group == groups_.end()) {
    groups_.push_back({event->time_day, {}});
    // push_back may move the groups in memory, so the iterator is taken anew.
    group = groups_.end() - 1;
  }
  group->eventLists.push_back(event);
}

void EventListModel::sort() {
  std::stable_sort(groups_.begin(), groups_.end(),
                   [](const auto& a, const auto& b) { return a.time_Day > b.time_Day; });
  for (auto& group : groups_) {
    // Equal local times (a repeated hour) fall back to the instant.
    std::stable_sort(group.eventLists.begin(), group.eventLists.end(),
                     [](const auto& a, const auto& b) {
                       if (a->time_hour != b->time_hour) return a->time_hour > b->time_hour;
                       return a->timestamp > b->timestamp;
                     });
  }
}

}  // namespace events

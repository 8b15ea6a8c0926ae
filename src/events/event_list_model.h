#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "device_event_model.h"

namespace events {

// The account's events grouped by local day, newest day and newest event first, with the
// paging that fills them. A pull-down asks page 0 and replaces the list with its reply; a
// pull-up asks the page after the last one that brought events, and only while no other
// request is out. Replies overtaken by a later pull-down are dropped, a page that failed is
// asked again by the next pull-up, and an event listed already (same "id") is not added twice.
// Main thread only.
class EventListModel {
 public:
  static constexpr int kPageSize = 20;

  struct Request {
    uint64_t ticket = 0;
    int page = 0;
  };

  using NameLookup = std::function<std::optional<QString>(const QString& uid)>;

  explicit EventListModel(NameLookup names);

  const std::vector<DeviceEventListModel>& dataSource() const { return groups_; }
  bool isEmpty() const { return groups_.empty(); }
  int page() const { return page_; }
  // The event at (section, row), or null.
  DeviceEventModelPtr eventAt(int section, int row) const;
  // Every event in display order.
  std::vector<DeviceEventModelPtr> allEvents() const;
  // The event whose clip is named so, or null.
  DeviceEventModelPtr eventWithClipName(const QString& clipName) const;

  // The request of a pull-down: always made; earlier requests' replies will be dropped.
  Request firstPage();
  // The request of a pull-up, or nothing while a request is out.
  std::optional<Request> nextPage();
  bool hasRequestOut() const { return out_.has_value(); }

  // A "text/html" reply's body for `request`. False when the reply was dropped (overtaken)
  // or did not parse; the list is then unchanged.
  bool mergeReply(const Request& request, const QByteArray& body, const QTimeZone& zone);
  // Any other reply, or none: the request is over and nothing changes.
  void requestFailed(const Request& request);
  // Whether a reply to `request` would still count: no later pull-down overtook it.
  bool isCurrent(const Request& request) const;
  // Empty, as before the first page; replies to requests made so far are dropped.
  void clear();

 private:
  void add(const DeviceEventModelPtr& event);
  void sort();

  NameLookup names_;
  std::vector<DeviceEventListModel> groups_;
  QSet<QString> ids_;
  int page_ = 0;  // the last page that brought events
  uint64_t nextTicket_ = 1;
  uint64_t pullDownTicket_ = 0;  // replies to requests made before it are dropped
  std::optional<Request> out_;
};

}  // namespace events

// A page of event records as the cloud sends it: any bytes, merged into a list, grouped, sorted
// and given a row text each (lock records included).
#include <QByteArray>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>

#include "events/event_list_model.h"
#include "events/event_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  events::EventListModel list([](const QString& uid) -> std::optional<QString> {
    if (uid.size() == 20) return uid.left(4);
    return std::nullopt;
  });
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  list.mergeReply(list.firstPage(), body, QTimeZone("Europe/Berlin"));
  if (auto next = list.nextPage()) list.mergeReply(*next, body, QTimeZone::utc());
  volatile size_t length = 0;
  for (const auto& event : list.allEvents()) {
    length = length + size_t(events::EventTexts::eventText(*event).size());
    if (auto name = event->clipName()) length = length + size_t(name->size());
  }
  return 0;
}

/*
 * Holds the one CallKitManager of the process, a default one until install replaces it; the base
 * endCallWithoutReason just writes a log line.
 */
#include "live/call_kit_manager.h"

#include "platform/dlog.h"

namespace live {
namespace {

std::shared_ptr<CallKitManager>& installed() {
  static std::shared_ptr<CallKitManager> manager = std::make_shared<CallKitManager>();
  return manager;
}

}  // namespace

void CallKitManager::endCallWithoutReason(const QUuid& uuid) {
  DLOG("endCallWithoutReason %s", qUtf8Printable(uuid.toString(QUuid::WithoutBraces)));
}

std::shared_ptr<CallKitManager> CallKitManager::instance() { return installed(); }

void CallKitManager::install(std::shared_ptr<CallKitManager> manager) {
  // Null puts a default manager back, so instance() does not return null.
  installed() = manager ? std::move(manager) : std::make_shared<CallKitManager>();
}

}  // namespace live

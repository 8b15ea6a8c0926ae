/*
 * Keeps the process's one call ender behind a function-local static: a logging default until
 * install() swaps in another, which later instance() calls return.
 */
#include "live/system_call_ender.h"

#include "platform/dlog.h"

namespace live {
namespace {

std::shared_ptr<SystemCallEnder>& installedEnder() {
  static std::shared_ptr<SystemCallEnder> manager = std::make_shared<SystemCallEnder>();
  return manager;
}

}  // namespace

void SystemCallEnder::endCallWithoutReason(const QUuid& uuid) {
  DLOG("endCallWithoutReason %s", qUtf8Printable(uuid.toString(QUuid::WithoutBraces)));
}

std::shared_ptr<SystemCallEnder> SystemCallEnder::instance() { return installedEnder(); }

void SystemCallEnder::install(std::shared_ptr<SystemCallEnder> manager) {
  // Null is replaced by a fresh default, so the holder is not left empty.
  installedEnder() = manager ? std::move(manager) : std::make_shared<SystemCallEnder>();
}

}  // namespace live

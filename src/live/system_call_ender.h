#pragma once

#include <QUuid>
#include <memory>

namespace live {

// The system call screen as the live view needs it: ending the call a doorbell press rang.
// The shell builds after the live view, so it installs the real one; until then the default
// only logs.
class SystemCallEnder {
 public:
  virtual ~SystemCallEnder() = default;
  // Ends the call with that id, marked as hung up by the application.
  virtual void endCallWithoutReason(const QUuid& uuid);

  static std::shared_ptr<SystemCallEnder> instance();
  // Main thread; null puts the default back.
  static void install(std::shared_ptr<SystemCallEnder> manager);
};

}  // namespace live

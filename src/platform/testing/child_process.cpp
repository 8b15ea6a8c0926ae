#include "platform/testing/child_process.h"

#include <sys/prctl.h>

#include <csignal>

namespace platform::testing {

void endWithThisProcess(QProcess& child) {
  child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

}  // namespace platform::testing

// Linked into every fuzz program: the code under test logs each malformed input it refuses and
// the decoders describe every damaged block, which would drown libFuzzer's own output.
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/dlog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::setLogSink([](const std::string&) {});
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

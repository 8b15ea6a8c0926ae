// Linked into every fuzz program: the code under test logs each malformed input it refuses, and
// the decoders and Qt's picture readers describe every damaged block, which would drown
// libFuzzer's own output.
#include <QtGlobal>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/dlog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::setLogSink([](const std::string&) {});
  av_log_set_level(AV_LOG_QUIET);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

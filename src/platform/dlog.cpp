/*
 * Formats a debug line, appends the place it was logged from and hands it to the sink, or to
 * standard error without one.
 */
#include "platform/dlog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& sink() {
  static LogSink s;
  return s;
}

}  // namespace

void setLogSink(LogSink s) {
  // Held while the sink runs, so lines do not interleave; a sink must not log or set a sink
  // itself.
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

void writeLog(const std::string& line) {
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    sink()(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void dlogv(LogFormat format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring uses up an argument list, so it works on a copy and `args` stays fresh for the real
  // formatting.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format.text, copy);
  va_end(copy);
  std::string message(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(message.data(), message.size() + 1, format.text, args);
  va_end(args);

  std::string file = format.where.file_name();
  if (auto slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
  message += ", function:";
  message += format.where.function_name();
  message += ", line:" + std::to_string(format.where.line()) + ", file:" + file;
  writeLog(message);
}

}  // namespace platform

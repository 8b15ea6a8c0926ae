#pragma once

#include <functional>
#include <source_location>
#include <string>

namespace platform {

// Where debug lines go; standard error unless a test captures them.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);
void writeLog(const std::string& line);

struct LogFormat {
  const char* text;
  std::source_location where;
  // NOLINTNEXTLINE(google-explicit-constructor): lets DLOG take a plain format string.
  LogFormat(const char* t, std::source_location w = std::source_location::current())
      : text(t), where(w) {}
};

void dlogv(LogFormat format, ...);

}  // namespace platform

// The debug line: the message, then ", function:%s, line:%d, file:%s".
#define DLOG(...) ::platform::dlogv(__VA_ARGS__)

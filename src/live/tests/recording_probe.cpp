#include "recording_probe.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <vector>

extern char** environ;

namespace live::testing {
namespace {

// ffprobe's standard output for `options` and the file. Not QProcess: once Qt 6.4's QProcess
// has started a child, the thread sanitizer no longer reports races of the thread that started
// it, and later reports with stale accesses of its.
QStringList probe(std::vector<const char*> options, const QString& file) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const QByteArray path = QFile::encodeName(file);
  options.insert(options.begin(), {"ffprobe", "-v", "error"});
  options.insert(options.end(), {"-of", "csv=p=0", path.constData(), nullptr});
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "ffprobe", &actions, nullptr,
                                   const_cast<char* const*>(options.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  QByteArray text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(out[0]);
  if (spawned == 0) waitpid(pid, nullptr, 0);
  return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

QStringList streamsOf(const QString& file) {
  return probe({"-show_entries", "stream=codec_name"}, file);
}

double videoLengthOf(const QString& file) {
  const QStringList packets =
      probe({"-select_streams", "v:0", "-show_entries", "packet=pts_time,duration_time"}, file);
  double first = 0, end = -1;
  for (const QString& line : packets) {
    const QStringList fields = line.split(',');
    if (fields.size() < 2) continue;
    const double pts = fields[0].toDouble();
    if (end < 0) first = pts;
    end = std::max(end, pts + fields[1].toDouble());
  }
  return end < 0 ? -1 : end - first;
}

}  // namespace live::testing

#include "platform/testing/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <csignal>
#include <vector>

#include "platform/testing/wait.h"

extern char** environ;

namespace platform::testing {

void endWithThisProcess(QProcess& child) {
  child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

SpawnedDaemon::SpawnedDaemon(const QStringList& command, const QString& outputFile)
    : outputFile_(outputFile) {
  // posix_spawn runs nothing of ours in the child, so setpriv sets the parent-death signal
  // before it starts the daemon; the signal outlives the exec.
  QList<QByteArray> words = {"setpriv", "--pdeathsig", "TERM"};
  for (const QString& word : command) words.append(QFile::encodeName(word));
  std::vector<char*> argv;
  for (QByteArray& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const QByteArray output = QFile::encodeName(outputFile);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

SpawnedDaemon::~SpawnedDaemon() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Ended once reaped, or once there is nothing left to reap.
  const bool ended = waitOffMain([this] { return ::waitpid(pid_, nullptr, WNOHANG) != 0; }, 5000);
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

QByteArray SpawnedDaemon::output() const {
  QFile file(outputFile_);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace platform::testing

#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

// A download ends after this much silence, and after this much time in all, however it
// trickles. The config's "http.silenceTimeoutMs" and "http.totalTimeoutMs" replace them.
inline constexpr int kSilenceTimeoutMs = 20'000;
inline constexpr int kTotalTimeoutMs = 30'000;
int silenceTimeoutMs();
int totalTimeoutMs();
// What Qt may hold of a reply ahead of its reader; the rest waits in the socket until read.
inline constexpr qint64 kReadAheadBytes = 64 << 10;

// What a downloader hears of one reply while it arrives: its headers, each piece of its body,
// the end of the time it is given and, when asked, the reply's end. A child of the reply, so it
// goes with it on the thread that made it. Its connections name its slots rather than carry
// functors: Qt may let a reply's connection go on its own HTTP thread (as it lets go of its side
// of a request that ends while the reply is deleted), and a functor of ours destroyed there
// races with the thread that made it.
class ReplyWatch : public QObject {
  Q_OBJECT

 public:
  struct Handlers {
    std::function<void()> headers;
    std::function<void()> body;
    std::function<void()> deadline;
    std::function<void()> finished = {};
  };

  ReplyWatch(QNetworkReply* reply, int totalTimeoutMs, Handlers handlers);

 private Q_SLOTS:
  void headersArrived();
  void bodyArrived();
  void deadlinePassed();
  void replyFinished();

 private:
  Handlers handlers_;
  QTimer deadline_;
};

}  // namespace platform

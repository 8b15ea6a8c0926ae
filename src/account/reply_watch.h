#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QTimer>
#include <functional>

namespace account {

// What the request client hears of one reply while it arrives: its headers, each piece of its
// body, and the end of the time it is given. A child of the reply, so it goes with it on the
// session's thread. Its connections name its slots rather than carry functors: Qt may let a
// reply's connection go on its own HTTP thread, and a functor of ours destroyed there races
// with the session's thread that made it.
class ReplyWatch : public QObject {
  Q_OBJECT

 public:
  struct Handlers {
    std::function<void()> headers;
    std::function<void()> body;
    std::function<void()> deadline;
  };

  ReplyWatch(QNetworkReply* reply, int totalTimeoutMs, Handlers handlers);

 private Q_SLOTS:
  void headersArrived();
  void bodyArrived();
  void deadlinePassed();

 private:
  Handlers handlers_;
  QTimer deadline_;
};

}  // namespace account

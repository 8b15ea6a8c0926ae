#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QLocalServer;
class QLocalSocket;

// The desktop opens a provider's answer (porchlight://…) by starting the app with the URL; the
// first running instance takes it over from such a second start, which then ends. A second
// start without a URL hands over an empty one: the running app, perhaps hidden in the tray,
// comes to the front instead of a second app starting.
//
// The answer carries a sign-in code, so the two meet only in a folder of this user's and each
// side checks that the other runs as this user.
class UrlForwarding : public QObject {
  Q_OBJECT

 public:
  enum class HandOver {
    Taken,    // a running instance of this user took the URL
    NoApp,    // nobody listens: this start is the app
    Refused,  // another user's program listens there and was not given the URL
  };
  static HandOver handOver(const QUrl& url);
  // The longest line a second start may hand over; a connection sending a longer one is dropped.
  static constexpr qint64 kLineLimit = 64 * 1024;
  // A second start hands over at once: more connections than this at a time are refused, and
  // one is dropped once it has been held for the line wait, so that programs holding
  // connections open cannot use up the app's descriptors.
  static constexpr int kMaxHeld = 8;
  static constexpr int kLineWaitMs = 5000;

  // Where the app listens: in the session's runtime folder when it is this user's alone, else
  // in a folder of our own in the config folder; `error` says why that one cannot be used.
  static QString serverPath(QString* error = nullptr);

  explicit UrlForwarding(std::function<void(const QUrl&)> open, QObject* parent = nullptr);

  const QString& path() const { return path_; }
  // Why a second start cannot reach this app, in the user's words; empty while it listens.
  const QString& error() const { return error_; }
  // How long a connection is held, for the connections that come after the call.
  void setLineWaitMs(int ms) { lineWaitMs_ = ms; }

 private:
  void take(QLocalSocket* socket);

  std::function<void(const QUrl&)> open_;
  QLocalServer* server_;
  QString error_;
  const QString path_;
  int lineWaitMs_ = kLineWaitMs;
  int held_ = 0;
  bool refusing_ = false;  // the refusals while full are logged once
};

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QLocalServer;

// The desktop opens a provider's answer (porchlight://…) by starting the app with the URL; the
// first running instance takes it over from such a second start, which then ends. A second
// start without a URL hands over an empty one: the running app, perhaps hidden in the tray,
// comes to the front instead of a second app starting.
class UrlForwarding : public QObject {
  Q_OBJECT

 public:
  // True when a running instance took `url` (which may be empty).
  static bool handOver(const QUrl& url);

  explicit UrlForwarding(std::function<void(const QUrl&)> open, QObject* parent = nullptr);

 private:
  static QString serverName();

  std::function<void(const QUrl&)> open_;
  QLocalServer* server_;
};

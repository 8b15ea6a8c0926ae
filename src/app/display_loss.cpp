#include "display_loss.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QThread>
#include <cstdlib>

#include "platform/app_exit.h"

namespace {

QtMessageHandler previousHandler = nullptr;

bool displayLost() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 && x11->connection() && xcb_connection_has_error(x11->connection());
}

// Qt reports the broken connection as a warning on the thread that found it, the main one (its
// event handling, and the live picture's OpenGL), and exits with 1 right after. The end of the
// desktop session is an ordinary end for the app: once its work is done it ends with 0.
void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  previousHandler(type, context, message);
  if (type != QtWarningMsg || !qGuiApp || QThread::currentThread() != qGuiApp->thread()) return;
  if (!displayLost()) return;
  platform::AppExit::run();
  std::exit(0);
}

}  // namespace

void endThreadsOnDisplayLoss() { previousHandler = qInstallMessageHandler(watchMessages); }

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "main_window.h"
#include "quit_on_signal.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("porchlight");

  QCommandLineParser options;
  options.addHelpOption();
  const QCommandLineOption screenshot("screenshot", "Save the window to <file> after start.",
                                      "file");
  options.addOption(screenshot);
  options.process(app);

  quitOnSignals();

  MainWindow window;
  window.show();
  if (options.isSet(screenshot)) {
    const QString file = options.value(screenshot);
    QTimer::singleShot(1500, &window, [&window, file] { window.grab().save(file); });
  }
  return app.exec();
}

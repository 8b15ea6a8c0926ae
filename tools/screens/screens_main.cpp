#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "profile/web_engine_setup.h"
#include "screen_registry.h"

// screens <dir> [name-prefix...]: renders every registered screen (or those whose names start
// with one of the prefixes) to <dir>/<name>.png at twice the point size.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screens <output-dir> [name-prefix...]\n");
    return 2;
  }
  qputenv("QT_SCALE_FACTOR", "2");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Screens that store settings write them to a scratch home, not the user's.
  QTemporaryDir home;
  qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
  profile::prepareWebEngine();
  QApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(".")) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  QStringList prefixes;
  for (int i = 2; i < argc; ++i) prefixes << QString::fromLocal8Bit(argv[i]);

  int failures = 0;
  for (const screens::Entry& entry : screens::registry()) {
    const QString name = QString::fromStdString(entry.name);
    if (!prefixes.isEmpty() && std::none_of(prefixes.begin(), prefixes.end(),
                                            [&](const QString& p) { return name.startsWith(p); })) {
      continue;
    }
    {
      screens::Stage stage;
      entry.render(stage);
      // Active, as the phone's one window always is (an X server without a window manager
      // activates nothing by itself): a focused field shows its caret.
      stage.window().activateWindow();
      stage.settle();
      const QString file = out.filePath(name + ".png");
      QPixmap shot = stage.window().grab();
      // A popup (a context menu) is a window of its own: painted in where it shows, then closed.
      if (QWidget* popup = QApplication::activePopupWidget()) {
        QPainter painter(&shot);
        painter.drawPixmap(stage.window().mapFromGlobal(popup->mapToGlobal(QPoint())),
                           popup->grab());
        painter.end();
        popup->close();
      }
      if (shot.save(file)) {
        std::printf("%s\n", qPrintable(file));
      } else {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        ++failures;
      }
    }
    screens::spin(20);  // screens of the last stage are let go
  }
  return failures == 0 ? 0 : 1;
}

#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace ui {

class Window;

// The app's icon in the desktop's tray, with Open and Quit. While it is there, closing the
// window only hides it: the app keeps running in the background, where a doorbell still rings,
// until Quit. Where the desktop has no tray, closing the window quits as before.
class TrayIcon : public QObject {
  Q_OBJECT

 public:
  // `trayShown`: whether the desktop shows the icon (tests have no tray to ask).
  explicit TrayIcon(Window* window, bool trayShown = trayAvailable(), QObject* parent = nullptr);
  static bool trayAvailable();
  ~TrayIcon() override;

  // Brings the window back: shown, no longer minimised, raised and given the focus.
  void open();
  // Whether closing the window hides it.
  bool keepsRunning() const { return keepsRunning_; }

  QAction* openAction() const { return open_; }
  QAction* quitAction() const { return quit_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<Window> window_;
  QMenu* menu_;
  QAction* open_;
  QAction* quit_;
  QSystemTrayIcon* icon_;
  bool keepsRunning_;
};

}  // namespace ui

/*
 * Keeps the application alive behind a tray icon by turning a close of the window into a hide. The
 * constructor sets the quit policy and installs the event filter, the filter catches the close,
 * and open() undoes the hide. The destructor restores quitting with the last window.
 */
#include "platform/ui/tray_icon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/dlog.h"
#include "platform/resources.h"
#include "platform/ui/window.h"

namespace ui {

bool TrayIcon::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

TrayIcon::TrayIcon(Window* window, bool trayShown, QObject* parent)
    : QObject(parent),
      window_(window),
      menu_(new QMenu),
      open_(menu_->addAction(tr("Open"))),
      quit_(menu_->addAction(tr("Quit"))),
      icon_(new QSystemTrayIcon(
          QIcon(QPixmap::fromImage(platform::Resources::image("loginLogo", {64, 64}))), this)),
      keepsRunning_(trayShown) {
  connect(open_, &QAction::triggered, this, &TrayIcon::open);
  // Queued, so the quit runs from the event loop after the menu has finished with the click.
  connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger) open();
  });
  icon_->setToolTip(QCoreApplication::applicationName());
  icon_->setContextMenu(menu_);
  icon_->show();
  if (!keepsRunning_) DLOG("no tray: closing the window quits");
  QApplication::setQuitOnLastWindowClosed(!keepsRunning());
  if (window_) window_->installEventFilter(this);
}

TrayIcon::~TrayIcon() {
  // The menu has no parent, and setContextMenu() does not take ownership of it.
  delete menu_;
  QApplication::setQuitOnLastWindowClosed(true);
}

void TrayIcon::open() {
  if (!window_) return;
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && keepsRunning()) {
    // An ignored close event tells Qt that the close was refused, and returning true keeps it from
    // the window's own handler.
    event->ignore();
    window_->hide();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui

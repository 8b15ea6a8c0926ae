/*
 * Builds a window of 375 by 667 that shows only the app's name, centred in bold; layout and label
 * are its children and go with it.
 */
#include "main_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/strings.h"

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(platform::Strings::get("AppName"));
  resize(375, 667);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(platform::Strings::get("AppName"), this);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSize(22);
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);
}

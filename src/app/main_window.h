#pragma once

#include <QWidget>

// The app's one window, in the phone's portrait size.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

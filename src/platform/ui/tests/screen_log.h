#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/ui/view_controller.h"

namespace ui::testing {

// A screen that writes its hooks to a shared log: "A+will", "A+did", "A-will", "A-did".
class LoggingScreen : public ViewController {
 public:
  LoggingScreen(QString name, std::shared_ptr<QStringList> log)
      : name_(std::move(name)), log_(std::move(log)) {}
  int loads = 0;

 protected:
  void viewDidLoad() override { ++loads; }
  void viewWillAppear(bool) override { log_->append(name_ + "+will"); }
  void viewDidAppear(bool) override { log_->append(name_ + "+did"); }
  void viewWillDisappear(bool) override { log_->append(name_ + "-will"); }
  void viewDidDisappear(bool) override { log_->append(name_ + "-did"); }

 private:
  QString name_;
  std::shared_ptr<QStringList> log_;
};

}  // namespace ui::testing

#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>
#include <string>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_friends.h"
#include "cloud_shares.h"
#include "devices/global_device_models_manager.h"
#include "local_world.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"

namespace sharing::testing {

using platform::testing::waitUntil;

inline QString t(const char* key) { return platform::Strings::get(key); }

// A phone-sized window against a simulated cloud with the sharing friends and group seeded,
// signed in as the demo user, whose devices are in the registry as the device list put them.
class SharingStage : public ::testing::Test {
 protected:
  void SetUp() override {
    world->shares().seed();
    demo = *world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
    signIn(demo);
    auto& registry = devices::GlobalDeviceModelsManager::shareManager();
    registry.deleteAllDeviceModel();
    for (const auto& d : world->cloudDevices().devices()) {
      auto model = std::make_shared<devices::DeviceModel>();
      model->uuid = QString::fromStdString(d.uid);
      model->name = QString::fromStdString(d.name);
      model->device = QString::fromStdString(d.device);
      model->isShare = d.ownerId != demo.id;
      registry.addDeviceModel(model);
    }
    for (const auto& s : world->cloudDevices().shares()) {
      if (s.userId != demo.id || registry.isExistWithUid(QString::fromStdString(s.uid))) continue;
      auto model = std::make_shared<devices::DeviceModel>();
      model->uuid = QString::fromStdString(s.uid);
      model->isShare = true;
      registry.addDeviceModel(model);
    }
  }
  void TearDown() override {
    window.reset();
    nav.reset();
    devices::GlobalDeviceModelsManager::shareManager().deleteAllDeviceModel();
    auto& session = account::UserLoginModel::shareManager();
    session.setToken(QString());
    session.setUser_id(0);
  }

  void signIn(const devsim::CloudAccount& account) {
    auto& session = account::UserLoginModel::shareManager();
    session.setUsername(QString::fromStdString(account.username));
    session.setToken(QString::fromStdString(account.token));
    session.setUser_id(account.id);
  }
  devsim::CloudAccount user(const std::string& name) { return *world->accounts().userNamed(name); }
  QString uid(const std::string& name) { return QString::number(user(name).id); }

  // A navigation stack over a plain root screen, in a shown window.
  ui::NavigationController& stack() {
    if (!nav) {
      nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      window = std::make_unique<ui::Window>();
      window->setRootViewController(nav);
      window->show();
    }
    return *nav;
  }
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    stack().pushViewController(screen, false);
    EXPECT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
    return screen;
  }
  template <class Screen>
  Screen* top() {
    return dynamic_cast<Screen*>(stack().topViewController());
  }

  // A real tap on a row on screen.
  static void tap(ui::TableView* table, ui::IndexPath path) {
    table->scrollToRow(path, ui::TableView::ScrollPosition::None, false);
    ui::TableViewCell* cell = table->cellForRow(path);
    ASSERT_TRUE(cell) << path.section << "/" << path.row;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
  }

  int seen(const std::string& method, const std::string& path) {
    int n = 0;
    for (const auto& r : world->cloud().requests()) n += r.method == method && r.path == path;
    return n;
  }
  devsim::HttpRequest last(const std::string& method, const std::string& path) {
    devsim::HttpRequest found;
    for (const auto& r : world->cloud().requests())
      if (r.method == method && r.path == path) found = r;
    return found;
  }
  static QJsonObject body(const devsim::HttpRequest& r) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
  }

  devsim::LocalWorld world;
  devsim::CloudAccount demo;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

}  // namespace sharing::testing

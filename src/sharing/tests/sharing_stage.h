/*
 * Builds the fixture that screen tests start from: seeded cloud shares, a signed-in demo user, a
 * filled device registry and, when asked for, a window with a navigation stack. SetUp copies the
 * simulated cloud's devices and shares into the process-wide registry, and TearDown empties it
 * again so that one test's devices don't reach the next. Screens go through push, which builds the
 * stack on first use and waits for the view to load. After that, tap drives rows with real mouse
 * events and body reads what was sent.
 */
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>
#include <string>

#include "cloud_devices.h"
#include "cloud_friends.h"
#include "cloud_shares.h"
#include "devices/global_device_models_manager.h"
#include "platform/testing/strings.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "stages/signed_in_stage.h"

namespace sharing::testing {

using platform::testing::waitUntil;

using platform::testing::t;

// A phone-sized window against a simulated cloud with the sharing friends and group seeded,
// signed in as the demo user, whose devices are in the registry as the device list put them.
class SharingStage : public devices::testing::SignedInStage {
 protected:
  void SetUp() override {
    world->shares().seed();
    demo = user(devsim::CloudAccounts::kDemoUser);
    signIn(demo);
    auto& registry = devices::GlobalDeviceModelsManager::shareManager();
    registry.deleteAllDeviceModel();
    for (const auto& d : world->cloudDevices().devices()) {
      auto model = std::make_shared<devices::DeviceModel>();
      model->uuid = QString::fromStdString(d.uid);
      model->name = QString::fromStdString(d.name);
      model->device = QString::fromStdString(d.device);
      // A device owned by another user counts as shared to the demo user.
      model->isShare = d.ownerId != demo.id;
      registry.addDeviceModel(model);
    }
    for (const auto& s : world->cloudDevices().shares()) {
      // Takes only the demo user's own shares, and skips a uid the first loop has already added,
      // so one device doesn't get two models.
      if (s.userId != demo.id || registry.isExistWithUid(QString::fromStdString(s.uid))) continue;
      auto model = std::make_shared<devices::DeviceModel>();
      model->uuid = QString::fromStdString(s.uid);
      model->isShare = true;
      registry.addDeviceModel(model);
    }
  }
  void TearDown() override {
    // The window goes before the navigation controller it shows, and both go before the base class
    // takes down its part.
    window.reset();
    nav.reset();
    devices::GlobalDeviceModelsManager::shareManager().deleteAllDeviceModel();
    SignedInStage::TearDown();
  }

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
    // Gives null when the top screen is of another type.
    return dynamic_cast<Screen*>(stack().topViewController());
  }

  // A real tap on a row on screen.
  static void tap(ui::TableView* table, ui::IndexPath path) {
    // Scrolling first brings the row into view, so that there is a cell to click.
    table->scrollToRow(path, ui::TableView::ScrollPosition::None, false);
    ui::TableViewCell* cell = table->cellForRow(path);
    ASSERT_TRUE(cell) << path.section << "/" << path.row;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
  }

  static QJsonObject body(const devsim::HttpRequest& r) {
    // A body that is not a JSON object reads as an empty object, so checks on its fields fail
    // instead of crashing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
  }

  devsim::CloudAccount demo;
};

}  // namespace sharing::testing

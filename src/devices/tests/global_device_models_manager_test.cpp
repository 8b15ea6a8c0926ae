/*
 * Exercises the registry of device models through adding, looking up, replacing and deleting
 * records, and through the signal it sends on a change. One test walks a single registry through
 * the calls in sequence, so later expectations rest on what earlier steps left behind. The other
 * keeps a running count of the signal over a similar walk.
 */
#include "devices/global_device_models_manager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace devices {
namespace {

// Makes a new object on every call, so two models with the same uid still differ as pointers and a
// test can tell which of them was kept.
DeviceModelPtr device(const char* uid, const char* name = "") {
  auto m = std::make_shared<DeviceModel>();
  m->uuid = uid;
  m->name = name;
  return m;
}

TEST(GlobalDeviceModelsManager, UniqueByExactUid) {
  GlobalDeviceModelsManager registry;
  EXPECT_EQ(registry.selectedDeviceType(), 0u);
  EXPECT_TRUE(registry.selectedDeviceTypeName().isNull());

  const auto first = device("PLDEV1", "first");
  registry.addDeviceModel(first);
  registry.addDeviceModel(device("PLDEV1", "second"));
  registry.addDeviceModel(device("PLDEV2"));
  ASSERT_EQ(registry.deviceModels().size(), 2u);
  EXPECT_EQ(registry.getDeviceModelWithUID("PLDEV1"), first);
  // Lookup is case-sensitive, and a null uid finds nothing.
  EXPECT_EQ(registry.getDeviceModelWithUID("pldev1"), nullptr);
  EXPECT_EQ(registry.getDeviceModelWithUID(QString()), nullptr);

  const auto replacement = device("PLDEV1", "replacement");
  registry.updateDeviceModel(replacement);
  ASSERT_EQ(registry.deviceModels().size(), 2u);
  // The list held PLDEV1, then PLDEV2; the updated record now stands last instead of in its old
  // place.
  EXPECT_EQ(registry.deviceModels().back(), replacement);
  registry.updateDeviceModel(device("PLDEV9"));
  EXPECT_FALSE(registry.isExistWithUid("PLDEV9"));

  registry.deleteDeviceModelWithUid("PLDEV9");
  registry.deleteDeviceModelWithUid("PLDEV2");
  EXPECT_EQ(registry.deviceModels().size(), 1u);
  registry.deleteAllDeviceModel();
  EXPECT_TRUE(registry.deviceModels().empty());
  EXPECT_EQ(registry.getDeviceModelWithUID("PLDEV1"), nullptr);
}

// Who shows what a record names hears of every change once, and of nothing that changed nothing.
TEST(GlobalDeviceModelsManager, TellsOfEachChange) {
  GlobalDeviceModelsManager registry;
  QSignalSpy changes(&registry, &GlobalDeviceModelsManager::devicesChanged);
  const auto first = device("PLDEV1", "first");
  // Four entries become two: the earlier PLDEV1 wins over the later one, and the null is dropped.
  registry.replaceAllDeviceModels({first, device("PLDEV1", "again"), device("PLDEV2"), nullptr});
  EXPECT_EQ(changes.size(), 1);
  ASSERT_EQ(registry.deviceModels().size(), 2u);
  EXPECT_EQ(registry.getDeviceModelWithUID("PLDEV1"), first);
  registry.addDeviceModel(device("PLDEV1"));
  registry.deleteDeviceModelWithUid("PLDEV9");
  registry.updateDeviceModel(device("PLDEV9"));
  EXPECT_EQ(changes.size(), 1) << "nothing changed";
  registry.addDeviceModel(device("PLDEV3"));
  registry.updateDeviceModel(device("PLDEV3", "renamed"));
  registry.deleteDeviceModelWithUid("PLDEV2");
  registry.deleteAllDeviceModel();
  // One for the replacement above, then one each for the add, the update, the delete and the
  // delete of all.
  EXPECT_EQ(changes.size(), 5);
  registry.deleteAllDeviceModel();
  EXPECT_EQ(changes.size(), 5);
}

}  // namespace
}  // namespace devices

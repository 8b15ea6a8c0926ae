/*
 * Checks two small pieces that don't depend on each other: a friend record built from a JSON row,
 * and a store that writes a value under a key and a folder and reads it back. The store is a
 * shared instance, so its test deletes what it wrote.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "devices/fri_info_model.h"
#include "devices/qv_local_archiver_manager.h"

namespace devices {
namespace {

TEST(FriInfoModel, RowMembersByTheirCloudNames) {
  const auto row = QJsonDocument::fromJson(
                       R"({"friendname":"ann","realm":"Ann Lee","suid":12,"id":"7",)"
                       R"("mail":"a@x.test","phone":"139","group_name":"family","other":[1]})")
                       .object();
  const FriInfoModel m = FriInfoModel::initWithDictionary(row);
  EXPECT_EQ(m.friUserName, "ann");
  EXPECT_EQ(m.friRealName, "Ann Lee");
  // Types are converted both ways: the number 12 under suid becomes text, and the text "7" under
  // id becomes an integer.
  EXPECT_EQ(m.friUID, "12");
  EXPECT_EQ(m.fri_id, 7);
  EXPECT_EQ(m.friMail, "a@x.test");
  EXPECT_EQ(m.friPhone, "139");
  EXPECT_EQ(m.group_name, "family");
  EXPECT_FALSE(m.isFriend || m.isReqAdd || m.isSelected);

  const FriInfoModel bare = FriInfoModel::initWithDictionary(QJsonObject{{"friendname", "bob"}});
  EXPECT_EQ(bare.fri_id, 0);
  // A member absent from the row leaves a null string, not just an empty one, and a missing id
  // reads as 0.
  EXPECT_TRUE(bare.friMail.isNull());
}

TEST(QvLocalArchiverManager, RoundTripAndDelete) {
  auto& store = QvLocalArchiverManager::shareManager();
  const QVariantMap object{{"name", "gate"}, {"count", 3}};
  ASSERT_TRUE(store.archiver(object, "settings", "archives/nested"));
  EXPECT_EQ(store.unArchiverWithKey("settings", "archives/nested"), QVariant(object));
  EXPECT_TRUE(store.deleteArchiverWithKey("settings", "archives/nested"));
  EXPECT_FALSE(store.unArchiverWithKey("settings", "archives/nested"));
  // Deleting what is already gone still counts as success.
  EXPECT_TRUE(store.deleteArchiverWithKey("settings", "archives/nested"));
}

}  // namespace
}  // namespace devices

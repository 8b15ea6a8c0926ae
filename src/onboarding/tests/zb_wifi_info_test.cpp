/*
 * Checks that a Wi-Fi entry keeps its fields on the way from a dictionary into the model and back,
 * and that a list row picks its signal picture by strength. Both tests walk a table of cases and
 * add the current case to a failure message, so one broken row can be told from the others.
 */
#include <gtest/gtest.h>

#include <QVariantMap>

#include "onboarding/zb_wifi_info_model.h"
#include "onboarding/zb_wifi_list_table_view_cell.h"
#include "platform/ui/image.h"

namespace onboarding {
namespace {

TEST(ZbWifiInfoModel, DictionaryRoundTrips) {
  struct Case {
    const char* what;
    QVariantMap in;
    QVariantMap out;
  };
  // Absent numbers come back as 0, while absent texts leave no key at all. In the last case 0x104
  // is 260, of which only the low byte, 4, remains.
  const Case cases[] = {
      {"an entry of the camera's list",
       {{"ssid", "home"}, {"sec_type", 2}, {"rssi", -60}},
       {{"ssid", "home"}, {"sec_type", 2u}, {"rssi", -60}}},
      {"an extra key",
       {{"ssid", "home"}, {"sec_type", 2}, {"rssi", -60}, {"bssid", "00:11:22:33:44:55"}},
       {{"ssid", "home"}, {"sec_type", 2u}, {"rssi", -60}}},
      {"only a password",
       {{"password", "secret"}},
       {{"password", "secret"}, {"sec_type", 0u}, {"rssi", 0}}},
      {"an empty password is one",
       {{"ssid", "a"}, {"password", ""}},
       {{"ssid", "a"}, {"password", ""}, {"sec_type", 0u}, {"rssi", 0}}},
      {"sec_type's low byte", {{"sec_type", 0x104}}, {{"sec_type", 4u}, {"rssi", 0}}},
  };
  for (const Case& c : cases) {
    const QVariantMap out = ZbWifiInfoModel(c.in).dictionaryFromSelf();
    // The keys are compared first because an absent value and an empty one both read as "" below.
    EXPECT_EQ(out.keys(), c.out.keys()) << c.what;
    for (const QString& key : c.out.keys())
      EXPECT_EQ(out.value(key).toString(), c.out.value(key).toString())
          << c.what << " " << qPrintable(key);
  }
  ZbWifiInfoModel entry({{"ssid", "home"}, {"sec_type", 2}, {"rssi", -60}});
  EXPECT_FALSE(entry.password.has_value());
  EXPECT_EQ(entry.sec_type, 2);
  EXPECT_EQ(entry.rssi, -60);
}

TEST(ZbWifiListTableViewCell, SignalIconInThreeSteps) {
  struct Case {
    int64_t rssi;
    const char* image;
  };
  // The cases sit on both sides of each border: -50 is still H and -51 is M, -70 is still M and
  // -71 is L.
  const Case cases[] = {{0, "wifi_ic_H"},   {5, "wifi_ic_H"},   {-50, "wifi_ic_H"},
                        {-51, "wifi_ic_M"}, {-70, "wifi_ic_M"}, {-71, "wifi_ic_L"},
                        {-127, "wifi_ic_L"}};
  ZbWifiListTableViewCell cell;
  EXPECT_EQ(cell.reuseIdentifier(), "ZbWifiListTableViewCell");
  for (const Case& c : cases) {
    EXPECT_EQ(ZbWifiListTableViewCell::imageNameForRssi(c.rssi), c.image) << c.rssi;
    cell.setRssi(c.rssi);
    EXPECT_EQ(cell.wifiImageView()->image(), ui::Image::named(c.image)) << c.rssi;
    EXPECT_FALSE(cell.wifiImageView()->image().isNull());
  }
  cell.setTitle("home");
  EXPECT_EQ(cell.titleLabel()->text(), "home");
}

}  // namespace
}  // namespace onboarding

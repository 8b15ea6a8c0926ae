/*
 * Shows the About screen through the shared stage and compares its title, labels and picture with
 * a bundle: first the running program's own, then hand-built ones. The hand-built bundles cover
 * missing fields and the choice among several icons.
 */
#include <gtest/gtest.h>

#include "platform/strings.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "profile/about_view_controller.h"
#include "profile/tests/profile_stage.h"

namespace profile {
namespace {

using testing::ProfileStage;

class About : public ProfileStage {};

TEST_F(About, ShowsTheBundlesIconNameAndVersion) {
  const platform::BundleInfo& bundle = platform::BundleInfo::main();
  EXPECT_EQ(bundle.name, "porchlight");
  EXPECT_FALSE(bundle.version.isEmpty());
  auto about = std::make_shared<AboutViewController>();
  about->setTitleName("About");
  show(about);
  EXPECT_EQ(about->title(), "About");
  EXPECT_EQ(about->nameLabel()->text(), bundle.displayName);
  // The expected text comes from the same localized template, so the check does not depend on the
  // language in use.
  EXPECT_EQ(about->versionLabel()->text(),
            platform::Strings::get("AboutViewLanguage1").arg(bundle.version));
  EXPECT_TRUE(about->versionLabel()->text().contains(bundle.version));
  EXPECT_FALSE(about->iconView()->image().isNull());
}

TEST_F(About, ABundleWithoutIconsOrDisplayNameShowsThemEmpty) {
  auto about = std::make_shared<AboutViewController>(platform::BundleInfo{"x", {}, "2.3", {}});
  show(about);
  EXPECT_TRUE(about->iconView()->image().isNull());
  EXPECT_EQ(about->nameLabel()->text(), "");
  EXPECT_EQ(about->title(), "");
  // The last icon is the one shown.
  auto two = std::make_shared<AboutViewController>(
      platform::BundleInfo{"x", "X", "2.3", {"no_such_picture", "AppIcon"}});
  // The first name stands for no picture, so a non-null image shows that the later entry was used.
  show(two);
  EXPECT_FALSE(two->iconView()->image().isNull());
}

}  // namespace
}  // namespace profile

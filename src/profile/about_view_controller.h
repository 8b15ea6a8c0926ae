/*
 * Declares a screen that takes its bundle data at construction but creates its views only in
 * viewDidLoad().
 */
#pragma once

#include "platform/bundle_info.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace profile {

// The app's icon, display name and version, read from the bundle when the screen is built.
class AboutViewController : public BaseViewController {
  Q_OBJECT

 public:
  explicit AboutViewController(platform::BundleInfo bundle = platform::BundleInfo::main());
  ~AboutViewController() override;

  const QString& titleName() const { return titleName_; }
  // Call it before the view loads: viewDidLoad() passes the name to setTitle() once.
  void setTitleName(const QString& title) { titleName_ = title; }

  // This and the two label getters return null until viewDidLoad() has run.
  ui::ImageView* iconView() const { return iconView_; }
  ui::Label* nameLabel() const { return nameLabel_; }
  ui::Label* versionLabel() const { return versionLabel_; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutViews();

  platform::BundleInfo bundle_;
  QString titleName_;
  // The views are created with this controller as their parent, so the destructor doesn't delete
  // them.
  ui::ImageView* iconView_ = nullptr;
  ui::Label* nameLabel_ = nullptr;
  ui::Label* versionLabel_ = nullptr;
  ui::Label* copyrightLabel_ = nullptr;
};

}  // namespace profile

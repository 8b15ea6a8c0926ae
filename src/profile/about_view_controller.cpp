/*
 * Builds the screen's views once in viewDidLoad() and fills them from bundle_. layoutViews()
 * places them by arithmetic from the current size, on load and again on every later resize.
 */
#include "profile/about_view_controller.h"

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar_controller.h"

namespace profile {
namespace {

ui::Label* centredLabel(QWidget* parent, const QColor& color) {
  auto* label = new ui::Label(parent);
  label->setTextColor(color);
  label->setAlignment(Qt::AlignHCenter);
  label->setBackgroundColor(Qt::transparent);
  return label;
}

}  // namespace

AboutViewController::AboutViewController(platform::BundleInfo bundle)
    : bundle_(std::move(bundle)) {}

AboutViewController::~AboutViewController() { DLOG("AboutViewController released"); }

void AboutViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The title is read once, here, so it has to be set before the view loads.
  setTitle(titleName_);

  iconView_ = new ui::ImageView(this);
  iconView_->setBackgroundColor(Qt::transparent);
  iconView_->setCornerRadius(5);
  nameLabel_ = centredLabel(this, Qt::black);
  versionLabel_ = centredLabel(this, Qt::black);
  copyrightLabel_ = centredLabel(this, Qt::lightGray);
  copyrightLabel_->setNumberOfLines(2);
  copyrightLabel_->setFont(ui::Style::systemFont(14));
  copyrightLabel_->setText(platform::Strings::get("AboutCopyright"));
  layoutViews();
  copyrightLabel_->hide();

  DLOG("display name: %s", qPrintable(bundle_.displayName));
  // The last of the listed icon files is used; an empty list leads to an empty image instead of a
  // lookup.
  const QString iconName = bundle_.iconFiles.isEmpty() ? QString() : bundle_.iconFiles.last();
  DLOG("icon: %s", qPrintable(iconName));
  iconView_->setImage(iconName.isEmpty() ? ui::Image() : ui::Image::named(iconName));
  versionLabel_->setText(platform::Strings::get("AboutViewLanguage1").arg(bundle_.version));
  nameLabel_->setText(bundle_.displayName);
}

void AboutViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
}

void AboutViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad(), while the view pointers are still null.
  if (isViewLoaded()) layoutViews();
}

void AboutViewController::layoutViews() {
  const int w = width();
  const int h = height();
  const int side = w / 4;
  const int centreY = h / 2 - 50;
  iconView_->setGeometry((w - side) / 2, centreY - side / 2, side, side);
  // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap of 8.
  const int nameTop = iconView_->geometry().bottom() + 1 + 8;
  nameLabel_->setGeometry(8, nameTop, w - 16, 30);
  versionLabel_->setGeometry(8, nameTop + 30 + 8, w - 16, 30);
  copyrightLabel_->setGeometry(8, h - 8 - 60, w - 16, 60);
}

}  // namespace profile

/*
 * Shows a two-entry table for choosing how to add a device: by QR code or through the Wi-Fi setup
 * screens. The section number picks title, icon and next screen alike. A tapped row is disabled
 * until the table is reloaded, which happens whenever the screen is about to appear.
 */
#include "onboarding/add_device_view_controller.h"

#include "onboarding/config_screen_parts.h"
#include "onboarding/first_config_view_controller.h"
#include "onboarding/qr_code_view_controller.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/table_view_cell.h"

namespace onboarding {
namespace {

const char* kTitles[] = {"AddDeviceLanguage2", "AddDeviceLanguage3"};
// Runs parallel to kTitles: the same section index is used for both, so their order must stay
// matched.
const char* kIcons[] = {"ic_qrcode_scan_gray", "ic_wifi"};

class AddDeviceTableViewCell : public ui::TableViewCell {
 public:
  AddDeviceTableViewCell() : ui::TableViewCell(CellStyle::Default, getString()) {
    setSelectionStyleNone(true);
    titleNameLabel = new ui::Label(contentView());
    titleNameLabel->setTextColor(Qt::black);
    titleNameLabel->setAlignment(Qt::AlignHCenter);
    titleNameLabel->setAdjustsFontSizeToFitWidth(true);
    iconImageView = new ui::ImageView(contentView());
    line = new QWidget(contentView());
    // A plain child widget paints its palette's window colour only with this switched on.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(17, 131, 48));
    line->setPalette(palette);
  }
  static QString getString() { return QStringLiteral("addDeviceTableViewCell"); }
  ui::Label* titleNameLabel;
  ui::ImageView* iconImageView;
  QWidget* line;

 protected:
  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    const QRect content = contentView()->rect();
    // The title is capped so the icon beside it still fits. At a width of 375 a long title gets
    // 295 points, starts at 20 and puts the icon at 325. The added 1 is there because QRect's
    // right() is the last point inside.
    const int textW =
        std::min(QFontMetrics(titleNameLabel->font()).horizontalAdvance(titleNameLabel->text()) + 4,
                 content.width() - 80);
    titleNameLabel->setGeometry(content.width() / 2 - 20 - textW / 2, 0, textW, content.height());
    const int icon = qRound(content.height() * 0.6);
    iconImageView->setGeometry(titleNameLabel->geometry().right() + 1 + 10,
                               (content.height() - icon) / 2, icon, icon);
    const int lineH = 1;  // half a point on sharper screens rounds to one pixel here
    line->setGeometry(0, content.height() - lineH, content.width(), lineH);
  }
};

}  // namespace

AddDeviceViewController::AddDeviceViewController() = default;

void AddDeviceViewController::viewDidLoad() {
  setTitle(platform::Strings::get("AddDeviceLanguage1"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(236, 236, 236));
  setPalette(palette);
  setBackBarButton(this, [this] { clickBackButton(); });
  addTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  addTableView_->setBackgroundColor(Qt::transparent);
  addTableView_->setSeparatorsShown(false);
  addTableView_->registerCell(AddDeviceTableViewCell::getString(),
                              [] { return new AddDeviceTableViewCell; });
  addTableView_->setDataSource(this);
  addTableView_->setDelegate(this);
  addTableView_->setGeometry(rect());
}

// Reloading passes each shown row through cellForRow, which enables it again after a return from
// the pushed screen.
void AddDeviceViewController::viewWillAppear(bool) { addTableView_->reloadData(); }

void AddDeviceViewController::resizeEvent(QResizeEvent* event) {
  ui::ViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has made the table.
  if (addTableView_) addTableView_->setGeometry(rect());
}

void AddDeviceViewController::clickBackButton() {
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

ui::TableViewCell* AddDeviceViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  // The cast relies on the registration in viewDidLoad, which ties this identifier to this cell
  // class.
  auto* cell = static_cast<AddDeviceTableViewCell*>(
      table->dequeueReusableCell(AddDeviceTableViewCell::getString()));
  const int section = std::clamp(path.section, 0, 1);
  cell->titleNameLabel->setText(platform::Strings::get(kTitles[section]));
  cell->iconImageView->setImage(ui::Image::named(kIcons[section]));
  // A reused cell may still be disabled from an earlier tap.
  cell->setEnabled(true);
  return cell;
}

void AddDeviceViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  ui::TableViewCell* cell = table->cellForRow(path);
  if (!cell || !cell->isEnabled()) return;
  // Done before the push, so a second quick tap stops at the check above and does not push the
  // screen twice.
  cell->setEnabled(false);
  auto* navigation = navigationController();
  if (!navigation) return;
  if (path.section == 0) {
    navigation->pushViewController(std::make_shared<QRCodeViewController>(), true);
  } else if (path.section == 1) {
    auto first = std::make_shared<FirstConfigViewController>();
    // Set before the push, so the mode is in place when the screen starts up.
    first->setIsAddDevice(true);
    navigation->pushViewController(first, true);
  }
}

}  // namespace onboarding

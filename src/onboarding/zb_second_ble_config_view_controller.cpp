/*
 * Runs the setup step in which the user picks a camera. On appearing it starts the shared
 * manager's scan; from then on the manager's notifications make it copy the list, redraw the rows,
 * enable the next button or remove the spinner. Choosing a row pushes the next step and starts
 * connecting. A central of its own serves only to learn the Bluetooth state, which decides between
 * the spinner, a tip and an alert. Because scan and link are shared by all instances, a static
 * pointer records which screen currently answers for them.
 */
#include "onboarding/zb_second_ble_config_view_controller.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>

#include "onboarding/config_screen_parts.h"
#include "onboarding/zb_ble_table_view_cell.h"
#include "onboarding/zb_third_ble_config_view_controller.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/system_settings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"

namespace onboarding {
namespace {

namespace names = platform::notifications;

// Taps on the spinner, while it takes them.
class TapFilter : public QObject {
 public:
  TapFilter(QObject* parent, std::function<void()> tapped)
      : QObject(parent), tapped_(std::move(tapped)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) tapped_();
    // False lets the event travel on to the spinner, so the filter only listens.
    return false;
  }

 private:
  std::function<void()> tapped_;
};

}  // namespace

ZbSecondBleConfigViewController::ZbSecondBleConfigViewController() = default;

// The instance that appeared last, or null once that one is destroyed; it alone may end the shared
// scan and link in its destructor.
ZbSecondBleConfigViewController* ZbSecondBleConfigViewController::shown_ = nullptr;

ZbSecondBleConfigViewController::~ZbSecondBleConfigViewController() {
  // The handlers added in viewDidLoad() capture a bare this, so they must be removed before the
  // object goes.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // A screen that goes away late (after its pop's animation) must not stop the scan of a newer
  // step 2 that is already on screen.
  if (shown_ != this) return;
  shown_ = nullptr;
  endScanAndLink();
}

void ZbSecondBleConfigViewController::endScanAndLink() {
  auto& manager = ZbBLEManager::shareManager();
  // The scan is stopped first: it withdraws permission to scan, so the disconnection that follows
  // does not make the manager start scanning again.
  manager.stopScan();
  manager.disconnectPeripheral();
}

// An empty key means that no tip is shown. The powered-off state also falls here, because
// dealBleState() answers it with an alert.
const char* ZbSecondBleConfigViewController::tipKeyForState(platform::BleCentral::State state) {
  switch (state) {
    case platform::BleCentral::StateUnsupported:
      return "BleStateUnsupported";
    case platform::BleCentral::StateUnauthorized:
      return "BleStateUnauthorized";
    default:
      return "";
  }
}

// The manager does not pass on the Bluetooth state, so this screen listens through a separate
// central, created and connected once on first use.
platform::BleCentral* ZbSecondBleConfigViewController::centeralManager() {
  if (!centeralManager_) {
    centeralManager_ = platform::BleCentral::create();
    connect(centeralManager_.get(), &platform::BleCentral::stateUpdated, this,
            &ZbSecondBleConfigViewController::dealBleState);
  }
  return centeralManager_.get();
}

void ZbSecondBleConfigViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  styleConfigScreen(this);

  desLabel_ = configDescription(this, Qt::darkGray, platform::Strings::get("ConfigViewLanguage27"));

  bleTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  bleTableView_->setBackgroundColor(Qt::white);
  bleTableView_->setDataSource(this);
  bleTableView_->setDelegate(this);
  // The cast in cellForRow() relies on this registration producing that type of cell.
  bleTableView_->registerCell(ZbBleTableViewCell::getString(),
                              [] { return new ZbBleTableViewCell; });

  stateTipLabel_ = new ui::Label(this);
  stateTipLabel_->setTextColor(QColor(200, 60, 60));
  stateTipLabel_->setAlignment(Qt::AlignHCenter);
  stateTipLabel_->setNumberOfLines(0);
  stateTipLabel_->hide();

  nextButton_ = configNextButton(this, [this] { clickNextButton(); });
  nextButton_->setTitle(platform::Strings::get("ConfigViewLanguage12"), ui::Button::Selected);
  nextButton_->hide();

  backMaskView_ = new QWidget(this);
  backMaskView_->setAutoFillBackground(true);
  QPalette mask = backMaskView_->palette();
  // An alpha of 77 out of 255 darkens the screen behind the spinner by about 30 percent.
  mask.setColor(QPalette::Window, QColor(0, 0, 0, 77));
  backMaskView_->setPalette(mask);
  backMaskView_->hide();

  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, this);
  // The filter belongs to the spinner and stays installed; whether a tap counts is decided by the
  // flag at the moment of the tap.
  indicatorView_->installEventFilter(new TapFilter(indicatorView_, [this] {
    if (indicatorTakesTaps_) clickTap();
  }));
  indicatorView_->hide();
  nextButton_->setEnabled(false);

  // Adapts handlers without arguments to the notification centre; the notification itself is
  // dropped, since the handlers below read what they need from the manager.
  const auto handle = [this](const char* name, std::function<void()> handler) {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, name, [handler = std::move(handler)](const platform::Notification&) { handler(); });
  };
  // The first camera found ends the wait that began when Bluetooth was reported as powered on.
  handle(names::EVENT_DISCOVER_PERIPHERAL_NOTIFY, [this] {
    reloadFromManager();
    hideIndicatorView();
  });
  handle(names::EVENT_REFRESHPERIPHREALLIST_NOTIFY, [this] { reloadFromManager(); });
  // Only the tick can have changed, and cellForRow() asks the manager for it afresh, so the copied
  // list stays as it is.
  handle(names::EVENT_CONNECTED_PERIPHERAL_NOTIFY, [this] { bleTableView_->reloadData(); });
  handle(names::EVENT_READYREADANDWRITE_DATA_NOTIFY, [this] {
    bleTableView_->reloadData();
    // A connection alone is not enough: the button waits until both characteristics have been
    // found.
    nextButton_->setEnabled(true);
    hideIndicatorView();
  });
  handle(names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY, [this] {
    nextButton_->setEnabled(false);
    stopConnectPeripheral();
    bleTableView_->reloadData();
  });
  handle(names::EVENT_DIDUPDATELOCALNAME_NOTIFY, [this] { reloadFromManager(); });
  layoutViews();
}

void ZbSecondBleConfigViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // An earlier step 2 still on its way out has not ended its link yet.
  if (shown_ && shown_ != this) endScanAndLink();
  shown_ = this;
  ZbBLEManager::shareManager().startScan();
  centeralManager();
}

void ZbSecondBleConfigViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  nextButton_->setEnabled(true);
}

void ZbSecondBleConfigViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad() has created the views that layoutViews() uses.
  if (isViewLoaded()) layoutViews();
}

// Stacks description, tip and table from the top and pins the button to the bottom. At 360 by 640
// with a description 40 high and no tip, the table starts at 80 and ends at 540, and the button
// covers 560 to 600.
void ZbSecondBleConfigViewController::layoutViews() {
  const int w = qMax(0, width() - 40);
  const int h = desLabel_->sizeThatFits(QSize(w, 0)).height();
  desLabel_->setGeometry(20, 20, w, h);
  const int tip =
      stateTipLabel_->isVisible() ? stateTipLabel_->sizeThatFits(QSize(w, 0)).height() : 0;
  stateTipLabel_->setGeometry(20, 30 + h, w, tip);
  const int top = 40 + h + tip;
  bleTableView_->setGeometry(0, top, width(), qMax(0, height() - top - 100));
  nextButton_->setGeometry(20, height() - 80, w, 40);
  roundConfigButton(nextButton_);
  backMaskView_->setGeometry(rect());
  indicatorView_->setGeometry(rect());
}

void ZbSecondBleConfigViewController::reloadFromManager() {
  // The rows are drawn from a copy, so a row index keeps its meaning until the next reload even if
  // the manager's list changes meanwhile.
  dataSource_ = ZbBLEManager::shareManager().peripherals();
  bleTableView_->reloadData();
}

void ZbSecondBleConfigViewController::dealBleState(platform::BleCentral::State state) {
  const char* tip = tipKeyForState(state);
  stateTipLabel_->setText(*tip ? platform::Strings::get(tip) : QString());
  stateTipLabel_->setVisible(*tip != '\0');
  // The layout follows the change of visibility, because a hidden tip is given no height.
  layoutViews();
  if (state == platform::BleCentral::StatePoweredOn)
    showIndicatorView();
  else if (state == platform::BleCentral::StatePoweredOff)
    showBluetoothAlert();
}

void ZbSecondBleConfigViewController::showBluetoothAlert() {
  const QString message = platform::Strings::get("ConfigViewLanguage37")
                              .replace("%@", QGuiApplication::applicationDisplayName());
  auto alert = ui::AlertController::alertControllerWithTitle(QString(), message);
  alert->addAction(
      {platform::Strings::get("SetgingViewLanguage1"), ui::AlertAction::Style::Default, [] {
         auto settings = platform::SystemSettings::shared();
         if (settings && settings->canOpen())
           settings->open(platform::SystemSettings::Page::Bluetooth);
       }});
  // The alert may outlive this screen, so its cancel action goes back only if the screen still
  // exists.
  QPointer<ZbSecondBleConfigViewController> weak(this);
  alert->addAction(
      {platform::Strings::get("SetgingViewLanguage13"), ui::AlertAction::Style::Cancel, [weak] {
         if (weak) weak->clickBaseBackButton();
       }});
  presentViewController(alert, true);
}

void ZbSecondBleConfigViewController::showIndicatorView() {
  // A spinner shown while searching cannot be tapped away; startConnectPeripheral() turns taps on
  // for its own.
  indicatorTakesTaps_ = false;
  // A fade still running would hide the mask under the turning spinner when it ends.
  ui::finishAnimations(backMaskView_);
  backMaskView_->show();
  backMaskView_->raise();
  indicatorView_->show();
  indicatorView_->raise();
  if (!indicatorView_->isAnimating()) indicatorView_->startAnimating();
}

void ZbSecondBleConfigViewController::hideIndicatorView() {
  if (indicatorView_->isAnimating()) indicatorView_->stopAnimating();
  indicatorView_->hide();
  // A mask that is already hidden needs no fade, so repeated calls do not start one.
  if (!backMaskView_->isHidden()) ui::animateLook(backMaskView_, {1, 1}, {0, 1}, 300);
  indicatorTakesTaps_ = false;
}

void ZbSecondBleConfigViewController::startConnectPeripheral(const QString& identifier) {
  ZbBLEManager::shareManager().connectPeripheral(identifier);
  showIndicatorView();
  // Set after showIndicatorView(), which clears the flag.
  indicatorTakesTaps_ = true;
}

// Only the waiting display ends here; the manager's connection attempt goes on.
void ZbSecondBleConfigViewController::stopConnectPeripheral() { hideIndicatorView(); }

void ZbSecondBleConfigViewController::clickTap() { stopConnectPeripheral(); }

void ZbSecondBleConfigViewController::clickNextButton() { gotoNextViewController(); }

void ZbSecondBleConfigViewController::gotoNextViewController() {
  auto next = std::make_shared<ZbThirdBleConfigViewController>();
  // The device model is handed over before the push, so the next step has it when it is shown.
  next->setDeviceModel(deviceModel_);
  if (auto* navigation = navigationController()) navigation->pushViewController(next, true);
}

ui::TableViewCell* ZbSecondBleConfigViewController::cellForRow(ui::TableView* table,
                                                               ui::IndexPath path) {
  auto* cell =
      static_cast<ZbBleTableViewCell*>(table->dequeueReusableCell(ZbBleTableViewCell::getString()));
  // A row outside the copied list still gets a cell, but its title and tick are left untouched.
  if (path.row >= 0 && path.row < dataSource_.size()) {
    const BlePeripheral& peripheral = dataSource_[path.row];
    cell->setTitle(peripheral.name);
    cell->setConnectState(ZbBLEManager::shareManager().peripheralState(peripheral.identifier) ==
                          platform::BleCentral::Connected);
  }
  return cell;
}

void ZbSecondBleConfigViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  // The next step is pushed before the connection starts. The link belongs to the shared manager,
  // and leaving this screen does not end it, so connecting continues behind the new screen.
  gotoNextViewController();
  if (path.row >= 0 && path.row < dataSource_.size())
    startConnectPeripheral(dataSource_[path.row].identifier);
}

}  // namespace onboarding

/*
 * Lets the user choose a Wi-Fi network for a camera, passes the credentials to ZbBLEManager and
 * then adds the camera to the account. viewDidLoad builds the views and subscribes to the
 * notifications that bring found networks, the provisioning result and disconnects. A start from
 * Next runs through startConfig, the notification with the uid, addDeviceWithUid and
 * dealAddAnswer, while failure and timeout end in stopConfig. The selected model, the two text
 * fields and the stored passwords are kept in step by textFieldChange and getSelectedWifiInfo.
 * Queued work and timer ticks hold weak pointers, so they do nothing once the screen is gone.
 */
#include "onboarding/zb_third_ble_config_view_controller.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTransform>

#include "devices/global_device_models_manager.h"
#include "onboarding/config_screen_parts.h"
#include "onboarding/zb_ble_manager.h"
#include "onboarding/zb_wifi_list_table_view_cell.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"
#include "platform/wifi_name.h"

namespace onboarding {
namespace {

namespace names = platform::notifications;
constexpr int kAnimationMs = 300;
constexpr int kHeaderHeight = 50;
// Serves also as the least height of the open panel in panelRect.
constexpr int kClosedPanelHeight = 110;

ui::Label* titleLabel(const QString& text, QWidget* parent) {
  auto* label = new ui::Label(text, parent);
  label->setTextColor(Qt::black);
  label->setAlignment(Qt::AlignLeft);
  return label;
}

ui::TextField* field(const char* placeholder, QWidget* parent) {
  auto* field = new ui::TextField(parent);
  field->setPlaceholderText(platform::Strings::get(placeholder));
  return field;
}

// Puts the number in by text replacement, not by printf formatting, so a translation without "%d"
// is shown unchanged.
QString countdownTips(int seconds) {
  return platform::Strings::get("ConfigViewLanguage11").replace("%d", QString::number(seconds));
}

}  // namespace

QString ZbThirdBleConfigViewController::TextFeildTempText;

// The configuration is copied here, so one controller keeps the same tick length for its whole
// life.
ZbThirdBleConfigViewController::ZbThirdBleConfigViewController()
    : config_(OnboardingConfig::get()) {}

// The observers capture a bare this and have to be removed before the object goes. The timer is
// cancelled directly, because stopConfig works through weakSelf, which is of no use during
// destruction.
ZbThirdBleConfigViewController::~ZbThirdBleConfigViewController() {
  countTimer_.cancel();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Needs the controller to be owned by a shared_ptr already, so it must not be called from the
// constructor or the destructor.
std::weak_ptr<ZbThirdBleConfigViewController> ZbThirdBleConfigViewController::weakSelf() {
  return std::static_pointer_cast<ZbThirdBleConfigViewController>(shared_from_this());
}

// Creates an empty model on first use, so callers can write to the result without a null check.
const ZbWifiInfoModelPtr& ZbThirdBleConfigViewController::selectwifiInfoModel() {
  if (!selectwifiInfoModel_) selectwifiInfoModel_ = std::make_shared<ZbWifiInfoModel>();
  return selectwifiInfoModel_;
}

void ZbThirdBleConfigViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  appName_ = devices::GlobalDeviceModelsManager::shareManager().selectedDeviceTypeName();
  styleConfigScreen(this);
  // The views have to exist before the observers are added: their handlers use the table and the
  // search spinner without null checks.
  buildViews();

  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(this, names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY,
                     [this](const platform::Notification&) {
                       std::weak_ptr<ZbThirdBleConfigViewController> weak = weakSelf();
                       // The decision is taken on a later turn of the main queue, with the state
                       // of that moment. A link lost while provisioning runs does not close the
                       // screen; the camera's answer, a failure or the countdown decides then.
                       // Checking the top controller keeps this screen from popping another one
                       // that lies above it.
                       platform::MainQueue::async([weak] {
                         auto self = weak.lock();
                         if (!self || self->isConfiging_) return;
                         auto* navigation = self->navigationController();
                         if (navigation && navigation->topViewController() == self.get())
                           navigation->popViewController(true);
                       });
                     });
  center.addObserver(this, names::EVENT_GETWIFILIST_SUCCESSFULLY_NOTIFY,
                     [this](const platform::Notification& n) {
                       // Each notification carries one network, so the list grows row by row while
                       // the scan runs. Nothing here filters duplicates.
                       dataSource_.push_back(std::make_shared<ZbWifiInfoModel>(n.userInfo));
                       listTableView_->reloadData();
                     });
  // Shared by the complete and the timeout notification: either one ends the search, and the rows
  // found so far stay.
  const auto stopSearching = [this](const platform::Notification&) {
    if (searchIndicatorView_->isAnimating()) searchIndicatorView_->stopAnimating();
  };
  center.addObserver(this, names::EVENT_GETWIFILIST_COMPLETE_NOTIFY, stopSearching);
  center.addObserver(this, names::EVENT_GETWIFILIST_TIMEOUT_NOTIFY, stopSearching);
  center.addObserver(
      this, names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY, [this](const platform::Notification& n) {
        // The camera has answered: the wait is over, the add has its own limit.
        countTimer_.cancel();
        // The add starts while isConfiging_ is still true, so a disconnect between here and the
        // server's answer leaves the screen in place.
        addDeviceWithUid(n.userInfo.value(names::EVENT_CONFIG_SUCCESSFULLY_KEY).toString());
      });
  center.addObserver(this, names::EVENT_CONGIF_FAILURE_NOTIFY,
                     [this](const platform::Notification&) {
                       showTips(platform::Strings::get("ConfigViewLanguage29"));
                       stopConfig();
                     });

  deviceNameLabel_->setText(deviceModel_ ? deviceModel_->name : appName_);
  const QString current = getCurrentWifiName();
  ssidTF_->setText(current);
  // Without a current network the ssid stays unset rather than empty, and getSelectedWifiInfo then
  // skips the lookup of a stored password.
  if (!current.isEmpty()) selectwifiInfoModel()->ssid = current;
  selectwifiInfoModel()->sec_type = 4;
  getSelectedWifiInfo();
  layoutViews();
}

void ZbThirdBleConfigViewController::buildViews() {
  devNTitleLabel_ = titleLabel(platform::Strings::get("ConfigViewLanguage30"), this);
  deviceNameLabel_ = titleLabel(QString(), this);
  deviceNameLabel_->setTextColor(Qt::darkGray);
  ssidTitleLabel_ = titleLabel(platform::Strings::get("ConfigViewLanguage9") + ":", this);
  ssidTF_ = field("ConfigViewLanguage7", this);
  passwordTitleLabel_ = titleLabel(platform::Strings::get("ConfigViewLanguage10") + ":", this);
  passwordTF_ = field("ConfigViewLanguage8", this);
  passwordTF_->setSecureTextEntry(true);
  for (ui::TextField* f : {ssidTF_, passwordTF_}) {
    f->setDelegate(this);
    connect(f, &ui::TextField::editingChanged, this, [this, f] { textFieldChange(f); });
  }
  wifiListButton_ = new ui::Button(this);
  connect(wifiListButton_, &ui::Button::clicked, this, [this] { clickWifiListButton(); });
  nextImageView_ = new ui::ImageView(ui::Image::named("next_btn_gray"), wifiListButton_);
  nextImageView_->setBackgroundColor(Qt::transparent);

  desLabel_ = configDescription(this, Qt::darkGray, platform::Strings::get("ConfigViewLanguage25"));
  nextButton_ = configNextButton(this, [this] { clickNextButton(); });
  indicatorView_ = configIndicator(this);

  maskBackView_ = new QWidget(this);
  maskBackView_->setAutoFillBackground(true);
  QPalette mask = maskBackView_->palette();
  // An alpha of 77 out of 255 gives black at about 30 percent, so the form stays visible behind
  // the open panel.
  mask.setColor(QPalette::Window, QColor(0, 0, 0, 77));
  maskBackView_->setPalette(mask);
  maskBackView_->hide();

  // The panel is never hidden. Closed, it merely lies below the bottom edge of the view, as
  // panelRect places it.
  wifiListBackView_ = new QWidget(this);
  wifiListBackView_->setAutoFillBackground(true);
  QPalette white = wifiListBackView_->palette();
  white.setColor(QPalette::Window, Qt::white);
  wifiListBackView_->setPalette(white);
  listTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, wifiListBackView_);
  listTableView_->setBackgroundColor(Qt::white);
  listTableView_->setSeparatorsShown(false);
  listTableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listTableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listTableView_->setDataSource(this);
  listTableView_->setDelegate(this);
  // The cell class must be registered under this identifier before the first reload, as cellForRow
  // casts whatever is dequeued under it.
  listTableView_->registerCell(ZbWifiListTableViewCell::getString(),
                               [] { return new ZbWifiListTableViewCell; });
  setWifiListHeadView();

  // The stacking order matters: the mask has to cover the Next button, and the panel has to lie
  // above the mask to stay usable.
  nextButton_->raise();
  maskBackView_->raise();
  wifiListBackView_->raise();
}

// Must run after wifiListBackView_ has been created and coloured, since the header becomes its
// child and copies its palette.
void ZbThirdBleConfigViewController::setWifiListHeadView() {
  listHeader_ = new QWidget(wifiListBackView_);
  listHeader_->setAutoFillBackground(true);
  listHeader_->setPalette(wifiListBackView_->palette());
  listTitleLabel_ = new ui::Label(platform::Strings::get("ConfigViewLanguage28"), listHeader_);
  listTitleLabel_->setTextColor(Qt::black);
  listTitleLabel_->setAlignment(Qt::AlignHCenter);
  refreshButton_ = new ui::Button(listHeader_);
  connect(refreshButton_, &ui::Button::clicked, this, [this] { clickRefreshButton(); });
  searchIndicatorView_ = new ui::ActivityIndicatorView(
      ui::ActivityIndicatorView::IndicatorStyle::White, refreshButton_);
  searchIndicatorView_->setColor(Qt::black);
  searchIndicatorView_->setHidesWhenStopped(true);
  // The spinner lies on top of the refresh button, so mouse presses have to pass through it to
  // reach the button.
  searchIndicatorView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* line = new QWidget(listHeader_);
  // layoutViews finds the separator by this object name, as no field points to it.
  line->setObjectName("line");
  line->setAutoFillBackground(true);
  QPalette gray = line->palette();
  gray.setColor(QPalette::Window, QColor(220, 220, 220));
  line->setPalette(gray);
}

// Closed, the panel starts exactly at the view's height and is out of sight. Open, it reaches from
// below the description to the bottom edge. QRect::bottom() is the last row inside, hence the +1:
// a label at y 234 with height 40 has bottom 273, so the panel starts at 274 and is 326 high in a
// view of 600. In a low window it keeps 110 and runs past the edge.
QRect ZbThirdBleConfigViewController::panelRect(bool open) const {
  if (!open) return QRect(0, height(), width(), kClosedPanelHeight);
  const int top = desLabel_->geometry().bottom() + 1;
  return QRect(0, top, width(), qMax(kClosedPanelHeight, height() - top));
}

// Places everything from the current size and may be called again at any time after buildViews. At
// a width of 360, w is 320: the ssid field covers 20 to 296, and the list button starts at 300 and
// ends at 340, flush with the password field. The qMax calls keep widths from going negative in a
// very narrow window.
void ZbThirdBleConfigViewController::layoutViews() {
  const int w = qMax(0, width() - 40);
  int y = 20;
  devNTitleLabel_->setGeometry(20, y, 110, 30);
  deviceNameLabel_->setGeometry(130, y, qMax(0, w - 110), 30);
  y += 50;
  ssidTitleLabel_->setGeometry(20, y, w, 24);
  y += 26;
  ssidTF_->setGeometry(20, y, qMax(0, w - 44), 40);
  wifiListButton_->setGeometry(20 + w - 40, y, 40, 40);
  nextImageView_->setGeometry(12, 12, 16, 16);
  y += 56;
  passwordTitleLabel_->setGeometry(20, y, w, 24);
  y += 26;
  passwordTF_->setGeometry(20, y, w, 40);
  y += 56;
  // The description wraps, so its height depends on w. It has to be placed before panelRect is
  // asked, which reads its geometry.
  const int h = desLabel_->sizeThatFits(QSize(w, 0)).height();
  desLabel_->setGeometry(20, y, w, h);
  nextButton_->setGeometry(20, height() - 80, w, 40);
  roundConfigButton(nextButton_);
  indicatorView_->setGeometry(rect());
  maskBackView_->setGeometry(rect());
  wifiListBackView_->setGeometry(panelRect(listOpen_));
  const int pw = wifiListBackView_->width();
  listHeader_->setGeometry(0, 0, pw, kHeaderHeight);
  listTitleLabel_->setGeometry(0, 0, pw, kHeaderHeight);
  refreshButton_->setGeometry(pw - 100, 0, 100, kHeaderHeight);
  // 50 * 0.35 is 17.5, which rounds to 18.
  const int icon = qRound(kHeaderHeight * 0.35);
  refreshButton_->setImage(ui::Image::named("refresh_ic"));
  // A centred icon of 18 leaves 41 on either side of the 100 wide button. The right inset is the
  // wanted margin of 20 minus those 41, so -21.
  refreshButton_->setImageEdgeInsets(QMarginsF(0, 0, 20 - (100 - icon) / 2.0, 0));
  // Counted from the right edge: margin 20, icon 18, gap 10, then the spinner's own 18, which puts
  // it at x 34 and y 16.
  searchIndicatorView_->setGeometry(100 - 20 - icon - 10 - icon, (kHeaderHeight - icon) / 2, icon,
                                    icon);
  if (auto* line = listHeader_->findChild<QWidget*>("line"))
    line->setGeometry(0, kHeaderHeight - 1, pw, 1);
  // Sized for the open panel: the panel slides, its contents do not change.
  listTableView_->setGeometry(0, kHeaderHeight, pw,
                              qMax(0, panelRect(true).height() - kHeaderHeight));
}

void ZbThirdBleConfigViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // Qt can deliver a resize before viewDidLoad, when the widget pointers are still null.
  if (isViewLoaded()) layoutViews();
}

void ZbThirdBleConfigViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // A list from an earlier visit is dropped, so the next tap on the list button starts a new scan.
  // The table is reloaded at once to keep its row count equal to dataSource_.
  dataSource_.clear();
  listTableView_->reloadData();
  isConfiging_ = false;
  passwordTF_->setSecureTextEntry(true);
}

void ZbThirdBleConfigViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Ends the countdown and resets the views, but sends nothing to the camera.
  stopConfig();
}

void ZbThirdBleConfigViewController::mousePressEvent(QMouseEvent* event) {
  // A press beside the fields ends the edit in progress.
  if (tmpTextField_) tmpTextField_->resignFirstResponder();
  BaseViewController::mousePressEvent(event);
}

QString ZbThirdBleConfigViewController::getCurrentWifiName() const {
  // Where no Wi-Fi source exists the name is empty, and the user starts with a blank ssid field.
  auto source = platform::WifiName::shared();
  return source ? source->currentWifiName() : QString();
}

// The list panel.

void ZbThirdBleConfigViewController::startSearching() {
  ZbBLEManager::shareManager().getWifiList();
  if (!searchIndicatorView_->isAnimating()) searchIndicatorView_->startAnimating();
}

void ZbThirdBleConfigViewController::clickWifiListButton() {
  // Networks already found are shown again without a new scan; the refresh button is the way to
  // force one.
  if (dataSource_.empty()) startSearching();
  showWifiList();
}

void ZbThirdBleConfigViewController::clickRefreshButton() {
  // Clearing the list during a running scan would lose the rows already reported, so the click is
  // ignored until that scan ends.
  if (ZbBLEManager::shareManager().gettingWifiList()) return;
  dataSource_.clear();
  listTableView_->reloadData();
  startSearching();
}

void ZbThirdBleConfigViewController::clickTap() { hideWifilist(); }

void ZbThirdBleConfigViewController::showWifiList() {
  listOpen_ = true;
  // The arrow is turned by 90 degrees to mark the open state; hideWifilist puts the plain image
  // back.
  nextImageView_->setImage(ui::Image(ui::Image::named("next_btn_gray")
                                         .toImage(QSizeF(16, 16), 2)
                                         .transformed(QTransform().rotate(90))));
  maskBackView_->show();
  // No start value is set, so Qt starts from the panel's current geometry. Reopening it halfway
  // through closing therefore moves it on from where it is.
  auto* animation = new QPropertyAnimation(wifiListBackView_, "geometry", this);
  animation->setDuration(kAnimationMs);
  animation->setEndValue(panelRect(true));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZbThirdBleConfigViewController::hideWifilist() {
  listOpen_ = false;
  nextImageView_->setImage(ui::Image::named("next_btn_gray"));
  auto* animation = new QPropertyAnimation(wifiListBackView_, "geometry", this);
  animation->setDuration(kAnimationMs);
  animation->setEndValue(panelRect(false));
  // The mask goes only after the slide. If the panel is opened again within those 300 ms,
  // listOpen_ is true when this runs and the mask stays.
  connect(animation, &QPropertyAnimation::finished, maskBackView_, [this] {
    if (!listOpen_) maskBackView_->hide();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

ui::TableViewCell* ZbThirdBleConfigViewController::cellForRow(ui::TableView* table,
                                                              ui::IndexPath path) {
  auto* cell = static_cast<ZbWifiListTableViewCell*>(
      table->dequeueReusableCell(ZbWifiListTableViewCell::getString()));
  // The sign is tested before the cast, because a negative row would turn into a huge size_t. A
  // row outside the list returns the dequeued cell without filling it.
  if (path.row >= 0 && size_t(path.row) < dataSource_.size()) {
    const auto& record = dataSource_[size_t(path.row)];
    cell->setTitle(record->ssid.value_or(QString()));
    cell->setRssi(record->rssi);
  }
  return cell;
}

void ZbThirdBleConfigViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  if (path.row >= 0 && size_t(path.row) < dataSource_.size()) {
    // The model is shared with the list, not copied, and so outlives a later clearing of
    // dataSource_.
    selectwifiInfoModel_ = dataSource_[size_t(path.row)];
    ssidTF_->setText(selectwifiInfoModel_->ssid.value_or(QString()));
    getSelectedWifiInfo();
  }
  hideWifilist();
}

// The fields.

bool ZbThirdBleConfigViewController::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

bool ZbThirdBleConfigViewController::textFieldShouldBeginEditing(ui::TextField* field) {
  TextFeildTempText = field->text();
  return true;
}

void ZbThirdBleConfigViewController::textFieldDidBeginEditing(ui::TextField* field) {
  // The field keeps its text while it is edited again, so nothing is put back.
  tmpTextField_ = field;
}

void ZbThirdBleConfigViewController::textFieldDidEndEditing(ui::TextField* field) {
  // Takes the final text over into the model once more when the edit ends.
  textFieldChange(field);
}

void ZbThirdBleConfigViewController::textFieldChange(ui::TextField* field) {
  if (field == ssidTF_) {
    selectwifiInfoModel()->ssid = ssidTF_->text();
    // Another name means another stored password, so the lookup is repeated after each change of
    // the ssid.
    getSelectedWifiInfo();
  } else if (field == passwordTF_) {
    selectwifiInfoModel()->password = passwordTF_->text();
  }
}

// Brings both fields in line with the selected model. For the ssid "Home" it looks up "wifi_Home":
// if that key exists, its value goes into the model and the password field; otherwise both are
// emptied, so the password of one network is not carried over to another.
void ZbThirdBleConfigViewController::getSelectedWifiInfo() {
  const auto& record = selectwifiInfoModel();
  ssidTF_->setText(record->ssid.value_or(QString()));
  auto& defaults = platform::UserDefaults::standard();
  const QString key = passwordKey(record->ssid.value_or(QString()));
  if (record->ssid && defaults.contains(key)) {
    record->password = defaults.string(key);
    passwordTF_->setText(*record->password);
  } else {
    record->password.reset();
    passwordTF_->setText(QString());
  }
}

void ZbThirdBleConfigViewController::saveSelectedWifiInfo() {
  const auto& record = selectwifiInfoModel();
  // Unset values are skipped, but an empty password is a set value and is stored, which covers
  // open networks.
  if (!record->password || !record->ssid) return;
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(passwordKey(*record->ssid), *record->password);
  defaults.synchronize();
}

// Provisioning.

void ZbThirdBleConfigViewController::clickNextButton() {
  // The checks run in a fixed order: a camera waiting only for its add comes first, then an empty
  // ssid, the two byte lengths and last the missing password, which the user may confirm.
  if (!pendingUid_.isEmpty()) {
    // The camera holds the credentials already; only the add is missing.
    isConfiging_ = true;
    nextButton_->hide();
    indicatorView_->setTips(QString());
    // No countdown runs on this path, hence the empty tip; the spinner turns until dealAddAnswer
    // stops it.
    indicatorView_->startAnimating();
    addDeviceWithUid(pendingUid_);
    return;
  }
  if (ssidTF_->text().isEmpty()) {
    showTips(platform::Strings::get("ConfigViewLanguage25"));
    return;
  }
  // Bytes are compared, not characters: a password of eight "é" takes 16 bytes in UTF-8 and is
  // refused at a limit of 15.
  if (!fits(ssidTF_->text(), kMaxSsidBytes)) {
    showStayTips(platform::Strings::get("BleConfigSsidTooLong"));
    return;
  }
  if (!fits(passwordTF_->text(), kMaxPasswordBytes)) {
    showStayTips(platform::Strings::get("BleConfigPasswordTooLong"));
    return;
  }
  if (passwordTF_->text().isEmpty()) {
    std::weak_ptr<ZbThirdBleConfigViewController> weak = weakSelf();
    // A second click while something is already presented does not stack another question on it.
    if (!presentedViewController())
      presentAlert(noPasswordAlert(
          [weak] {
            if (auto self = weak.lock()) self->startConfig();
          },
          [weak] {
            if (auto self = weak.lock()) self->stopConfig();
          }));
    return;
  }
  startConfig();
}

void ZbThirdBleConfigViewController::startConfig() {
  // The fields are the truth, also while one is still being edited.
  selectwifiInfoModel()->ssid = ssidTF_->text();
  selectwifiInfoModel()->password = passwordTF_->text();
  // Stored before the camera has accepted anything, so after a failed attempt the password is
  // filled in again.
  saveSelectedWifiInfo();
  // Set before the manager is called, so that a disconnect handled from now on does not pop the
  // screen. The failure branch resets it through stopConfig.
  isConfiging_ = true;
  if (!ZbBLEManager::shareManager().startConfigWithWifiInfo(
          selectwifiInfoModel()->dictionaryFromSelf())) {
    showTips(platform::Strings::get("ConfigViewLanguage29"));
    stopConfig();
    return;
  }
  timeOutCount_ = kCountdownSeconds;
  // A countdown still running from an earlier start is ended first, so two timers never decrement
  // the same counter.
  countTimer_.cancel();
  std::weak_ptr<ZbThirdBleConfigViewController> weak = weakSelf();
  countTimer_ = platform::MainQueue::every(config_.tickMs, [weak] {
    if (auto self = weak.lock()) self->updateCountTimer();
  });
  nextButton_->hide();
  indicatorView_->setTips(countdownTips(timeOutCount_));
  indicatorView_->startAnimating();
}

void ZbThirdBleConfigViewController::updateCountTimer() {
  // Counting from 60, the first tick shows 59 and the 59th shows 1. The 60th reaches 0 and ends
  // the wait instead of showing it.
  --timeOutCount_;
  if (timeOutCount_ != 0) {
    indicatorView_->setTips(countdownTips(timeOutCount_));
    return;
  }
  countTimer_.cancel();
  stopConfig();
  showTips(platform::Strings::get("ConfigViewLanguage26"));
}

// Only queues the reset, so isConfiging_ and the views keep their state until resetNow has run.
// Callers must not rely on the change right after the call.
void ZbThirdBleConfigViewController::stopConfig() {
  std::weak_ptr<ZbThirdBleConfigViewController> weak = weakSelf();
  platform::MainQueue::async([weak] {
    if (auto self = weak.lock()) self->resetNow();
  });
}

// Can run more than once for the same attempt: repeating it leaves the same idle state. It leaves
// pendingUid_ alone, so a failed add can still be repeated.
void ZbThirdBleConfigViewController::resetNow() {
  countTimer_.cancel();
  desLabel_->setText(platform::Strings::get("ConfigViewLanguage25"));
  nextButton_->show();
  indicatorView_->stopAnimating();
  isConfiging_ = false;
}

void ZbThirdBleConfigViewController::addDeviceWithUid(const QString& uid) {
  std::weak_ptr<ZbThirdBleConfigViewController> weak = weakSelf();
  // The uid is captured by value, because clickNextButton passes pendingUid_ itself, which
  // dealAddAnswer may clear or overwrite. The answer is brought to the main queue before any view
  // is touched.
  AddDeviceRequest::send(uid, [weak, uid](const AddDeviceAnswer& answer) {
    platform::MainQueue::async([weak, uid, answer] {
      if (auto self = weak.lock()) self->dealAddAnswer(uid, answer);
    });
  });
}

void ZbThirdBleConfigViewController::dealAddAnswer(const QString& uid,
                                                   const AddDeviceAnswer& answer) {
  // Whatever the answer, the spinner stops and Next returns before the result is told.
  stopConfig();
  // A camera that is already in this account counts as success, so repeating an add whose answer
  // got lost ends well.
  if (answer.is("success") || answer.is("added to myself")) {
    pendingUid_.clear();
    platform::NotificationCenter::defaultCenter().post(names::configAndAddDeviceSuccess);
    showConfigSuccessTips();
  } else if (answer.is("added to others") || answer.is("uid exist")) {
    pendingUid_.clear();
    showRefusedTips();
  } else {
    // The camera is set up; keep its uid so that Next adds it again.
    DLOG("add device %s: no usable answer", qUtf8Printable(uid));
    pendingUid_ = uid;
    showStayTips(platform::Strings::get("BleConfigAddFailed"));
  }
}

// Alerts.

void ZbThirdBleConfigViewController::presentAlert(std::shared_ptr<ui::AlertController> alert) {
  // While something is presented, the alert goes on top of it instead of being presented by this
  // controller a second time.
  if (auto* presented = presentedViewController())
    presented->presentViewController(std::move(alert), true);
  else
    presentViewController(std::move(alert), true);
}

void ZbThirdBleConfigViewController::showTips(const QString& message) {
  std::weak_ptr<ZbThirdBleConfigViewController> weak = weakSelf();
  // Queued, so callers may show a tip and call stopConfig in either order. Its button leaves for
  // the device list, which makes it the tip for final results.
  platform::MainQueue::async([weak, message] {
    auto self = weak.lock();
    if (!self) return;
    auto alert = ui::AlertController::alertControllerWithTitle(QString(), message);
    alert->addAction(
        {platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default, [weak] {
           if (auto self = weak.lock()) self->backToDeiveListViewController();
         }});
    self->presentAlert(alert);
  });
}

// The action has no handler: closing the alert leaves the user on this screen, with the entries
// still there to correct or repeat.
void ZbThirdBleConfigViewController::showStayTips(const QString& message) {
  auto alert = ui::AlertController::alertControllerWithTitle(QString(), message);
  alert->addAction(
      {platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default, {}});
  presentAlert(alert);
}

void ZbThirdBleConfigViewController::showConfigSuccessTips() {
  stopConfig();
  showTips(platform::Strings::get("ConfigViewLanguage13"));
}

void ZbThirdBleConfigViewController::showRefusedTips() {
  showTips(platform::Strings::get("ConfigViewLanguage21"));
}

void ZbThirdBleConfigViewController::backToDeiveListViewController() { popToDeviceList(this); }

}  // namespace onboarding

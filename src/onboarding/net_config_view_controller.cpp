/*
 * Runs a Wi-Fi set-up attempt from a form. The start button begins sending the settings and
 * searching for the device's name; a deviceFound notification ends both and starts a query on a
 * thread of its own; the uid that comes back is posted on, and registerDeviceSuccess ends the run
 * on screen. Notifications reach the widgets and run state through MainQueue. One tick timer spans
 * search and query, and a stop, a timeout or leaving the screen ends whatever is running through
 * stopConfiguration.
 */
#include "onboarding/net_config_view_controller.h"

#include <QDateTime>
#include <QHostAddress>
#include <array>

#include "link/connect_sever_manager.h"
#include "onboarding/config_form_view_controller.h"
#include "onboarding/network_helper.h"
#include "onboarding/second_config_view_controller.h"
#include "onboarding/smart_config_discover_mdns.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"

namespace onboarding {
namespace {

constexpr int kRediscoverMs = 15000;

ui::Label* rowLabel(QWidget* parent, const QString& text) {
  auto* label = new ui::Label(text, parent);
  label->setTextColor(Qt::black);
  label->setAlignment(Qt::AlignLeft);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setBackgroundColor(Qt::white);
  return label;
}

ui::TextField* rowField(QWidget* parent, const QString& placeholder,
                        ui::TextFieldDelegate* delegate) {
  auto* field = new ui::TextField(parent);
  field->setPlaceholderText(placeholder);
  field->setTextColor(Qt::black);
  field->setStyleSheet("QLineEdit { border: 1px solid #999; background: white; }");
  field->setDelegate(delegate);
  return field;
}

}  // namespace

NetConfigViewController::NetConfigViewController() = default;

NetConfigViewController::~NetConfigViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  mDnsTimer_.cancel();
  configurationTimer_.cancel();
  joinQuery();
}

// Dividing by 100 turns milliseconds into tenths of a second: 12345 ms gives "123". Two calls
// within the same tenth give the same name.
QString NetConfigViewController::newDeviceName() {
  return QString::number(qint64(QDateTime::currentMSecsSinceEpoch() / 100));
}

// With 30 s gone the query gets 120 - 30 = 90 s; at 120 or beyond it still gets 1, never zero or a
// negative time.
int NetConfigViewController::queryTimeOut(int elapsed) {
  return std::max(1, kConfigTimeout - elapsed);
}

// The dot count insists on all four parts, so a shortened form is refused whatever the parser
// makes of it. The protocol test is needed as well, since IPv6 text with an embedded IPv4 part can
// also hold three dots.
bool NetConfigViewController::isQueryableAddress(const QString& address) {
  QHostAddress parsed;
  return parsed.setAddress(address) && parsed.protocol() == QAbstractSocket::IPv4Protocol &&
         address.count('.') == 3;
}

void NetConfigViewController::viewDidLoad() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(236, 236, 236));
  setPalette(palette);
  titleLabel_ = new ui::Label(platform::Strings::get("NetConfigTitle"), this);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignHCenter);
  titleLabel_->setBackgroundColor(Qt::yellow);
  ssidLabel_ = rowLabel(this, "NetWorkName");
  ssidTF_ = rowField(this, platform::Strings::get("NetConfigSsidPlaceholder"), this);
  pwdLabel_ = rowLabel(this, "Password");
  pwdTF_ = rowField(this, platform::Strings::get("NetConfigPasswordPlaceholder"), this);
  devNameLabel_ = rowLabel(this, "Device Name");
  devTF_ = rowField(this, platform::Strings::get("NetConfigDeviceNamePlaceholder"), this);
  // Shown but not editable: the name is generated, and clickStartButton replaces it at each press.
  devTF_->setEnabled(false);
  devTF_->setText(newDeviceName());
  startButton_ = new ui::Button(this);
  startButton_->setTitle(platform::Strings::get("setVCLanguage9"));
  // The selected state doubles as the "run in progress" flag that clickStartButton tests, so this
  // title is the one shown during a run.
  startButton_->setTitle(platform::Strings::get("setVCLanguage10"), ui::Button::Selected);
  startButton_->setTitleColor(Qt::black);
  startButton_->setBackgroundColor(Qt::white);
  connect(startButton_, &ui::Button::clicked, this, [this] { clickStartButton(); });
  ui::KeyboardNavigation::setKeyRole(*startButton_, ui::KeyboardNavigation::KeyRole::Default);
  progressView_ = new QProgressBar(this);
  // The bar counts ticks of configurationTimer_, so it is full exactly when configTimeOut gives
  // up.
  progressView_->setRange(0, kConfigTimeout);
  progressView_->setTextVisible(false);
  progressView_->setStyleSheet(
      "QProgressBar { background: white; border-radius: 5px; } QProgressBar::chunk { background: "
      "orange; "
      "border-radius: 5px; }");
  progressView_->hide();
  activityBackView_ = new QWidget(this);
  activityBackView_->hide();
  activity_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge,
                                            activityBackView_);
  activity_->setColor(Qt::black);
  layoutViews();

  wifiReachability_ = platform::Reachability::reachabilityForLocalWiFi();
  // Changes of the network are ignored here; clickStartButton asks for the current status when it
  // needs it.
  wifiReachability_->startNotifier([](platform::NetworkStatus) {});
  SmartConfigDiscoverMDNS::getInstance();
  auto manager = devlink::ConnectSeverManager::shareManager();
  DLOG("udp client: %d", manager->createUDPClient());
  // shared_from_this works only once a shared_ptr owns the controller, which rules out doing this
  // in the constructor.
  manager->setDelegate(std::static_pointer_cast<devlink::ConnectSeverManagerDelegate>(
      std::static_pointer_cast<NetConfigViewController>(shared_from_this())));

  std::weak_ptr<NetConfigViewController> weak =
      std::static_pointer_cast<NetConfigViewController>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  // The block holds a weak pointer and its own share of the run counter instead of using this, so
  // it can run after the controller has gone. The run number is read before the hop to the main
  // queue; read after it, a late find would pass for one of the current run.
  center.addObserver(this, platform::notifications::deviceFound,
                     [weak, runs = run_](const platform::Notification& n) {
                       const QString address =
                           n.userInfo.value(platform::notifications::deviceFoundKey).toString();
                       platform::MainQueue::async([weak, address, run = runs->load()] {
                         if (auto self = weak.lock()) self->configurationSuccess(run, address);
                       });
                     });
  center.addObserver(this, platform::notifications::registerDeviceSuccess,
                     [weak](const platform::Notification&) {
                       platform::MainQueue::async([weak] {
                         if (auto self = weak.lock()) self->registerDeviceSuccess();
                       });
                     });
}

void NetConfigViewController::resizeEvent(QResizeEvent* event) {
  ui::ViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has made the widgets, and layoutViews uses them without a
  // null check.
  if (isViewLoaded()) layoutViews();
}

void NetConfigViewController::layoutViews() {
  const int w = width();
  const int centre = w / 2;
  titleLabel_->setGeometry(8, 10, w - 16, 100);
  int y = 130;
  // The gap comes before each row, so the rows start at 130, 130 + 35 + 20 = 185 and 185 + 35 + 30
  // = 250. With a width of 400 a label spans 8 to 180 and its field 190 to 392.
  for (auto [label, field, gap] :
       {std::tuple{ssidLabel_, ssidTF_, 0}, {pwdLabel_, pwdTF_, 20}, {devNameLabel_, devTF_, 30}}) {
    y += gap;
    label->setGeometry(8, y, centre - 20 - 8, 35);
    field->setGeometry(centre - 10, y, w - 8 - (centre - 10), 35);
    y += 35;
  }
  startButton_->setGeometry(centre - 75, height() - 30 - 50, 150, 50);
  progressView_->setGeometry(20, startButton_->y() - 20 - 10, w - 40, 10);
  // The cover ends where the start button begins, so during a run it lies over the fields but
  // leaves the button free to stop it.
  activityBackView_->setGeometry(0, 0, w, startButton_->y());
  activity_->setGeometry(activityBackView_->rect());
}

void NetConfigViewController::viewWillAppear(bool) {
  const QString ssid = NetworkHelper::getSSID();
  // An unchanged name returns early, which keeps a password already typed. A new name loads the
  // password remembered for it or clears the field; when the name is now empty, the password field
  // is left as it is.
  if (ssid == ssidTF_->text()) return;
  ssidTF_->setText(ssid);
  if (!ssid.isEmpty())
    pwdTF_->setText(ConfigFormViewController::mayRememberUnder(ssid)
                        ? platform::UserDefaults::standard().string(ssid)
                        : QString());
}

// The order matters: stopConfiguration joins the query, which sends through the same manager, so
// that query has ended before the UDP client is closed.
void NetConfigViewController::viewWillDisappear(bool) {
  mDnsTimer_.cancel();
  stopConfiguration();
  DLOG("udp client closed: %d", devlink::ConnectSeverManager::shareManager()->closeUDPClient());
}

bool NetConfigViewController::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

void NetConfigViewController::alert(const QString& title, const QString& message,
                                    std::function<void()> done) {
  auto box = ui::AlertController::alertControllerWithTitle(title, message);
  box->addAction({platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default,
                  std::move(done)});
  presentViewController(box, true);
}

void NetConfigViewController::clickStartButton() {
  // Set before anything starts, because startTransmitting reads this field both for the free data
  // and for the search, and the two must agree.
  devTF_->setText(newDeviceName());
  if (startButton_->isSelected()) {
    stopConfiguration();
    return;
  }
  if (wifiReachability_->currentReachabilityStatus() != platform::NetworkStatus::ReachableViaWiFi) {
    auto box = ui::AlertController::alertControllerWithTitle(
        platform::Strings::get("setVCLanguage11"), platform::Strings::get("setVCLanguage12"));
    box->addAction(
        {platform::Strings::get("ConfigViewLanguage1"), ui::AlertAction::Style::Default, {}});
    box->addAction({platform::Strings::get("setVCLanguage14"), ui::AlertAction::Style::Cancel, {}});
    presentViewController(box, true);
    return;
  }
  // An empty password has to be confirmed first; the run then goes on without a key, as
  // startTransmitting leaves options.key unset.
  if (pwdTF_->text().isEmpty()) {
    auto box = ui::AlertController::alertControllerWithTitle(
        platform::Strings::get("setVCLanguage15"), platform::Strings::get("setVCLanguage16"));
    box->addAction({platform::Strings::get("ConfigViewLanguage1"), ui::AlertAction::Style::Default,
                    [this] { continueStartAction(); }});
    box->addAction({platform::Strings::get("setVCLanguage14"), ui::AlertAction::Style::Cancel, {}});
    presentViewController(box, true);
    return;
  }
  continueStartAction();
}

void NetConfigViewController::continueStartAction() {
  const QString ssid = ssidTF_->text();
  // Stored when the run starts, not when it succeeds. viewWillAppear reads it back under the same
  // name and the same test.
  if (ConfigFormViewController::mayRememberUnder(ssid)) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(ssid, pwdTF_->text());
    defaults.synchronize();
  }
  startButton_->setSelected(true);
  activityBackView_->show();
  activity_->startAnimating();
  searching_ = true;
  // Raised before the search starts, so finds of this run carry the new number and a find still
  // queued from an earlier run no longer matches.
  ++*run_;
  startTransmitting();
  timeOutCount_ = 0;
  progressView_->setValue(0);
  progressView_->show();
  configurationTimer_.cancel();
  std::weak_ptr<NetConfigViewController> weak =
      std::static_pointer_cast<NetConfigViewController>(shared_from_this());
  configurationTimer_ = platform::MainQueue::every(OnboardingConfig::get().tickMs, [weak] {
    if (auto self = weak.lock()) self->configTimeOut();
  });
}

void NetConfigViewController::startTransmitting() {
  // The old sender is destroyed first, which stops and joins its threads, so it is gone before the
  // new one opens its sockets.
  firstTimeConfig_.reset();
  FirstTimeConfig::Options options;
  // With no gateway this is empty, and the FirstTimeConfig constructor refuses it by throwing.
  options.ip = NetworkHelper::getGatewayAddress();
  options.ssid = ssidTF_->text();
  if (!pwdTF_->text().isEmpty()) options.key = pwdTF_->text();
  options.freeData = SecondConfigViewController::freeData(devTF_->text());
  options.delayUs = 1000;
  try {
    firstTimeConfig_ = std::make_unique<FirstTimeConfig>(options);
  } catch (const std::exception& error) {
    alert(platform::Strings::get("setVCLanguage17"), QString::fromUtf8(error.what()));
    return;
  }
  const QString name = devTF_->text();
  // The search begins before the first datagram is sent, so an early answer is not missed.
  SmartConfigDiscoverMDNS::getInstance().startMDNSDiscovery(name);
  mDnsTimer_.cancel();
  // The name is captured by value, so repeated searches keep this run's name even after the
  // field's text changes.
  mDnsTimer_ = platform::MainQueue::every(
      kRediscoverMs, [name] { SmartConfigDiscoverMDNS::getInstance().startMDNSDiscovery(name); });
  firstTimeConfig_->transmitSettings();
}

// The timer goes on ticking while the uid is being asked for, so the limit of 120 ticks holds for
// search and query together. stopConfiguration comes before the alert and ends a query still under
// way.
void NetConfigViewController::configTimeOut() {
  ++timeOutCount_;
  progressView_->setValue(timeOutCount_);
  if (timeOutCount_ >= kConfigTimeout) {
    stopConfiguration();
    alert(QString(), platform::Strings::get("setVCLanguage19"));
  }
}

void NetConfigViewController::configurationSuccess(int run, const QString& address) {
  // Only while searching in the run that found it, and only an address the query can reach:
  // anything else would stop the run for nothing, or start a query that outlives it.
  if (!searching_ || run != run_->load() || !isQueryableAddress(address)) {
    DLOG("device found at \"%s\" ignored", qUtf8Printable(address));
    return;
  }
  // This clears searching_ first, so a second find of the same device in this run is dropped by
  // the test above.
  stopConfigurationSuccess();
  // An earlier query must have ended before query_ is assigned a new thread.
  joinQuery();
  const int timeOut = queryTimeOut(timeOutCount_);
  // Numbers this query so that its closing message can be told from that of a later one.
  const int query = ++queries_;
  std::weak_ptr<NetConfigViewController> weak =
      std::static_pointer_cast<NetConfigViewController>(shared_from_this());
  query_ = std::jthread([ip = address.toStdString(), timeOut, query, weak](std::stop_token stop) {
    // The braces zero the array, so the bytes not set below go out as zeros.
    std::array<uint8_t, 40> request{};
    request[0] = 100;  // cmd, little-endian
    request[4] = 8;    // len
    devlink::ConnectSeverManager::shareManager()->sendData(request, ip, timeOut, stop);
    // Joined once done, not only when the screen goes, which may be as the program ends.
    platform::MainQueue::async([weak, query] {
      // The join is queued because a thread cannot join itself. If a newer query has taken over
      // query_ by then, the numbers differ and nothing happens; without the test, this late
      // message would stop the newer query.
      if (auto self = weak.lock(); self && self->queries_ == query) self->joinQuery();
    });
  });
}

// Only passes the uid on and touches no widget. The screen stays busy until registerDeviceSuccess
// is posted or the time runs out.
void NetConfigViewController::udpConfigSuccessWithDevUID(const std::string& uid) {
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::netWorkConfigurationSuccess, nullptr,
      {{platform::notifications::netWorkConfigurationSuccessKey, QString::fromStdString(uid)}});
}

// Cancelling the tick timer through removeIndicatorView keeps the timeout alert from following the
// success alert. The return to the root screen waits for the user to close the alert, and the weak
// pointer covers a controller gone by then.
void NetConfigViewController::registerDeviceSuccess() {
  removeIndicatorView();
  std::weak_ptr<ViewController> weak = weak_from_this();
  alert(QString(), platform::Strings::get("setVCLanguage18"), [weak] {
    if (auto self = weak.lock())
      if (auto* navigation = self->navigationController())
        navigation->popToRootViewController(true);
  });
}

// Ends sending and searching but leaves the spinner, the progress bar and the tick timer going,
// since the uid is still to come. The idle sender is kept until the next start or
// stopConfiguration. The caller waits for the batch in progress.
void NetConfigViewController::stopConfigurationSuccess() {
  searching_ = false;
  mDnsTimer_.cancel();
  if (firstTimeConfig_) firstTimeConfig_->stopTransmitting();
  SmartConfigDiscoverMDNS::getInstance().stopMDNSDiscovery();
}

// Clearing the selected state makes the next press of the button a start again.
void NetConfigViewController::removeIndicatorView() {
  activity_->stopAnimating();
  activityBackView_->hide();
  startButton_->setSelected(false);
  progressView_->hide();
  configurationTimer_.cancel();
}

// Can be called with nothing running, since each step tolerates that. It blocks until the query
// thread and the sender's threads have ended, so nothing of this run is active when it returns.
void NetConfigViewController::stopConfiguration() {
  joinQuery();
  searching_ = false;
  mDnsTimer_.cancel();
  removeIndicatorView();
  // Stopped here, on this run's own sender: a stop queued elsewhere could hit the next run.
  if (firstTimeConfig_) {
    firstTimeConfig_->stopTransmitting();
    firstTimeConfig_.reset();
  }
  SmartConfigDiscoverMDNS::getInstance().stopMDNSDiscovery();
}

// Does nothing when no query was started or the last one is already joined, so callers need not
// check. It must not run on the query thread, which would then wait for itself.
void NetConfigViewController::joinQuery() {
  if (!query_.joinable()) return;
  // The exchange holds a stop asked for before it starts, so the query ends at once.
  query_.request_stop();
  query_.join();
}

}  // namespace onboarding

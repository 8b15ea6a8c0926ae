/*
 * Lets the user follow the phone's zone or pick a fixed one, and saves the choice in two steps: a
 * PUT to the cloud, then a relay command to the device. Edits stay in tempModel_ and reach
 * devModel_ only through commitZone() once the cloud has stored them, so leaving without a save
 * changes nothing. The relay link lives from viewWillAppear to viewWillDisappear. After the
 * command the screen waits for the reply or the time-out, and either one shows a tip and closes
 * it.
 */
#include "settings/time_zone_setting_view_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "account/my_http_manneger.h"
#include "devices/device_list_view_model.h"
#include "link/connect_sever_manager.h"
#include "link/connect_sever_manager_delegate.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/switch.h"
#include "settings/time_outs.h"
#include "settings/time_zone_selected_view_controller.h"
#include "ui_foundation/tips_alert_view.h"
#include "wire/command.h"

namespace settings {

using platform::Strings;

// The relay's reports, handed to the screen on main.
class TimeZoneSettingViewController::LinkEvents : public devlink::ConnectSeverManagerDelegate {
 public:
  // Held weakly, because the screen owns this object and a shared pointer back would keep both
  // alive.
  explicit LinkEvents(std::weak_ptr<TimeZoneSettingViewController> screen)
      : screen_(std::move(screen)) {}

  void didConnectToSever() override {
    DLOG("time zone: connected");
    platform::MainQueue::async([screen = screen_] {
      if (auto s = screen.lock()) s->linkUp_ = true;
    });
  }
  // Passes on only the message type, so the received bytes need not outlive this call.
  void didRevData(const uint8_t*, int, int type) override {
    platform::MainQueue::async([screen = screen_, type] {
      if (auto s = screen.lock()) s->received(type);
    });
  }

 private:
  const std::weak_ptr<TimeZoneSettingViewController> screen_;
};

// Null arguments fall back to the shared link and the shared time-outs.
TimeZoneSettingViewController::TimeZoneSettingViewController(
    std::shared_ptr<devlink::ConnectSeverManager> link, std::shared_ptr<TimeOuts> timeOuts)
    : link_(link ? std::move(link) : devlink::ConnectSeverManager::shareManager()),
      timeOuts_(timeOuts ? std::move(timeOuts) : TimeOuts::shared()) {}

TimeZoneSettingViewController::~TimeZoneSettingViewController() {
  // Time-outs are keyed by this address, so an entry left behind could be taken for that of a
  // later object at the same place.
  timeOuts_->cancel(this);
  if (!tipsAlertView_) return;
  // A tip still up fades out by itself.
  if (tipsAlertView_->isShow())
    tipsAlertView_->setAttribute(Qt::WA_DeleteOnClose);
  else
    delete tipsAlertView_.data();
}

// Works only while a shared_ptr owns the screen, so not in the constructor or the destructor.
std::shared_ptr<TimeZoneSettingViewController> TimeZoneSettingViewController::self() {
  return std::static_pointer_cast<TimeZoneSettingViewController>(shared_from_this());
}

TipsAlertView* TimeZoneSettingViewController::tipsAlertView() {
  if (!tipsAlertView_) tipsAlertView_ = new TipsAlertView;
  return tipsAlertView_;
}

void TimeZoneSettingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(Strings::get("SetgingViewLanguage32"));
  // The working copy, made by a round trip through the dictionary. The switch and the zone list
  // change only this one.
  tempModel_ = devices::DeviceModel::initWithDictionary(devModel_->getDictionaryFromSelf());

  tableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, view());
  tableView_->registerCell(TZSettingSwitchTableviewCell::getString(),
                           [] { return new TZSettingSwitchTableviewCell; });
  tableView_->registerCell(TZSettingLabelTableviewCell::getString(),
                           [] { return new TZSettingLabelTableviewCell; });
  tableView_->setSeparatorsShown(false);
  tableView_->setSectionHeaderHeight(1);
  tableView_->setSectionFooterHeight(1);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setGeometry(view()->rect());
  getLocalTimeZone();

  saveButton_ = new ui::Button;
  saveButton_->setTitle(Strings::get("RecordSettingLanguage7"));
  saveButton_->setTitleColor(Qt::white);
  saveButton_->setTitleColor(Qt::lightGray, ui::Button::Disabled);
  saveButton_->setFixedSize(40, 30);
  connect(saveButton_, &ui::Button::clicked, this, [this] { clickRightButton(); });
  navigationItem()->setRightBarButtonItem(saveButton_);

  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, view());
  indicatorView_->setColor(Qt::lightGray);
  indicatorView_->setHidesWhenStopped(true);
  indicatorView_->setGeometry(view()->rect());
}

void TimeZoneSettingViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad has made the views.
  if (!tableView_) return;
  tableView_->setGeometry(view()->rect());
  indicatorView_->setGeometry(view()->rect());
}

void TimeZoneSettingViewController::getLocalTimeZone() {
  localTimeZoneString_ = localAbbreviation();
  // Qt gives seconds; 20700 / 60 = 345 minutes for a phone 5 h 45 min ahead of UTC.
  loaclTimeZone_ = QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
}

QString TimeZoneSettingViewController::localAbbreviation() {
  return QTimeZone::systemTimeZone().abbreviation(QDateTime::currentDateTimeUtc());
}

// Following the phone wins over the city, and the city over the abbreviation. A fixed zone with an
// empty city and "CST" gives "CST"; once the city is "St Johns (America)", that is shown instead.
std::optional<QString> TimeZoneSettingViewController::zoneText(const devices::DeviceModel& device,
                                                               const QString& local) {
  if (device.synchro) return local;
  if (!device.city.isEmpty()) return device.city;
  if (!device.timeZoneString.isEmpty()) return device.timeZoneString;
  return std::nullopt;
}

// Also runs on the way back from the zone list, so the picked zone is shown and the link, dropped
// when the list was pushed, is opened again.
void TimeZoneSettingViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  tableView_->reloadData();
  if (!linkEvents_) linkEvents_ = std::make_shared<LinkEvents>(self());
  // Set before connecting, so that the report of the connection has a receiver.
  link_->setDelegate(linkEvents_);
  linkUp_ = false;
  link_->connectSeverWithDevUid(devModel_->uuid.toStdString(),
                                devModel_->deviceAccessToken.toStdString(), false);
  saveButton_->setEnabled(true);
}

void TimeZoneSettingViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Going back or opening the list both end a wait for the device, so no tip from this visit
  // follows the user to another screen.
  endWait();
  link_->setDelegate({});
  link_->disConnectSeverWithSocketFd(0);
  linkUp_ = false;
}

ui::TableViewCell* TimeZoneSettingViewController::cellForRow(ui::TableView* table,
                                                             ui::IndexPath path) {
  if (path.row == 0) {
    auto* cell = static_cast<TZSettingSwitchTableviewCell*>(
        table->dequeueReusableCell(TZSettingSwitchTableviewCell::getString()));
    cell->titleLabel()->setText(Strings::get("SetgingViewLanguage33"));
    cell->switchButton()->setOn(tempModel_->synchro);
    cell->setDelegate(std::static_pointer_cast<TZSettingSwitchTableviewCellDelegate>(self()));
    cell->lineView()->setVisible(false);
    return cell;
  }
  auto* cell = static_cast<TZSettingLabelTableviewCell*>(
      table->dequeueReusableCell(TZSettingLabelTableviewCell::getString()));
  cell->titleLabel()->setText(Strings::get("SetgingViewLanguage34"));
  cell->nextView()->setVisible(!tempModel_->synchro);
  cell->lineView()->setVisible(true);
  cell->setSelectionStyleNone(tempModel_->synchro);
  // With no text to show, the label keeps what it had.
  if (auto text = zoneText(*tempModel_, localTimeZoneString_)) cell->contentLabel()->setText(*text);
  return cell;
}

void TimeZoneSettingViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  // Only the zone row reacts, and only while the phone is not followed.
  if (path.row != 1 || tempModel_->synchro) return;
  auto list = std::make_shared<TimeZoneSelectedViewController>();
  list->setTitle(Strings::get("SetgingViewLanguage34"));
  // The list gets the working copy, so a picked zone is still undone by leaving without a save.
  list->setDevModel(tempModel_);
  list->setSelectedBlock([weak = std::weak_ptr<TimeZoneSettingViewController>(self())] {
    auto s = weak.lock();
    if (!s) return;
    // No switch means not following: picking a zone sets the flag to false.
    s->setTimeZoneWithSwitch(nullptr);
  });
  if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

void TimeZoneSettingViewController::clickSwitchButtonWithButton(ui::Switch* button) {
  setTimeZoneWithSwitch(button);
}

void TimeZoneSettingViewController::setTimeZoneWithSwitch(ui::Switch* button) {
  tempModel_->synchro = button && button->isOn();
  tableView_->reloadData();
}

// The flag goes out as the number 1 or 0. QJsonObject orders its keys, so the body starts with
// "synchro" whatever the order here.
QByteArray TimeZoneSettingViewController::timeZoneBody(const QString& uid, qint64 timeZone,
                                                       bool synchro) {
  return QJsonDocument(
             QJsonObject{{"uid", uid}, {"time_zone", timeZone}, {"synchro", synchro ? 1 : 0}})
      .toJson(QJsonDocument::Indented);
}

void TimeZoneSettingViewController::clickRightButton() {
  const auto token = devices::userToken();
  // Returns before anything on the screen changes; otherwise the button would stay disabled with
  // no reply to enable it.
  if (!token) return;
  // Stays disabled while the save runs, so a second tap cannot send another one.
  saveButton_->setEnabled(false);
  indicatorView_->startAnimating();
  // Stays empty if the switch row has no cell. The request then says not following, and
  // cloudReplied() leaves the flag of the copy alone.
  std::optional<bool> switchOn;
  if (auto* cell = dynamic_cast<TZSettingSwitchTableviewCell*>(tableView_->cellForRow({0, 0})))
    switchOn = cell->switchButton()->isOn();
  const bool synchro = switchOn.value_or(false);
  // While following, the phone's offset is sent in place of the record's fixed one. The reply
  // handler gets the switch state as it was sent, so a later flip does not alter what is
  // committed.
  account::MyHttpManneger::shareManneger().putHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/user/time/zone", token,
      timeZoneBody(devModel_->uuid, synchro ? loaclTimeZone_ : tempModel_->time_zone, synchro),
      account::replyOnMain<TimeZoneSettingViewController>(
          self(), [switchOn](TimeZoneSettingViewController& s, const account::CloudReply& reply) {
            s.cloudReplied(reply, switchOn);
          }));
}

// {"message": "success"} without an error is Stored. An error, any other object or an array such
// as "[]" is Refused. A missing body or one that is no JSON object or array, such as "<html>", is
// Unreadable.
TimeZoneSettingViewController::SaveAnswer TimeZoneSettingViewController::saveAnswerOf(
    const account::CloudReply& reply) {
  const QJsonDocument doc = reply.data ? QJsonDocument::fromJson(*reply.data) : QJsonDocument();
  if (!reply.error && doc.isObject() && doc.object().value("message").toString() == "success")
    return SaveAnswer::Stored;
  return reply.error || doc.isObject() || doc.isArray() ? SaveAnswer::Refused
                                                        : SaveAnswer::Unreadable;
}

void TimeZoneSettingViewController::cloudReplied(const account::CloudReply& reply,
                                                 std::optional<bool> switchOn) {
  const SaveAnswer answer = saveAnswerOf(reply);
  if (answer == SaveAnswer::Stored) {
    if (switchOn) tempModel_->synchro = *switchOn;
    // Committed before the device is asked: the cloud already holds the zone, so the record agrees
    // with it even if the device never answers.
    commitZone();
    setDeviceTimeZone();
  } else {
    indicatorView_->stopAnimating();
    saveButton_->setEnabled(true);
    // An unreadable answer only gives the button back, without a tip.
    if (answer == SaveAnswer::Refused) showTipsWithTips(Strings::get("HistoryViewLanguage43"), {});
  }
  tableView_->reloadData();
}

void TimeZoneSettingViewController::commitZone() {
  devModel_->synchro = tempModel_->synchro;
  devModel_->timeZoneString = tempModel_->timeZoneString;
  devModel_->time_zone = tempModel_->time_zone;
  devModel_->city = tempModel_->city;
  if (!timezoneBlock_) return;
  // Formed from the record after the copy, so the settings row shows what was just committed.
  if (auto text = zoneText(*devModel_, localTimeZoneString_)) timezoneBlock_(*text);
}

void TimeZoneSettingViewController::setDeviceTimeZone() {
  // Armed before the command leaves: its reply may be back before anything else runs here.
  waiting_ = true;
  timeOuts_->start(this, kReplyTimeOutMs, [weak = std::weak_ptr(self())] {
    if (auto s = weak.lock()) {
      s->waiting_ = false;
      s->alertNetworkAnomaly();
    }
  });
  // Anything but 0 means the command did not go out, so the wait just armed is taken back and the
  // user told at once instead of after the time-out.
  if (link_->sendDataWithCmd(devlink::CommandCodeSetTimeZone, {}) != 0) {
    endWait();
    saveButton_->setEnabled(true);
    alertNetworkAnomaly();
  }
}

void TimeZoneSettingViewController::received(int type) {
  if (type != devlink::CommandCodeSetTimeZoneReply) {
    DLOG("time zone: message %d ignored", type);
    return;
  }
  // Only the wait of this visit: a reply queued before the screen left shows nothing.
  if (!waiting_) return;
  // Ends the wait before the tip shows, so the time-out cannot fire behind it and a second reply
  // finds waiting_ false.
  endWait();
  saveButton_->setEnabled(true);
  showTipsWithTips(Strings::get("HistoryViewLanguage42"), [weak = std::weak_ptr(self())] {
    if (auto s = weak.lock()) s->pop();
  });
}

// May be called with no wait running, as TimeOuts::cancel() ignores an unknown owner. The
// indicator is still null if the view never loaded.
void TimeZoneSettingViewController::endWait() {
  waiting_ = false;
  timeOuts_->cancel(this);
  if (indicatorView_) indicatorView_->stopAnimating();
}

// Serves both the time-out and the failed send. The screen closes once the tip is gone, although
// the cloud and the record keep the new zone.
void TimeZoneSettingViewController::alertNetworkAnomaly() {
  showTipsWithTips(Strings::get("SetgingViewLanguage36"), [weak = std::weak_ptr(self())] {
    if (auto s = weak.lock()) s->pop();
  });
}

void TimeZoneSettingViewController::pop() {
  ui::NavigationController* nav = navigationController();
  // The user may have gone back while the tip was up; popping without this check would then close
  // some other screen.
  if (nav && nav->topViewController() == this) nav->popViewController(true);
}

void TimeZoneSettingViewController::showTipsWithTips(const QString& text,
                                                     std::function<void()> completion) {
  TipsAlertView* tips = tipsAlertView();
  if (!completion) {
    tips->showTipsWithContent(text);
    return;
  }
  // The tip keeps the completion for its next hide; a show dropped while another tip is up or
  // while this one fades would never get there, so then the completion runs at once.
  auto once = std::make_shared<std::function<void()>>(std::move(completion));
  auto runOnce = [once] {
    // The exchange empties the shared function before calling it, so the later of the tip's hide
    // and the direct call below does nothing.
    if (auto run = std::exchange(*once, nullptr)) run();
  };
  tips->showTipsWithContent(text, runOnce);
  // If another tip is up, this one is not shown and the completion runs now. If it is showing with
  // its hide timer running, the completion waits for the hide.
  if (!tips->isShow() || !tips->hideTimer()->isValid()) runOnce();
}

}  // namespace settings

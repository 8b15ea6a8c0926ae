/*
 * Runs the screen that shares a device with friends or changes an existing share group. Loading is
 * a chain: the group's rows or the device's rows come first, then the friend list, which is ticked
 * or filtered against what the first reply left behind. Ticks, the time editor and the permission
 * checklist all write into one shared ShareSetModel, and saving turns that model into a create or
 * a change request. One controller feeds two tables, the friends and the two-row settings table in
 * their header, so table callbacks first ask which table is calling. Replies to a save end in
 * showTip, which unlocks the screen or leads back.
 */
#include "sharing/share_setting_view_controller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "account/user_login_model.h"
#include "devices/global_device_models_manager.h"
#include "platform/dlog.h"
#include "platform/loggable.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "sharing/screen_reply.h"
#include "sharing/share_auth_view_controller.h"
#include "sharing/share_group_manager_view_controller.h"
#include "sharing/share_permission.h"
#include "sharing/share_requests.h"
#include "sharing/share_rows.h"
#include "sharing/share_s_set_table_view_cell.h"
#include "sharing/share_screen_parts.h"
#include "sharing/share_time_view_controller.h"
#include "ui_foundation/my_alert_view.h"

namespace sharing {
namespace {

// The header holds the settings table: its two rows of 60 take 120, which leaves 34 for the
// footers under its sections. Change it together with heightForRow and heightForFooter.
constexpr int kHeaderHeight = 154;

// Turns a null token into an empty optional, on which each request method here returns before
// sending. The test is isNull, so a token that is empty but not null still goes out.
std::optional<QString> sessionToken() {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull()) return {};
  return token;
}

// Logs the error text if there is one, or else a JSON body passed through loggableBody. A reply
// that is neither leaves no line. It returns void, so the arrival handlers can log and leave in
// one return statement.
void logReply(const char* what, const account::CloudReply& reply) {
  if (reply.error)
    DLOG("%s: %s", what, qUtf8Printable(reply.error->text));
  else if (reply.isJson())
    DLOG("%s: %s", what, platform::loggableBody(reply.data.value_or(QByteArray())).constData());
}

}  // namespace

ShareSettingViewController::ShareSettingViewController() = default;

ShareSettingViewController::~ShareSettingViewController() {
  // A tip still up stays on the window until it hides; an idle one goes with the screen.
  if (myAlertView_) myAlertView_->deleteOnceHidden();
}

// Needs the screen to be owned by a shared_ptr already; shared_from_this throws otherwise, so
// neither the constructor nor the destructor may call it.
std::shared_ptr<ShareSettingViewController> ShareSettingViewController::self() {
  return std::static_pointer_cast<ShareSettingViewController>(shared_from_this());
}

// Makes the tip view on first use. The member is a QPointer, which turns null when the view is
// deleted, so a later call makes a new one instead of using a dead pointer.
MyAlertView* ShareSettingViewController::myAlertView() {
  if (!myAlertView_) {
    myAlertView_ = new MyAlertView;
    myAlertView_->setContentAlignment(1);
  }
  return myAlertView_;
}

void ShareSettingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(titleName_);
  ShareScreenParts::paintWhite(this);
  shareTimeString_ = QStringLiteral("00:00-00:00");
  // A new share starts with one permission and its device already in the model. This has to come
  // before textOf below, or the permission row would show the text of an empty list.
  if (!isModify_) {
    shareSetModel_->perArr.append(SharePermission::See_video);
    if (devModel_) shareSetModel_->duid = devModel_->uuid;
  }
  sharePerString_ = SharePermission::textOf(shareSetModel_->perArr);

  saveButton_ = ShareScreenParts::rightBarButton(
      this, platform::Strings::get("ShareSettingViewLanguage2"), [this] { clickSaveButton(); });

  tableView_ = ShareScreenParts::plainTable<ShareSFriendTableViewCell>(this, this);
  tableView_->setGeometry(rect());
  tableView_->reloadData();

  // One of the two loads starts here, and its reply starts the friend list. Without a group name,
  // or without a device that has a uuid, nothing is requested and the friends table stays empty.
  if (isModify_) {
    if (!shareGroupModel_.group_name.isNull())
      getShareDeviceInfoWithGroupName(shareGroupModel_.group_name);
  } else if (devModel_ && !devModel_->uuid.isNull()) {
    getShareDeviceInfoWithDeviceUid(devModel_->uuid);
  }
}

void ShareSettingViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad has made the table.
  if (tableView_) tableView_->setGeometry(rect());
}

// Loading.

void ShareSettingViewController::getShareDeviceInfoWithGroupName(const QString& groupName) {
  const auto token = sessionToken();
  if (!token) return;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      ShareRequests::groupRowsUrl(groupName), token,
      replyHoldingScreen<ShareSettingViewController>(
          self(), [](ShareSettingViewController& s, const account::CloudReply& reply) {
            // The rows must be taken in before the friends are asked for, because friendsArrived
            // ticks each friend by the members stored here. The friends are requested even when
            // the rows could not be read; groupLoaded_ then keeps the save closed.
            s.groupRowsArrived(reply);
            s.getFriendList();
          }));
}

void ShareSettingViewController::getShareDeviceInfoWithDeviceUid(const QString& uid) {
  const auto token = sessionToken();
  if (!token) return;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      ShareRequests::deviceRowsUrl(uid), token,
      replyHoldingScreen<ShareSettingViewController>(
          self(), [](ShareSettingViewController& s, const account::CloudReply& reply) {
            // Fills sharedWith_ before the friend list is requested, since friendsArrived uses it
            // to leave out friends who already have the device.
            s.deviceRowsArrived(reply);
            s.getFriendList();
          }));
}

void ShareSettingViewController::getFriendList() {
  const auto token = sessionToken();
  if (!token) return;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      ShareRequests::friendListUrl(), token,
      replyHoldingScreen<ShareSettingViewController>(
          self(), [](ShareSettingViewController& s, const account::CloudReply& reply) {
            s.friendsArrived(reply);
          }));
}

// Folds the group's rows, one per member, into the single model. Members add up, while window,
// device and permissions are overwritten by each row, so the last row's values stay. Rows for suid
// 5 and 7 give friUidArr 5, 7 and the window of row 7.
void ShareSettingViewController::groupRowsArrived(const account::CloudReply& reply) {
  const auto rows = shareRows(reply);
  if (!rows) return logReply("group rows", reply);
  ShareSetModel& model = *shareSetModel_;
  // Emptied first so that loading the group again does not list its members twice.
  model.friUidArr.clear();
  model.group_name = shareGroupModel_.group_name;
  for (const ShareDeviceInfoModel& row : *rows) {
    const auto device =
        devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(row.duid);
    const QString name = device ? device->name : QString();
    // The title is set later on the main queue, through a weak pointer, so a screen closed in the
    // meantime is neither kept alive nor touched. A device the manager does not find gives an
    // empty name.
    platform::MainQueue::async([weak = std::weak_ptr(self()), name] {
      if (auto s = weak.lock()) {
        s->titleName_ = name;
        s->setTitle(name);
      }
    });
    model.starttime = row.starttime;
    model.endtime = row.endtime;
    model.duid = row.duid;
    model.friUidArr.append(row.suid);
    // Splitting an empty string would give a list with one empty entry, so no permissions is
    // handled apart. A per of "1,3" becomes the two entries 1 and 3.
    model.perArr = row.per.isEmpty() ? QStringList() : row.per.split(QLatin1Char(','));
  }
  // Opens the save for a change. A reply with no rows leaves duid empty in a freshly opened group,
  // so the flag stays false and clickSaveButton refuses.
  groupLoaded_ = !model.group_name.isEmpty() && !model.duid.isEmpty();
  shareTimeString_ = windowText(model.starttime, model.endtime);
  sharePerString_ = SharePermission::textOf(model.perArr);
  // The header table exists only once the friends table has asked for its header.
  if (headerTableView_) headerTableView_->reloadData();
}

// Replaces the list of existing sharers as a whole. An unreadable reply returns before the clear
// and keeps the former list.
void ShareSettingViewController::deviceRowsArrived(const account::CloudReply& reply) {
  const auto rows = shareRows(reply);
  if (!rows) return logReply("device rows", reply);
  sharedWith_.clear();
  for (const ShareDeviceInfoModel& row : *rows) sharedWith_.append(row.suid);
}

// Rebuilds the friends table from the reply. When changing a group, every friend is kept and
// ticked if a member; for a new share, existing sharers are dropped. With sharedWith_ holding 5
// and friends 5 and 6, only 6 is offered. An unreadable reply leaves the rows as they were.
void ShareSettingViewController::friendsArrived(const account::CloudReply& reply) {
  const auto rows = friendRows(reply);
  if (!rows) return logReply("friends", reply);
  // A throwaway model, used only so that both modes compare ids with the same membership check.
  ShareSetModel shared;
  shared.friUidArr = sharedWith_;
  dataSource_.clear();
  // Taken by value because the tick is written into the copy before it is stored.
  for (devices::FriInfoModel friendModel : *rows) {
    if (isModify_) {
      friendModel.isSelected = shareSetModel_->checkSuidIsExistWithFri_uid(friendModel.friUID);
      dataSource_.push_back(friendModel);
    } else if (!shared.checkSuidIsExistWithFri_uid(friendModel.friUID)) {
      dataSource_.push_back(friendModel);
    }
  }
  tableView_->reloadData();
}

void ShareSettingViewController::getShareToFriDeviceList() {
  const auto token = sessionToken();
  if (!token) return;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      ShareRequests::allSharesUrl(), token,
      replyHoldingScreen<ShareSettingViewController>(
          self(), [](ShareSettingViewController& s, const account::CloudReply& reply) {
            const auto rows = listArray(reply);
            if (!rows) return logReply("all shares", reply);
            for (const QJsonValue& value : *rows) {
              const auto row = ShareSetModel::initWithDictionary(value.toObject());
              if (!s.devModel_ || row.duid != s.devModel_->uuid) continue;
              auto model = std::make_shared<ShareSetModel>(row);
              model->friUidArr.append(row.suid);
              s.shareSetModel_ = model;
            }
            for (const QString& member : s.shareSetModel_->friUidArr)
              if (auto* friendModel = s.getFriModelWithFriUID(member))
                friendModel->isSelected = true;
            s.tableView_->reloadData();
          }));
}

// The pointer goes into dataSource_, so it is valid only until friendsArrived rebuilds that
// vector. Use it at once and do not keep it. Returns null for an id not in the list.
devices::FriInfoModel* ShareSettingViewController::getFriModelWithFriUID(const QString& friUID) {
  for (auto& friendModel : dataSource_)
    if (friendModel.friUID == friUID) return &friendModel;
  return nullptr;
}

// Choosing friends.

void ShareSettingViewController::setSelected(devices::FriInfoModel& friendModel, bool selected) {
  friendModel.isSelected = selected;
  ShareSetModel& model = *shareSetModel_;
  const bool member = model.checkSuidIsExistWithFri_uid(friendModel.friUID);
  if (selected && !member) {
    model.friUidArr.append(friendModel.friUID);
  } else if (!selected && member) {
    // Removal compares leadingInteger of the ids instead of their text, so each entry that yields
    // the same number goes, however it is written.
    const int64_t id = ShareSetModel::leadingInteger(friendModel.friUID);
    model.friUidArr.removeIf(
        [id](const QString& uid) { return ShareSetModel::leadingInteger(uid) == id; });
  }
}

void ShareSettingViewController::didClickSelectButtonWithIndex(ui::IndexPath indexPath,
                                                               bool state) {
  // Indexing the vector outside its range is undefined, so a row that is not in the present list
  // is ignored.
  if (indexPath.row < 0 || size_t(indexPath.row) >= dataSource_.size()) return;
  setSelected(dataSource_[size_t(indexPath.row)], state);
}

// Saving.

QString ShareSettingViewController::newGroupName() const {
  // Builds the name from the members in the order they were ticked: real name, else user name,
  // else the bare id. Members with real name Ann, with only the user name bo, and with id 9
  // missing from the list give "Ann,bo,9". The search is written out because getFriModelWithFriUID
  // is not const.
  QStringList names;
  for (const QString& member : shareSetModel_->friUidArr) {
    const devices::FriInfoModel* found = nullptr;
    for (const auto& friendModel : dataSource_)
      if (friendModel.friUID == member) found = &friendModel;
    if (found && !found->friRealName.isEmpty())
      names << found->friRealName;
    else if (found && !found->friUserName.isEmpty())
      names << found->friUserName;
    else
      names << member;
  }
  return names.join(QLatin1Char(','));
}

void ShareSettingViewController::clickSaveButton() {
  // A second press while a request is under way would send the share twice.
  if (saving_) return;
  const qsizetype n = shareSetModel_->friUidArr.size();
  // A change needs the group's name and device, which only its rows give.
  if (isModify_ && !groupLoaded_) return showTip("ShareSettingViewLanguage10", true, false);
  // Between 1 and kMaxMembers friends pass: 10 are accepted, 11 get this tip and 0 the next one.
  // None of these tips leads back, so the user can correct the choice and save again.
  if (n > kMaxMembers) return showTip("ShareSettingViewLanguage15", true, false);
  if (n == 0) return showTip("ShareSettingViewLanguage14", true, false);
  if (isModify_) {
    modifyShareDeviceInfoWithSetModel(*shareSetModel_);
  } else {
    // The name is made at the moment of saving, so it matches the final choice of friends, and
    // must be in the model before the request body is built from it.
    shareSetModel_->group_name = newGroupName();
    addShareDeviceToFriListWithShareSetModel(*shareSetModel_);
  }
}

void ShareSettingViewController::modifyShareDeviceInfoWithSetModel(const ShareSetModel& model) {
  const auto token = sessionToken();
  if (!token) return;
  // The group's name goes into the request path and may not yield one. This is settled before
  // saving_ is set, so the early return leaves the button usable.
  const auto url = ShareRequests::changeUrl(model.group_name);
  if (!url) {
    DLOG("change: the group's name names no request path");
    showTip("ShareSettingViewLanguage10", true, false);
    return;
  }
  // Locks the screen until the reply; showTip is the place that releases it. Any new way out after
  // this point must reach showTip, or the button stays off.
  saving_ = true;
  saveButton_->setEnabled(false);
  account::MyHttpManneger::shareManneger().putHttpsRequestWithUrl(
      *url, token, ShareRequests::shareGroupBody(model),
      replyHoldingScreen<ShareSettingViewController>(
          self(), [](ShareSettingViewController& s, const account::CloudReply& reply) {
            logReply("change", reply);
            // The reply is reduced to a text key, whether the tip hides by itself, and whether the
            // screen closes after it.
            const SaveTip tip = changeTip(reply);
            s.showTip(tip.key, tip.autoHidden, tip.goesBack);
          }));
}

void ShareSettingViewController::addShareDeviceToFriListWithShareSetModel(
    const ShareSetModel& model) {
  const auto token = sessionToken();
  if (!token) return;
  // The same lock as for a change, released by showTip when the create reply does not lead back.
  saving_ = true;
  saveButton_->setEnabled(false);
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      ShareRequests::createUrl(), *token, ShareRequests::shareGroupBody(model),
      replyHoldingScreen<ShareSettingViewController>(
          self(), [](ShareSettingViewController& s, const account::CloudReply& reply) {
            logReply("create", reply);
            const SaveTip tip = createTip(reply);
            s.showTip(tip.key, tip.autoHidden, tip.goesBack);
          }));
}

// Shows a tip and decides what follows it. Refusals made before a request pass through here too,
// with saving_ still false, so the unlocking is skipped for them.
void ShareSettingViewController::showTip(const QString& key, bool autoHidden, bool goesBack) {
  // A save stays off once its reply leads back; the user may try again otherwise.
  if (saving_ && !goesBack) {
    saving_ = false;
    saveButton_->setEnabled(true);
  }
  shownTips_ = platform::Strings::get(key);
  std::function<void()> completion;
  if (goesBack)
    completion = [weak = std::weak_ptr(self())] {
      if (auto s = weak.lock()) s->backToGroupVC();
    };
  if (autoHidden)
    myAlertView()->showWithTips(shownTips_, true, std::move(completion));
  else
    myAlertView()->showWithTips(shownTips_, std::move(completion));
}

// Returns to the group manager if it is in the stack, closing any screens between it and this one.
// If it is not there, it goes back a single step.
void ShareSettingViewController::backToGroupVC() {
  auto* nav = navigationController();
  if (!nav) return;
  for (const auto& screen : nav->viewControllers()) {
    if (dynamic_cast<ShareGroupManagerViewController*>(screen.get())) {
      nav->popToViewController(screen.get(), true);
      return;
    }
  }
  nav->popViewController(true);
}

void ShareSettingViewController::clickBaseBackButton(QObject* sender) {
  // Only the two editors set unsaved_; ticking friends does not, so leaving after that asks
  // nothing. With a save under way, or one that succeeded and is leading back, saving_ is still
  // true and the question is skipped.
  if (!unsaved_ || saving_) return BaseViewController::clickBaseBackButton(sender);
  auto alert = ui::AlertController::alertControllerWithTitle(
      platform::Strings::get("ShareSettingViewLanguage16"),
      platform::Strings::get("ShareSettingViewLanguage17"));
  alert->addAction(
      {platform::Strings::get("ShareSettingViewLanguage18"), ui::AlertAction::Style::Cancel, {}});
  alert->addAction({platform::Strings::get("ShareSettingViewLanguage19"),
                    ui::AlertAction::Style::Destructive, [weak = std::weak_ptr(self())] {
                      // The base version is named explicitly: a plain call would reach this
                      // override again, and unsaved_ would bring the question back.
                      if (auto s = weak.lock()) s->BaseViewController::clickBaseBackButton();
                    }});
  presentViewController(alert, true);
}

// Editors.

void ShareSettingViewController::openTimeEditor() {
  // The editor works on the same ShareSetModel object and writes the new window into it on saving.
  // The block therefore carries only the display text, and marks the change as unsaved. It holds
  // this screen weakly, so the editor does not keep it alive.
  auto editor = std::make_shared<ShareTimeViewController>();
  editor->setShareSetModel(shareSetModel_);
  editor->setReturnTimeBlock([weak = std::weak_ptr(self())](const QString& text) {
    auto s = weak.lock();
    if (!s) return;
    s->shareTimeString_ = text;
    s->unsaved_ = true;
    if (s->headerTableView_) s->headerTableView_->reloadData();
  });
  if (auto* nav = navigationController()) nav->pushViewController(editor, true);
}

// Works like the time editor: the model is shared, and the block brings back only the text for the
// permission row.
void ShareSettingViewController::openPermissionChecklist() {
  auto checklist = std::make_shared<ShareAuthViewController>();
  checklist->setShareSetModel(shareSetModel_);
  checklist->setShareAuthBlock([weak = std::weak_ptr(self())](const QString& text) {
    auto s = weak.lock();
    if (!s) return;
    s->sharePerString_ = text;
    s->unsaved_ = true;
    if (s->headerTableView_) s->headerTableView_->reloadData();
  });
  if (auto* nav = navigationController()) nav->pushViewController(checklist, true);
}

// Tables.

int ShareSettingViewController::numberOfSections(ui::TableView* table) {
  // The friends are one section; the settings table has two sections of one row each, 0 for the
  // time window and 1 for the permissions. cellForRow and didSelectRow rely on this order.
  return table == tableView_ ? 1 : 2;
}

int ShareSettingViewController::numberOfRows(ui::TableView* table, int) {
  return table == tableView_ ? int(dataSource_.size()) : 1;
}

ui::TableViewCell* ShareSettingViewController::cellForRow(ui::TableView* table,
                                                          ui::IndexPath path) {
  if (table == tableView_) {
    auto* cell = static_cast<ShareSFriendTableViewCell*>(
        table->dequeueReusableCell(ShareSFriendTableViewCell::getString()));
    cell->refreshUIWithModel(dataSource_[size_t(path.row)]);
    // Cells are reused for other rows, so the path is set on each pass;
    // didClickSelectButtonWithIndex uses the path it receives to find the friend.
    cell->setIndexPath(path);
    cell->setDelegate(std::static_pointer_cast<ShareSFriendTableViewCellDelegate>(self()));
    return cell;
  }
  auto* cell = static_cast<ShareSSetTableViewCell*>(
      table->dequeueReusableCell(ShareSSetTableViewCell::getString()));
  cell->setTitle(platform::Strings::get(path.section == 0 ? "ShareSettingViewLanguage5"
                                                          : "ShareSettingViewLanguage4"));
  cell->setContent(path.section == 0 ? shareTimeString_ : sharePerString_);
  return cell;
}

int ShareSettingViewController::heightForRow(ui::TableView* table, ui::IndexPath) {
  return table == tableView_ ? 44 : 60;
}

int ShareSettingViewController::heightForHeader(ui::TableView* table, int) {
  return table == tableView_ ? kHeaderHeight : 0;
}

// Builds a new header on each call, and headerTableView_ follows the latest one. Adding the
// settings table to the layout makes the header its parent, so both are deleted together and the
// QPointer then turns null.
QWidget* ShareSettingViewController::viewForHeader(ui::TableView* table, int) {
  if (table != tableView_) return nullptr;
  auto* header = new ui::View;
  header->setBackgroundColor(Qt::white);
  auto* settings = ShareScreenParts::plainTable<ShareSSetTableViewCell>(this, nullptr);
  auto* pin = new QVBoxLayout(header);
  pin->setContentsMargins(0, 0, 0, 0);
  pin->addWidget(settings);
  settings->reloadData();
  headerTableView_ = settings;
  return header;
}

int ShareSettingViewController::heightForFooter(ui::TableView* table, int) {
  // Only the settings table has footers; they form the gap below each of its sections.
  return table == tableView_ ? 0 : ShareScreenParts::kFooterHeight;
}

QWidget* ShareSettingViewController::viewForFooter(ui::TableView* table, int) {
  if (table == tableView_) return nullptr;
  return ShareScreenParts::footerLine(10, Qt::transparent);
}

void ShareSettingViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  if (table != tableView_) {
    if (path.section == 0)
      openTimeEditor();
    else
      openPermissionChecklist();
    return;
  }
  if (path.row < 0 || size_t(path.row) >= dataSource_.size()) return;
  devices::FriInfoModel& friendModel = dataSource_[size_t(path.row)];
  // A tap anywhere on the row flips the tick and takes the same path as the cell's own button.
  setSelected(friendModel, !friendModel.isSelected);
  // Only the tapped cell is redrawn. The table may have no cell for the path, hence the null
  // check.
  if (auto* cell = static_cast<ShareSFriendTableViewCell*>(table->cellForRow(path)))
    cell->refreshUIWithModel(friendModel);
}

}  // namespace sharing

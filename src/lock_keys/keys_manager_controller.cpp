/*
 * Shows the key users of one lock and adds, deletes and renames them. Requests go out through
 * send; answers come back through Link to didRevData, which sorts them by kind and calls the
 * matching apply method. A read is a chain: the list of IDs, then one details request per user,
 * each sent when the previous answer has arrived, then time and battery. Pushes about users added
 * or removed at the lock change the same rows, which dataSource_ holds in ascending order of user
 * ID. Once left_ is set, answers and pushes are ignored.
 */
#include "keys_manager_controller.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "devices/device_model.h"
#include "devices/hex_text.h"
#include "link/connect_sever_manager.h"
#include "link/connect_sever_manager_delegate.h"
#include "lock_keys/key_battery_view.h"
#include "lock_keys/key_names.h"
#include "lock_keys/key_rename_view_controller.h"
#include "lock_keys/keys_manager_table_view_cell.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/style.h"
#include "ui_foundation/my_alert_view.h"
#include "ui_foundation/my_image.h"

namespace lock_keys {
namespace {

// Event codes in a push's event_type, compared after its hexadecimal text has been turned into a
// number.
constexpr uint8_t kDoorLockEventTypeAddUser = 0x12;
constexpr uint8_t kDoorLockEventTypeRemoveUser = 0x13;
const QColor kHeaderGreen(106, 186, 143);
constexpr int kHeaderHeight = 125;
constexpr int kBatteryHeight = 15;
constexpr int kAddButtonHeight = 60;
constexpr int kFirstGap = 10;
constexpr int kRowLine = 2;
const QColor kDeleteColor(193, 0, 96);
// The two popups are of one class and share one delegate; these values tell them apart in
// didClickRightButtonWithView.
constexpr qint64 kAddKeyViewType = 1;
constexpr qint64 kRenameOfferViewType = 2;

std::shared_ptr<devlink::ConnectSeverManager> manager() {
  return devlink::ConnectSeverManager::shareManager();
}

// A view into the frame, not a copy: the frame must outlive its use.
std::span<const uint8_t> bytesOf(const QByteArray& frame) {
  return {reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size())};
}

}  // namespace

// The relay's side: copies what arrives and hands it to the screen on the main thread.
class KeysManagerController::Link : public devlink::ConnectSeverManagerDelegate {
 public:
  // Holds the screen weakly, so an answer that is still queued neither keeps a closed screen alive
  // nor reaches a destroyed one.
  explicit Link(std::weak_ptr<ui::ViewController> owner) : owner_(std::move(owner)) {}

  void didRevData(const uint8_t* data, int len, int type) override {
    if (type != CommandCodeLockPackageReply || len <= 0) return;
    // The bytes are used after this call has returned, so they are copied first and the copy moves
    // into the queued block.
    std::vector<uint8_t> copy(data, data + len);
    platform::MainQueue::async([owner = owner_, copy = std::move(copy), type] {
      if (auto screen = owner.lock()) {
        // The cast holds because viewDidLoad, the one place that makes a Link, passes this
        // controller as the owner.
        static_cast<KeysManagerController*>(screen.get())->didRevData(copy, type);
      }
    });
  }

  void hadDisconnectToSeverWithErrorType(int type) override {
    DLOG("lock keys: relay ended, type %d", type);
  }

 private:
  const std::weak_ptr<ui::ViewController> owner_;
};

// The read timeout and the delete guards both start their timers through timerStart_; by default
// it is the main queue's delayed call.
KeysManagerController::KeysManagerController()
    : timerStart_([](int ms, std::function<void()> fire) {
        return platform::MainQueue::after(ms, std::move(fire));
      }) {}

KeysManagerController::~KeysManagerController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The timer callbacks hold a plain this, so each one must be cancelled before the object is
  // gone.
  timeOutTimer_.cancel();
  for (auto& pending : pendingDeletes_) pending.guard.cancel();
  delete myAlertView_.data();
  // The popups may still sit in the window's overlay layer.
  addKeyView_.reset();
  alertTipsView_.reset();
  // Dropped without the back button (the stack replaced): the lock's session goes with it.
  if (!left_ && devModel_ && manager()->connectUID() == devModel_->uuid.toStdString()) {
    // Reached only if the manager is still connected to this very lock, so a session opened since
    // for another lock is left alone. After the back button left_ is set and the session has
    // already been ended.
    manager()->disConnectSeverWithSocketFd(0);
  }
}

void KeysManagerController::setDevModel(std::shared_ptr<devices::DeviceModel> devModel) {
  devModel_ = std::move(devModel);
}

QString KeysManagerController::lockUid() const { return devModel_ ? devModel_->uuid : QString(); }

// Picks the string key for a lock's answer; an empty result means that no tip is shown. The same
// answer can need different words: an ID in use gives text 27 for a plain add and 30 for an add
// with password.
QString KeysManagerController::tipsKeyFor(uint8_t instruction, uint8_t answer) {
  const bool add =
      instruction == LockInstructionAddUser || instruction == LockInstructionAddUserWithPwd;
  if (add) {
    switch (answer) {
      case LockAnswerParamError:
      case LockAnswerChecksumError:
        return "KeyManagerViewLanguage26";
      case LockAnswerIdInUse:
        return instruction == LockInstructionAddUser ? "KeyManagerViewLanguage27"
                                                     : "KeyManagerViewLanguage30";
      case LockAnswerGroupFull:
        return "KeyManagerViewLanguage28";
      case LockAnswerIdOutOfRange:
        return "KeyManagerViewLanguage29";
      default:
        return {};
    }
  }
  if (instruction == LockInstructionDeleteUser) {
    if (answer == LockAnswerDeleted) return "KeyManagerViewLanguage31";
    if (answer == LockAnswerDeleteFailed || answer == LockAnswerParamError) {
      return "KeyManagerViewLanguage32";
    }
  }
  return {};
}

void KeysManagerController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("KeyManagerViewLanguage3"));
  view()->setAutoFillBackground(true);
  QPalette white = view()->palette();
  white.setColor(QPalette::Window, Qt::white);
  view()->setPalette(white);
  // weak_from_this, and shared_from_this below, need the controller to be owned by a shared_ptr
  // already; without one shared_from_this throws.
  link_ = std::make_shared<Link>(weak_from_this());
  headerView_ = new QWidget(this);
  headerView_->setAutoFillBackground(true);
  QPalette green = headerView_->palette();
  green.setColor(QPalette::Window, kHeaderGreen);
  headerView_->setPalette(green);
  fingerprintView_ = new ui::ImageView(ui::Image::named(QStringLiteral("指纹1")), headerView_);
  captionLabel_ = new ui::Label(platform::Strings::get("KeyManagerViewLanguage4"), headerView_);
  QFont captionFont = captionLabel_->font();
  captionFont.setPixelSize(15);
  captionLabel_->setFont(captionFont);
  captionLabel_->setTextColor(Qt::white);
  captionLabel_->setNumberOfLines(0);
  battery_ = new KeyBatteryView(headerView_);
  tableView_ = new ui::TableView(ui::TableView::TableStyle::Grouped, this);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setBackgroundColor(Qt::white);
  tableView_->setSeparatorsShown(false);
  tableView_->registerCell(KeysManagerTableViewCell::getString(),
                           [] { return new KeysManagerTableViewCell(); });
  addButton_ = new ui::Button(this);
  addButton_->setTitle(platform::Strings::get("KeyManagerViewLanguage6"));
  addButton_->setTitleColor(Qt::white);
  connect(addButton_, &ui::Button::clicked, this, [this] { clcikAddKeyButton(); });
  // Shares ownership with the controller but points at its delegate base, so no second reference
  // count is created for the same object.
  const std::shared_ptr<AddKeyViewDelegate> delegate(shared_from_this(), this);
  addKeyView_ = std::make_unique<AddKeyView>();
  addKeyView_->setDelegate(delegate);
  addKeyView_->setLeftBtnTitle(platform::Strings::get("ConfigViewLanguage12"));
  addKeyView_->setRightBtnTile(platform::Strings::get("ConfigViewLanguage1"));
  addKeyView_->setViewType(kAddKeyViewType);
  alertTipsView_ = std::make_unique<AddKeyView>();
  alertTipsView_->setDelegate(delegate);
  alertTipsView_->setLeftBtnTitle(platform::Strings::get("ConfigViewLanguage12"));
  alertTipsView_->setRightBtnTile(platform::Strings::get("KeyManagerViewLanguage8"));
  alertTipsView_->setViewType(kRenameOfferViewType);
  refresh_ = new ui::RefreshControl(tableView_);
  connect(refresh_, &ui::RefreshControl::valueChanged, this, [this] { getKeysList(); });
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::didReceiveRemoteNotification,
      [this](const platform::Notification& n) { didReceiveRemoteNotification(n.userInfo); });
}

void KeysManagerController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // Qt can send a resize before viewDidLoad has built the subviews.
  if (!battery_) return;
  const int w = width();
  headerView_->setGeometry(0, 0, w, kHeaderHeight);
  fingerprintView_->setGeometry(20, 25, 40, 40);
  // QRect::right() is left + width - 1, hence the + 1: 20 + 40 - 1 = 59, and the caption starts at
  // 59 + 1 + 20 = 80. In a view 400 wide it gets 400 - 20 - 80 = 300.
  const int captionX = fingerprintView_->geometry().right() + 1 + 20;
  const int captionWidth = std::max(0, w - 20 - captionX);
  captionLabel_->setGeometry(captionX, 25, captionWidth,
                             captionLabel_->sizeThatFits(QSize(captionWidth, 0)).height());
  battery_->setGeometry(0, kHeaderHeight - 10 - kBatteryHeight, w, kBatteryHeight);
  addButton_->setGeometry(0, height() - kAddButtonHeight, w, kAddButtonHeight);
  // The table fills what the header and the button leave: at a height of 700 that is 700 - 125 -
  // 60 = 515.
  tableView_->setGeometry(0, kHeaderHeight, w, height() - kHeaderHeight - kAddButtonHeight);
  const QRectF frame(QPointF(), addButton_->size());
  addButton_->setBackgroundImage(
      ui::Image(MyImage::createImageWithColor(QColor(209, 0, 104), frame)));
  addButton_->setBackgroundImage(
      ui::Image(MyImage::createImageWithColor(QColor(143, 41, 63), frame)),
      ui::Button::Highlighted);
}

void KeysManagerController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Set at each appearance, not just once, so answers come here again after another screen was in
  // front.
  manager()->setDelegate(link_);
  // Coming back from the rename screen with rows present starts no new read.
  if (dataSource_.empty()) {
    refresh_->beginRefreshing();
    getKeysList();
  }
}

void KeysManagerController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (refresh_->isRefreshing()) refresh_->endRefreshing();
  // Stops only the read's timeout. The guards of pending deletes go on, so an unanswered delete
  // still gets its row back while another screen is in front.
  timeOutTimer_.cancel();
}

// Each key user is a section of its own, so rows are found by path.section. Only the first section
// has a gap above it; the green footers serve as separator lines.
int KeysManagerController::heightForHeader(ui::TableView*, int section) {
  return section == 0 ? kFirstGap : 0;
}

int KeysManagerController::heightForFooter(ui::TableView*, int) { return kRowLine; }

QWidget* KeysManagerController::viewForFooter(ui::TableView*, int) {
  auto* line = new QWidget;
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, kHeaderGreen);
  line->setPalette(p);
  return line;
}

ui::TableViewCell* KeysManagerController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<KeysManagerTableViewCell*>(
      table->dequeueReusableCell(KeysManagerTableViewCell::getString()));
  if (path.section < int(dataSource_.size())) cell->refreshUI(dataSource_[size_t(path.section)]);
  return cell;
}

// Returns true if the manager took the frame, which says nothing about the lock's answer. On
// failure the tip is shown here, so callers only undo their own state.
bool KeysManagerController::send(const QByteArray& frame) {
  DLOG("lock keys: send %s", describeLockFrame(bytesOf(frame)).c_str());
  if (manager()->sendDataWithCmd(CommandCodeLockPackage, bytesOf(frame)) == 0) return true;
  showAlertTipsWithTips(platform::Strings::get("KeyManagerViewNoLink"));
  return false;
}

void KeysManagerController::showAlertTipsWithTips(const QString& tips) {
  shownTips_ = tips;
  if (!myAlertView_) {
    myAlertView_ = new MyAlertView();
    myAlertView_->setContentAlignment(1);
  }
  myAlertView_->showWithTips(tips, true, {});
}

void KeysManagerController::reload() {
  if (tableView_) tableView_->reloadData();
}

void KeysManagerController::getKeysList() {
  timeOutTimer_.cancel();
  // Started before sending, so that a failed send can cancel it through endRead. It covers the
  // whole read and is not renewed for each user.
  timeOutTimer_ = timerStart_(kTimeOutMs, [this] { endRead(); });
  // The qualified name reaches the function that builds the frame; inside the class the method of
  // the same name hides it.
  if (!send(lock_keys::getKeysList())) endRead();
}

// Ends the spinner and the timeout only. userIDList_ stays, so details that arrive after the
// timeout are still applied and the chain goes on.
void KeysManagerController::endRead() {
  if (refresh_ && refresh_->isRefreshing()) refresh_->endRefreshing();
  timeOutTimer_.cancel();
}

void KeysManagerController::restartRead() {
  if (refresh_->isRefreshing()) refresh_->endRefreshing();
  refresh_->beginRefreshing();
  getKeysList();
}

// The ID stays in the list until its answer arrives, and applyUserInfo then removes it and calls
// this again. With users 3 and 7 the requests are 3, 7, then time and battery.
void KeysManagerController::askNextUser() {
  if (!userIDList_.empty()) {
    send(getkeyUserRegisterWithUserID(userIDList_.front()));
  } else {
    send(getSystemTimeAndPowerInfo());
  }
}

bool KeysManagerController::addUserWithAuth(uint16_t authority) {
  return send(lock_keys::addUserWithAuth(authority));
}

bool KeysManagerController::addUserWithAuthAndPwdString(uint16_t authority, const QString& pwd) {
  const auto frame = lock_keys::addUserWithAuthAndPwdString(authority, pwd);
  // No frame means that the password could not be put into one; nothing is sent.
  if (!frame) {
    showAlertTipsWithTips(platform::Strings::get("KeyManagerViewLanguage25"));
    return false;
  }
  return send(*frame);
}

// Takes the row away at once and keeps a copy in pendingDeletes_. The row comes back if sending
// fails, if the lock reports anything but a deletion, or if no answer comes within kTimeOutMs.
void KeysManagerController::deleteUserWithUserID(uint16_t userID) {
  const auto row = std::find_if(dataSource_.begin(), dataSource_.end(),
                                [&](const KeyModel& m) { return m.userID == userID; });
  if (row == dataSource_.end()) return;
  PendingDelete pending{*row, {}};
  dataSource_.erase(row);
  reload();
  if (!send(lock_keys::deleteUserWithUserID(userID))) {
    upsert(pending.model);
    return;
  }
  // A lock that never answers must not leave the key looking revoked.
  pending.guard = timerStart_(kTimeOutMs, [this, userID] {
    // Looked up by user ID, because positions in pendingDeletes_ shift as other deletes are
    // answered. If the entry is gone, the answer came first.
    const auto it = std::find_if(pendingDeletes_.begin(), pendingDeletes_.end(),
                                 [&](const PendingDelete& p) { return p.model.userID == userID; });
    if (it == pendingDeletes_.end()) return;
    upsert(it->model);
    pendingDeletes_.erase(it);
    showAlertTipsWithTips(platform::Strings::get("KeyManagerViewLanguage32"));
  });
  pendingDeletes_.push_back(std::move(pending));
}

// The only way rows are added, which keeps them sorted and unique by user ID. With rows 1 and 5,
// user 3 is inserted before 5, while user 5 replaces its row. The binary search relies on that
// order.
void KeysManagerController::upsert(KeyModel model) {
  const auto at = std::lower_bound(dataSource_.begin(), dataSource_.end(), model.userID,
                                   [](const KeyModel& m, uint16_t id) { return m.userID < id; });
  if (at != dataSource_.end() && at->userID == model.userID) {
    *at = std::move(model);
  } else {
    dataSource_.insert(at, std::move(model));
  }
  reload();
}

void KeysManagerController::removeRow(uint16_t userID) {
  std::erase_if(dataSource_, [&](const KeyModel& m) { return m.userID == userID; });
  reload();
}

void KeysManagerController::offerRename(const KeyModel& model) {
  // A copy, so the offer still knows its user if the rows change while the popup is open.
  modifyModel_ = model;
  shownTips_ = platform::Strings::get("KeyManagerViewLanguage24");
  alertTipsView_->showTipsViewWithTips(shownTips_);
}

QList<ui::RowAction> KeysManagerController::trailingActionsForRow(ui::TableView*,
                                                                  ui::IndexPath path) {
  if (path.section < 0 || path.section >= int(dataSource_.size())) return {};
  return {{platform::Strings::get("KeyManagerViewLanguage7"), ui::RowAction::Style::Destructive,
           [this](ui::IndexPath at) {
             // The rows may have changed between showing the action and pressing it, so the
             // position is checked again.
             if (at.section < int(dataSource_.size())) {
               deleteUserWithUserID(dataSource_[size_t(at.section)].userID);
             }
           },
           kDeleteColor}};
}

void KeysManagerController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  if (path.section < 0 || path.section >= int(dataSource_.size())) return;
  const KeyModel& model = dataSource_[size_t(path.section)];
  pushRename(model.userID, model.userName);
}

// The block captures the lock's uid and the user ID by value, not a row position, because the list
// can change while the name is edited. The name is stored even if this screen is gone by then; the
// rows are updated only if it still exists.
void KeysManagerController::pushRename(uint16_t userID, const QString& name) {
  auto* nav = navigationController();
  if (!nav) return;
  auto rename = std::make_shared<KeyRenameViewController>();
  rename->setKeyUserName(name);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  rename->setModifyBlock([weak, lock = lockUid(), userID](const QString& newName) {
    KeyNames::store(lock, userID, newName);
    auto screen = weak.lock();
    if (!screen) return;
    auto* self = static_cast<KeysManagerController*>(screen.get());
    for (KeyModel& m : self->dataSource_) {
      if (m.userID == userID) m.userName = newName;
    }
    // Keeps the remembered user in step, so that a later press on the rename offer opens with the
    // new name.
    if (self->modifyModel_ && self->modifyModel_->userID == userID) {
      self->modifyModel_->userName = newName;
    }
    self->reload();
  });
  nav->pushViewController(rename, true);
}

void KeysManagerController::clcikAddKeyButton() { addKeyView_->showAddKeyView(); }

void KeysManagerController::didClickRightButtonWithView(AddKeyView* view) {
  if (view->viewType() == kRenameOfferViewType) {
    if (modifyModel_) pushRename(modifyModel_->userID, modifyModel_->userName);
    return;
  }
  if (view->viewType() != kAddKeyViewType) return;
  const auto authority = uint16_t(view->auth());
  // Type 2 is a key with a password; all other types are sent as a plain add.
  if (view->additionType() == 2) {
    addUserWithAuthAndPwdString(authority, view->pwdString());
  } else {
    addUserWithAuth(authority);
  }
}

void KeysManagerController::didRevData(std::span<const uint8_t> payload, int type) {
  // Blocks that Link queued before the back button may still run after it.
  if (left_) return;
  const LockReading reading = readLockAnswer(type, payload);
  if (const auto* list = std::get_if<KeysListAnswer>(&reading)) {
    applyKeysList(*list);
  } else if (const auto* info = std::get_if<UserInfoAnswer>(&reading)) {
    applyUserInfo(*info);
  } else if (const auto* power = std::get_if<TimeAndPowerAnswer>(&reading)) {
    DLOG("lock keys: lock time %s", qPrintable(power->lockTime.toString(Qt::ISODate)));
    battery_->setLevel(power->level);
  } else if (const auto* result = std::get_if<ResultAnswer>(&reading)) {
    applyResult(*result);
  }
}

// Starts the details part of a read. The names must be trimmed before details arrive, because
// KeyModel::make finds stored names only once the lock has a dictionary of its own, which keepOnly
// writes.
void KeysManagerController::applyKeysList(const KeysListAnswer& answer) {
  keyUserNum_ = answer.userNum;
  // An answer without IDs sets the count only; rows and names stay as they are.
  if (!answer.userIDs) return;
  const auto& ids = *answer.userIDs;
  userIDList_.assign(ids.begin(), ids.end());
  // A key deleted at the lock while this screen was closed takes its name with it, so a new key
  // under its number starts without one.
  KeyNames::keepOnly(lockUid(), ids);
  // Users the lock no longer has go now; the others are replaced in place as they are read.
  std::erase_if(dataSource_, [&](const KeyModel& m) {
    // Binary search needs the IDs in ascending order. With rows 1, 2 and 5 and an answer of 1 and
    // 5, row 2 goes.
    return !std::binary_search(ids.begin(), ids.end(), m.userID);
  });
  reload();
  if (ids.empty()) {
    endRead();
    send(getSystemTimeAndPowerInfo());
    return;
  }
  askNextUser();
}

void KeysManagerController::applyUserInfo(const UserInfoAnswer& answer) {
  const auto pending = std::find(userIDList_.begin(), userIDList_.end(), answer.userID);
  // Only users still waited for count. A repeated answer would otherwise lower keyUserNum_ twice
  // and end the spinner too early.
  if (pending == userIDList_.end()) {
    DLOG("lock keys: details of user %u not asked for, dropped", unsigned(answer.userID));
    return;
  }
  userIDList_.erase(pending);
  --keyUserNum_;
  upsert(KeyModel::make(lockUid(), answer.userID, KeyModel::kindTextForKeyType(answer.keyType),
                        answer.keyPwd));
  // The spinner ends with the last user's details; the time and battery request that follows does
  // not hold it.
  if (keyUserNum_ == 0) endRead();
  askNextUser();
}

void KeysManagerController::applyResult(const ResultAnswer& answer) {
  const QString tipsKey = tipsKeyFor(answer.instruction, answer.answer);
  switch (answer.instruction) {
    case LockInstructionAddUserWithPwd:
      // Here the answer byte is the new user's ID, from 1 to 150. The return skips the tip, so the
      // rename offer is the only popup.
      if (answer.answer >= 1 && answer.answer <= 150) {
        auto model = KeyModel::make(lockUid(), answer.answer, KeyModel::passwordKindText());
        upsert(model);
        offerRename(model);
        return;
      }
      break;
    case LockInstructionDeleteUser:
      if (!pendingDeletes_.empty()) {
        // Results are matched to deletes in the order they were sent: the oldest one waiting takes
        // this answer.
        auto pending = std::move(pendingDeletes_.front());
        pendingDeletes_.erase(pendingDeletes_.begin());
        pending.guard.cancel();
        // The lock took the key back: a key enrolled later under its number is another one.
        if (answer.answer == LockAnswerDeleted)
          KeyNames::remove(lockUid(), pending.model.userID);
        else
          upsert(pending.model);
      }
      // Read again whatever the result, so the rows end up showing what the lock really holds.
      restartRead();
      break;
    default:
      break;
  }
  if (!tipsKey.isEmpty()) showAlertTipsWithTips(platform::Strings::get(tipsKey));
}

void KeysManagerController::didReceiveRemoteNotification(const QVariantMap& userInfo) {
  if (left_ || !devModel_) return;
  if (userInfo.value("type").toLongLong() != 5) return;
  if (userInfo.value("uid").toString() != devModel_->uuid) return;
  // Malformed Base64 gives an empty array here, which parses to an empty object, and the user_id
  // check below then drops the push.
  const QByteArray other = QByteArray::fromBase64(userInfo.value("other").toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
  const QJsonObject info = QJsonDocument::fromJson(other).object();
  if (!info.contains("user_id")) return;
  // A value that is not an integer becomes -1 and fails the range check, which also makes the
  // later narrowing to 16 bits lossless.
  const qint64 id = info.value("user_id").toInteger(-1);
  if (id < 1 || id > LockMaxUserID) return;
  const auto eventType = uint8_t(devices::numberWithHexString(info.value("event_type").toString()));
  const auto content = uint8_t(devices::numberWithHexString(info.value("content").toString()));
  if (eventType == kDoorLockEventTypeAddUser) {
    auto model = KeyModel::make(lockUid(), uint16_t(id), KeyModel::kindTextForUserType(content));
    upsert(model);
    offerRename(model);
  } else if (eventType == kDoorLockEventTypeRemoveUser) {
    KeyNames::remove(lockUid(), uint16_t(id));
    // The row goes at once; the new read then brings the rest of the list up to date.
    removeRow(uint16_t(id));
    restartRead();
  }
}

void KeysManagerController::clickBaseBackButton(QObject*) { backToLastViewController(); }

void KeysManagerController::backToLastViewController() {
  auto* nav = navigationController();
  if (!nav) return;
  // Set first, so that late answers and pushes are ignored and the destructor does not end the
  // session a second time.
  left_ = true;
  endRead();
  // The delegate is cleared before disconnecting, so the end of the session is not reported to a
  // screen that is leaving.
  manager()->setDelegate({});
  manager()->disConnectSeverWithSocketFd(0);
  nav->popViewController(true);
}

}  // namespace lock_keys

#include "friend_manager_view_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <string_view>

#include "account/cloud_reply.h"
#include "account/user_login_model.h"
#include "friend_add_view_controller.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "ui_foundation/my_alert_view.h"

namespace friends {
namespace {

constexpr int kAddRowHeight = 50;

bool isSuccess(const account::CloudReply& reply) {
  return reply.isJson() &&
         account::CloudStatusReply::message(reply.data) == QLatin1String("success");
}

}  // namespace

// The rows one refresh collects, apart from the rows on screen until all three lists are in.
struct FriendManagerViewController::Collection {
  std::vector<devices::FriInfoModel> rows;
  int outstanding = 0;
};

FriendManagerViewController::FriendManagerViewController() = default;

void FriendManagerViewController::viewDidLoad() {
  FriendsScreen::viewDidLoad();
  showPage("FriendManagerViewLanguage1");

  editButton_ = new ui::Button;
  editButton_->setBackgroundColor(Qt::transparent);
  editButton_->setTitle(platform::Strings::get("FriendManagerViewLanguage10"), ui::Button::Normal);
  editButton_->setTitle(platform::Strings::get("ConfigViewLanguage12"), ui::Button::Selected);
  editButton_->setTitleColor(Qt::white, ui::Button::Normal);
  editButton_->setTitleColor(Qt::white, ui::Button::Selected);
  editButton_->resize(88, 44);
  connect(editButton_, &QAbstractButton::clicked, this, [this] { clickEidtButton(); });
  navigationItem()->setRightBarButtonItem(editButton_);

  addFriendButton_ = new ui::Button(this);
  addFriendButton_->setBackgroundColor(Qt::transparent);
  addFriendButton_->setTitle(platform::Strings::get("FriendManagerViewLanguage9"));
  addFriendButton_->setTitleColor(Qt::black);
  const ui::Image addIcon = ui::Image::named("add_fri_ic");
  const QSizeF iconSize = addIcon.size();
  const qreal aspect = iconSize.height() > 0 ? iconSize.width() / iconSize.height() : 1;
  addFriendButton_->setTitleEdgeInsets(QMarginsF(30 + 40 * aspect, 0, 0, 0));
  connect(addFriendButton_, &QAbstractButton::clicked, this, [this] { clickAddFriendButton(); });
  auto* iconView = new ui::ImageView(addIcon, addFriendButton_);
  const int iconH = qRound(kAddRowHeight * 0.6);
  iconView->setGeometry(20, (kAddRowHeight - iconH) / 2, qRound(iconH * aspect), iconH);
  iconView->setAttribute(Qt::WA_TransparentForMouseEvents);

  line_ = new ui::View(this);
  line_->setBackgroundColor(QColor(17, 131, 48));
  line_->setCornerRadius(1);

  friTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  friTableView_->setBackgroundColor(Qt::transparent);
  friTableView_->setSeparatorsShown(false);
  friTableView_->setRowHeight(kRowHeight);
  friTableView_->setSectionHeaderHeight(0);
  friTableView_->setSectionFooterHeight(0);
  friTableView_->registerCell(FriendManagerTableViewCell::getString(),
                              [] { return new FriendManagerTableViewCell; });
  friTableView_->setDataSource(this);
  friTableView_->setDelegate(this);

  header_ = new ui::RefreshControl(friTableView_);
  connect(header_, &ui::RefreshControl::valueChanged, this, [this] { syncRequest(); });
  layoutViews();

  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::wasBeRequireAddFriend,
      [weak = weakSelf()](const platform::Notification&) {
        platform::MainQueue::async([weak] {
          if (auto self = weak.lock()) self->beginRefreshing();
        });
      });
}

void FriendManagerViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
  beginRefreshing();
}

void FriendManagerViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (isViewLoaded()) layoutViews();
}

void FriendManagerViewController::layoutViews() {
  addFriendButton_->setGeometry(0, 0, width(), kAddRowHeight);
  // A hairline: one point is the thinnest line a widget geometry holds.
  line_->setGeometry(10, kAddRowHeight, std::max(0, width() - 20), 1);
  const int top = line_->geometry().bottom() + 1 + 10;
  friTableView_->setGeometry(0, top, width(), std::max(0, height() - top));
}

bool FriendManagerViewController::isEditMode() const {
  return editButton_ && editButton_->isSelected();
}

bool FriendManagerViewController::isRefreshing() const {
  return header_ && header_->isRefreshing();
}

void FriendManagerViewController::beginRefreshing() {
  if (!header_) return;
  if (header_->isRefreshing()) {
    again_ = true;
    return;
  }
  header_->beginRefreshing();
  syncRequest();
}

void FriendManagerViewController::syncRequest() {
  auto rows = std::make_shared<Collection>();
  getList("/add/friend/share", FriendKind::Received, rows);
  getList("/add/share/friend", FriendKind::Sent, rows);
  getList("/device/share/friend", FriendKind::Friend, rows);
  if (rows->outstanding == 0) listArrived(rows);
}

void FriendManagerViewController::getList(const char* path, FriendKind kind,
                                          const std::shared_ptr<Collection>& rows) {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull()) return;
  ++rows->outstanding;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + QLatin1String(path), token,
      replyOnMain(
          [rows, kind](FriendManagerViewController& self, const account::CloudReply& reply) {
            const auto arrived = listRows(reply, kind);
            rows->rows.insert(rows->rows.end(), arrived.begin(), arrived.end());
            --rows->outstanding;
            if (rows->outstanding == 0) self.listArrived(rows);
          }));
}

void FriendManagerViewController::listArrived(const std::shared_ptr<Collection>& rows) {
  dataSource_ = mergeRows(rows->rows);
  header_->endRefreshing();
  friTableView_->reloadData();
  if (again_) {
    again_ = false;
    beginRefreshing();
  }
}

void FriendManagerViewController::clickEidtButton() {
  editButton_->setSelected(!editButton_->isSelected());
  friTableView_->reloadData();
}

void FriendManagerViewController::clickAddFriendButton() {
  if (auto* nav = navigationController())
    nav->pushViewController(std::make_shared<FriendAddViewController>(), true);
}

MyAlertView* FriendManagerViewController::myAlertView() {
  if (myAlertView_) return myAlertView_;
  myAlertView_ = new MyAlertView;
  // Buttons as the app's alerts draw them: accent titles on the card, hairlines between, a
  // grey face while pressed. Accept, the answer asked for, in bold.
  auto button = [this](const char* key, void (FriendManagerViewController::*action)()) {
    auto* b = new ui::Button;
    b->setTitle(platform::Strings::get(key));
    b->setTitleColor(ui::Style::accent());
    b->setTitleColor(ui::Style::accentPressed(), ui::Button::Highlighted);
    b->setTitleFont(key == std::string_view("FriendManagerViewLanguage16")
                        ? ui::Style::boldSystemFont(17)
                        : ui::Style::systemFont(17));
    b->setBackgroundColor(Qt::transparent);
    b->setBackgroundColor(ui::Style::separator(), ui::Button::Highlighted);
    b->setBorder(ui::Style::kHairline, ui::Style::separator());
    connect(b, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    return b;
  };
  auto* accept =
      button("FriendManagerViewLanguage16", &FriendManagerViewController::clickAgreeButton);
  // Enter accepts; Escape, as a click beside the card, leaves the request for later.
  ui::KeyboardNavigation::setKeyRole(*accept, ui::KeyboardNavigation::KeyRole::Default);
  myAlertView_->setLeftCustomView(accept);
  myAlertView_->setRightCustomView(
      button("FriendManagerViewLanguage17", &FriendManagerViewController::clickRefuseButton));
  return myAlertView_;
}

bool FriendManagerViewController::didClickAddButtonWithIndex(int64_t index) {
  tmpFriModel_.reset();
  QString question;
  if (static_cast<uint64_t>(index) < dataSource_.size()) {
    tmpFriModel_ = dataSource_[size_t(index)];
    question = format("FriendManagerViewLanguage15", tmpFriModel_->friUserName);
  }
  myAlertView()->showWithTips(question);
  return true;
}

bool FriendManagerViewController::didClickDeleteButtonWithIndex(int64_t index) {
  tmpFriModel_.reset();
  if (static_cast<uint64_t>(index) >= dataSource_.size()) return true;
  tmpFriModel_ = dataSource_[size_t(index)];
  switch (kindOf(*tmpFriModel_)) {
    case FriendKind::Friend:
      deleteFriWithFriID(tmpFriModel_->fri_id);
      break;
    case FriendKind::Sent:
      deleteReqAddFriWithFriID(tmpFriModel_->fri_id);
      break;
    case FriendKind::Received:
      deleteFriApplyWithFriID(tmpFriModel_->fri_id);
      break;
  }
  return true;
}

void FriendManagerViewController::clickAgreeButton() {
  if (tmpFriModel_) addFriToFriListWithFriUID(tmpFriModel_->friUID);
  myAlertView()->hide();
}

void FriendManagerViewController::clickRefuseButton() {
  if (tmpFriModel_) refuseFriApplyWithFriID(tmpFriModel_->fri_id);
  myAlertView()->hide();
}

void FriendManagerViewController::addFriToFriListWithFriUID(const QString& friUID) {
  auto& session = account::UserLoginModel::shareManager();
  const QString token = session.token();
  if (token.isNull()) return;
  // A row without a user id names nobody.
  if (friUID.isEmpty()) {
    DLOG("accept: the row has no user id");
    return;
  }
  const QJsonObject body{
      {"uid", QString::number(session.user_id())}, {"suid", friUID}, {"status", 0}};
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      account::CloudAPIBaseURL() + QStringLiteral("/device/share/friend"), token,
      QJsonDocument(body).toJson(QJsonDocument::Indented),
      replyOnMain([](FriendManagerViewController& self, const account::CloudReply& reply) {
        self.myAlertView()->hide();
        if (isSuccess(reply))
          self.beginRefreshing();
        else
          DLOG("添加好友失败!");
      }));
}

void FriendManagerViewController::refuseFriApplyWithFriID(int64_t friId) {
  deleteWithPath(friId, QStringLiteral("/add/friend/%1/friend").arg(friId), true);
}

void FriendManagerViewController::deleteFriApplyWithFriID(int64_t friId) {
  deleteWithPath(friId, QStringLiteral("/add/friend/%1/friend").arg(friId), false);
}

void FriendManagerViewController::deleteReqAddFriWithFriID(int64_t friId) {
  deleteWithPath(friId, QStringLiteral("/add/share/friend/%1").arg(friId), false);
}

void FriendManagerViewController::deleteFriWithFriID(int64_t friId) {
  deleteWithPath(friId, QStringLiteral("/device/share/friend/%1").arg(friId), false);
}

void FriendManagerViewController::deleteWithPath(int64_t friId, const QString& path,
                                                 bool hideAlert) {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull()) return;
  // A row without a record id ("id" 0) names no record; sending it would hit record 0.
  if (friId == 0) {
    DLOG("delete: the row has no record id");
    return;
  }
  account::MyHttpManneger::shareManneger().deleteHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + path, token,
      replyOnMain([hideAlert](FriendManagerViewController& self, const account::CloudReply& reply) {
        if (reply.error) DLOG("delete: %s", qPrintable(reply.error->text));
        if (!isSuccess(reply)) return;
        if (hideAlert) self.myAlertView()->hide();
        self.beginRefreshing();
      }));
}

int FriendManagerViewController::numberOfRows(ui::TableView*, int) {
  return int(dataSource_.size());
}

ui::TableViewCell* FriendManagerViewController::cellForRow(ui::TableView* table,
                                                           ui::IndexPath path) {
  auto* cell = static_cast<FriendManagerTableViewCell*>(
      table->dequeueReusableCell(FriendManagerTableViewCell::getString()));
  cell->setAllowEditing(isEditMode());
  cell->setIndex(path.row);
  cell->setDelegate(weakSelf());
  cell->refreshUIWithModel(dataSource_[size_t(path.row)]);
  cell->setStatusText(requestText(dataSource_[size_t(path.row)]));
  return cell;
}

}  // namespace friends

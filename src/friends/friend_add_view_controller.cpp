/*
 * Finds users by name in the cloud, lists them in a table and sends a friend request for the row
 * whose add button is tapped. searchText_ ties it together: typing, a scanned code or a name set
 * beforehand fills it, and beginRefreshing or a pull on the table sends it. List replies reach
 * listReplied, which ends the refresh, updates dataSource_ and reloads; each cell keeps its row
 * number and hands it back to didClickAddButtonWithIndex. Without a session token no request is
 * sent.
 */
#include "friend_add_view_controller.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/cloud_reply.h"
#include "account/user_login_model.h"
#include "friend_list_rows.h"
#include "platform/dlog.h"
#include "platform/loggable.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "scanned_text.h"
#include "ui_foundation/my_alert_view.h"

namespace friends {
namespace {

// Whether `friUID` is exactly the decimal form of `userId`: other text never names the user.
bool isUser(const QString& friUID, int64_t userId) {
  bool ok = false;
  const qlonglong id = friUID.toLongLong(&ok);
  // The round trip through QString::number refuses "007" and "+7" for user 7, though both convert
  // to 7; a number too large for 64 bits already fails at ok.
  return ok && id == userId && QString::number(id) == friUID;
}

ui::View* greenLine(QWidget* parent) {
  auto* line = new ui::View(parent);
  line->setBackgroundColor(QColor(17, 131, 48));
  line->setCornerRadius(1);
  return line;
}

}  // namespace

FriendAddViewController::FriendAddViewController() = default;

void FriendAddViewController::viewDidLoad() {
  FriendsScreen::viewDidLoad();
  showPage("FriendManagerViewLanguage2");

  // Observer and queued block hold only a weak pointer, so neither keeps the screen alive, and a
  // result that arrives after it is gone is dropped. The value is copied out of n before the hop,
  // as n need not outlive the call.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::scanQRCodeResult,
      [weak = weakSelf()](const platform::Notification& n) {
        platform::MainQueue::async(
            [weak, text = n.userInfo.value(platform::notifications::scanQRCodeResultKey)] {
              if (auto self = weak.lock())
                self->scanQRCodeResult(text.typeId() == QMetaType::QString ? text.toString()
                                                                           : QString());
            });
      });

  searchButton_ = new ui::Button;
  searchButton_->setBackgroundColor(Qt::transparent);
  searchButton_->setTitle(platform::Strings::get("FriendManagerViewLanguage11"));
  searchButton_->setTitleColor(Qt::white);
  searchButton_->resize(88, 44);
  connect(searchButton_, &QAbstractButton::clicked, this, [this] { clickSearchButton(); });
  navigationItem()->setRightBarButtonItem(searchButton_);

  scanButton_ = new ui::Button(this);
  scanButton_->setBackgroundColor(Qt::transparent);
  scanButton_->setTitle(platform::Strings::get("AddDeviceLanguage2"));
  scanButton_->setTitleColor(ui::Style::textPrimary());
  scanButton_->setImage(ui::Image::named("qrcode_ic"));
  const QFont font = ui::Style::systemFont(16);
  scanButton_->setTitleFont(font);
  scanButton_->setImageEdgeInsets(QMarginsF(40, 0, 0, 0));
  scanButton_->setTitleEdgeInsets(QMarginsF(60, 0, 0, 0));
  connect(scanButton_, &QAbstractButton::clicked, this, [this] { clickScanButton(); });
  line1_ = greenLine(this);

  searchTF_ = new ui::TextField(this);
  searchTF_->setTextColor(Qt::black);
  searchTF_->setFont(font);
  searchTF_->setPlaceholderText(platform::Strings::get("FriendManagerViewLanguage12"));
  searchTF_->setPlaceholderColor(Qt::lightGray);
  searchTF_->setClearButtonEnabled(true);
  auto* left = new QWidget;
  left->resize(40, 28);
  auto* glass = new ui::ImageView(ui::Image::named("search"), left);
  glass->setGeometry(0, 0, 23, 28);
  searchTF_->setLeftView(left);
  searchTF_->setDelegate(this);
  line2_ = greenLine(this);

  tipsLabel_ = new ui::Label(platform::Strings::get("FriendManagerViewLanguage13"), this);
  tipsLabel_->setTextColor(Qt::lightGray);
  tipsLabel_->setNumberOfLines(0);
  tipsLabel_->hide();

  friTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  friTableView_->setBackgroundColor(Qt::transparent);
  friTableView_->setSeparatorsShown(false);
  friTableView_->setSectionHeaderHeight(0);
  friTableView_->setSectionFooterHeight(0);
  friTableView_->registerCell(FriendManagerTableViewCell::getString(),
                              [] { return new FriendManagerTableViewCell; });
  friTableView_->setDataSource(this);
  friTableView_->setDelegate(this);
  // The tips show through the table's clear, empty area.
  tipsLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Created before the table, the label lies beneath it until raised; with mouse events passed
  // through, it does not take clicks meant for the rows.
  tipsLabel_->raise();

  // searchFriendWithFriendInfo may have set a name before the view was loaded; it is shown here
  // and searched for at the end, once the views exist and are laid out.
  searchTF_->setText(searchText_);
  header_ = new ui::RefreshControl(friTableView_);
  connect(header_, &ui::RefreshControl::valueChanged, this,
          [this] { searchFriendWithFriUid(searchText_); });
  layoutViews();
  if (!searchText_.isEmpty()) beginRefreshing();
}

void FriendAddViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has made the widgets that layoutViews uses.
  if (isViewLoaded()) layoutViews();
}

void FriendAddViewController::layoutViews() {
  // Stacked from the top: scan button 0 to 50, line, field 51 to 101, line, table from 112. max
  // keeps widths and heights from going negative in a small window. The tips' height follows from
  // their width, which is 335 at w = 375.
  const int w = width();
  scanButton_->setGeometry(0, 0, w, 50);
  line1_->setGeometry(20, 50, std::max(0, w - 40), 1);
  searchTF_->setGeometry(40, 51, std::max(0, w - 60), 50);
  line2_->setGeometry(20, 101, std::max(0, w - 40), 1);
  const int tipsW = std::max(0, w - 40);
  tipsLabel_->setGeometry(20, 142, tipsW, tipsLabel_->heightForWidth(tipsW));
  friTableView_->setGeometry(0, 112, w, std::max(0, height() - 112));
}

// Only stores the name, so a search follows by itself just when this is called before viewDidLoad.
// A value under "a" that is not a string leaves searchText_ as it was.
void FriendAddViewController::searchFriendWithFriendInfo(const QVariantMap& info) {
  const QVariant name = info.value(QStringLiteral("a"));
  if (name.typeId() != QMetaType::QString) {
    DLOG("scanned user code without a user name");
    return;
  }
  searchText_ = name.toString();
}

void FriendAddViewController::scanQRCodeResult(const QString& text) {
  const ScannedText kind = readScannedText(text);
  if (kind == ScannedText::Code) DLOG("scanned code: %s", qPrintable(text));
  if (kind != ScannedText::Name) return;
  // The field must be filled first: clickSearchButton reads the text back from it and would
  // otherwise search for the old one.
  searchTF_->setText(text);
  searchText_ = text;
  clickSearchButton();
}

void FriendAddViewController::scanningResult(const std::optional<QString>& text) {
  DLOG("code from a picture: %s", text ? qPrintable(*text) : "none");
}

void FriendAddViewController::clickScanButton() {
  auto scanner = std::make_shared<onboarding::QRCodeViewController>();
  scanner->setDelegate(weakSelf());
  if (auto* nav = navigationController()) nav->pushViewController(scanner, true);
}

void FriendAddViewController::clickSearchButton() {
  if (searchTF_->isEditing()) searchTF_->resignFirstResponder();
  searchText_ = searchTF_->text();
  // An empty field has cleared searchText_ by now, but sends nothing and leaves tips and rows as
  // they are.
  if (searchTF_->text().isEmpty()) return;
  tipsLabel_->hide();
  beginRefreshing();
}

void FriendAddViewController::beginRefreshing() {
  // While a refresh runs no second search starts here; searchText_ keeps the newer text for the
  // next one.
  if (header_->isRefreshing()) return;
  header_->beginRefreshing();
  searchFriendWithFriUid(searchText_);
}

void FriendAddViewController::searchFriendWithFriUid(const QString& text) {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull()) {
    // Without this the control would keep refreshing, and beginRefreshing would turn later
    // searches away.
    header_->endRefreshing();
    return;
  }
  QString name = text;
  // Takes out inner spaces too: "a b c" is asked for as "abc", while searchText_ keeps what was
  // typed.
  name.remove(QChar(u' '));
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      account::MyHttpManneger::urlWithQuery(
          account::CloudAPIBaseURL() + QStringLiteral("/selecte/share/friend"),
          {{QStringLiteral("name"), name}}),
      token, replyOnMain([](FriendAddViewController& self, const account::CloudReply& reply) {
        self.listReplied("search", reply);
      }));
}

MyAlertView* FriendAddViewController::myAlertView() {
  if (!myAlertView_) myAlertView_ = new MyAlertView;
  return myAlertView_;
}

bool FriendAddViewController::didClickAddButtonWithIndex(int64_t index) {
  tmpFriModel_.reset();
  // The cast folds two checks into one: -1 becomes 18446744073709551615 and fails the size test
  // like an index past the end. tmpFriModel_ is cleared beforehand, so no earlier choice lingers.
  if (static_cast<uint64_t>(index) >= dataSource_.size()) return true;
  tmpFriModel_ = dataSource_[size_t(index)];
  auto& session = account::UserLoginModel::shareManager();
  if (isUser(tmpFriModel_->friUID, session.user_id())) {
    myAlertView()->showWithTips(format("FriendManagerViewLanguage18", session.username()), true,
                                {});
    return true;
  }
  applyFriToListWithFriUID(tmpFriModel_->friUID, tmpFriModel_->friUserName);
  return true;
}

void FriendAddViewController::applyFriToListWithFriUID(const QString& friUID,
                                                       const QString& friUserName) {
  auto& session = account::UserLoginModel::shareManager();
  const QString token = session.token();
  if (token.isNull() || session.user_id() == 0) return;
  const QJsonObject body{
      {"uid", QString::number(session.user_id())}, {"suid", friUID}, {"status", 0}};
  // The handler copies friUserName: the reference points into tmpFriModel_, which another tap can
  // reset before the reply comes.
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      account::CloudAPIBaseURL() + QStringLiteral("/add/share/friend"), token,
      QJsonDocument(body).toJson(QJsonDocument::Indented),
      replyOnMain([friUserName](FriendAddViewController& self, const account::CloudReply& reply) {
        if (reply.error) {
          DLOG("friend request: %s", qPrintable(reply.error->text));
          return;
        }
        if (!reply.isJson()) return;
        const auto word = account::CloudStatusReply::message(reply.data);
        // "suid exist" gets the same tip as "success"; a word not listed leaves tip null and shows
        // nothing, as do errors and replies that are not JSON.
        const char* tip = nullptr;
        if (word == QLatin1String("success") || word == QLatin1String("suid exist"))
          tip = "FriendManagerViewLanguage14";
        else if (word == QLatin1String("friend exist"))
          tip = "FriendManagerViewLanguage19";
        if (tip) self.myAlertView()->showWithTips(format(tip, friUserName), true, {});
      }));
}

// Reads with GET from the address that friend requests are posted to. Its rows take the place of
// search results in dataSource_, and it does not start the refresh control, so listReplied may
// find that idle.
void FriendAddViewController::getReqAddFriList() {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull()) return;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + QStringLiteral("/add/share/friend"), token,
      replyOnMain([](FriendAddViewController& self, const account::CloudReply& reply) {
        self.listReplied("requests sent", reply);
      }));
}

// Rows are replaced only by a list reply; after anything else the old ones stay, and the tips
// appear only if there are none. The reload comes last, since the table reads dataSource_ through
// cellForRow.
void FriendAddViewController::listReplied(const char* what, const account::CloudReply& reply) {
  if (header_->isRefreshing()) header_->endRefreshing();
  if (reply.error) {
    DLOG("%s: %s", what, qPrintable(reply.error->text));
  } else if (account::CloudListReply::is(reply.response)) {
    dataSource_ = rowsOfArray(reply.data.value_or(QByteArray()));
  } else if (reply.isJson()) {
    DLOG("%s: %s", what, platform::loggableBody(reply.data.value_or(QByteArray())).constData());
  }
  if (dataSource_.empty()) tipsLabel_->show();
  friTableView_->reloadData();
}

int FriendAddViewController::numberOfRows(ui::TableView*, int) { return int(dataSource_.size()); }

ui::TableViewCell* FriendAddViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<FriendManagerTableViewCell*>(
      table->dequeueReusableCell(FriendManagerTableViewCell::getString()));
  // A dequeued cell may have shown another row, so index, delegate and content are all set again.
  // The index must match dataSource_, as the add button reports it back.
  cell->setIndex(path.row);
  cell->setDelegate(weakSelf());
  cell->refreshUIWithModel(dataSource_[size_t(path.row)]);
  return cell;
}

bool FriendAddViewController::textFieldShouldReturn(ui::TextField* field) {
  // Enter in the search field searches, as its button does.
  if (field == searchTF_) {
    clickSearchButton();
    return true;
  }
  field->resignFirstResponder();
  return true;
}

// Keeps text that was typed but not yet searched for, so that a later pull on the table sends it.
void FriendAddViewController::textFieldDidEndEditing(ui::TextField* field) {
  searchText_ = field->text();
}

}  // namespace friends

/*
 * Shows the user's record as a table of one-row sections and sends a changed e-mail address to the
 * cloud. The titles in dataSource_ drive the rows: kindOf() turns a title back into a kind, so
 * cells and taps still match after the password title is removed. The record comes through fetch_,
 * whose callback refreshes newEmail_ and the table. Edits reach newEmail_ through the cell
 * delegate methods, clickSavaButton() checks it, and emailReplied() copies it into the record on
 * success. For the keyboard, the screen slides between its resting frame and a raised one.
 */
#include "profile/user_info1_view_controller.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "account/text_verification.h"
#include "account/user_login_model.h"
#include "friends/my_qr_code_view_controller.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "profile/held_reply.h"
#include "profile/modify_password_view_controller.h"
#include "profile/user_info_next_table_view_cell.h"

namespace profile {
namespace {

// These keys give the rows their titles and also identify them: kindOf() compares a title with the
// strings stored under them.
constexpr const char* kUsernameKey = "UserInfoViewLanguage5";
constexpr const char* kEmailKey = "UserInfoViewLanguage3";
constexpr const char* kPhoneKey = "UserInfoViewLanguage12";
constexpr const char* kPasswordKey = "UserInfoViewLanguage4";
constexpr const char* kQRCodeKey = "UserInfoViewLanguage11";

// The parent widget owns the returned view and deletes it, so callers may ignore the result.
ui::View* line(QWidget* parent, const QRect& frame) {
  auto* view = new ui::View(parent);
  view->setBackgroundColor(ui::Style::separator());
  view->setGeometry(frame);
  return view;
}

}  // namespace

UserInfo1ViewController::UserInfo1ViewController()
    : fetch_(account::UserInfoFetch::create([this](const auto& record) {
        // No value means there is no address to save. An empty but non-null address is kept as a
        // value.
        newEmail_ = record->email.isNull() ? std::nullopt : std::optional(record->email);
        // The table does not exist before viewDidLoad(), so a record that comes earlier is just
        // kept and is read when the table is built.
        if (tableView_) tableView_->reloadData();
      })) {
  // The order here is the section order. E-mail must stay at section 1, because the editing
  // methods and clickSavaButton() refer to it by that number.
  for (const char* key : {kUsernameKey, kEmailKey, kPhoneKey, kPasswordKey, kQRCodeKey})
    dataSource_ << platform::Strings::get(key);
}

// The input method outlives the screen. Cutting the connection here keeps a keyboard change from
// calling into the screen while its members are being destroyed; QObject's own cleanup would come
// after that.
UserInfo1ViewController::~UserInfo1ViewController() { QObject::disconnect(keyboardConnection_); }

void UserInfo1ViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The screen may be shown without a navigation controller.
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setTitle(platform::Strings::get("UserInfoViewLanguage1"));
  DLOG("user information shown");

  // Done before the table gets its data source, so the section count is right from the start.
  // Removing the fourth title moves the QR code from section 3 + 1 to 3, while e-mail stays at 1.
  if (account::UserLoginModel::storedLoginKind() == account::LoginKind::ThirdParty)
    dataSource_.removeAll(platform::Strings::get(kPasswordKey));

  saveButton_ = new ui::Button;
  // Stays hidden until setEmailEditingEnabled(true).
  saveButton_->hide();
  saveButton_->setBackgroundColor(Qt::transparent);
  saveButton_->resize(60, ui::Style::kNavigationBarHeight);
  saveButton_->setTitle(platform::Strings::get("UserInfoViewLanguage2"));
  saveButton_->setTitleColor(Qt::white);
  connect(saveButton_, &ui::Button::clicked, this, [this] { clickSavaButton(); });
  navigationItem()->setRightBarButtonItem(saveButton_);

  tableView_ = new ui::TableView(ui::TableView::TableStyle::Grouped, this);
  tableView_->setBackgroundColor(Qt::transparent);
  tableView_->setSeparatorsShown(false);
  tableView_->setRowHeight(44);
  // Both cell kinds are registered before the data source is set, because cellForRow() dequeues
  // them by these identifiers and casts the result without a check.
  tableView_->registerCell(UserInfoTFTableViewCell::getString(),
                           [] { return new UserInfoTFTableViewCell; });
  tableView_->registerCell(UserInfoNextTableViewCell::getString(),
                           [] { return new UserInfoNextTableViewCell; });
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);

  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, this);
  indicatorView_->setColor(Qt::black);

  // Stays hidden and serves as the holder of the picture: viewForHeader() takes its image for the
  // icon in the header.
  userIconView_ = new ui::ImageView(ui::Image::named("my_user_ic"), this);
  userIconView_->setCornerRadius(22);
  userIconView_->hide();

  // Kept for the screen's whole life: a keyboard raised by a screen above moves nothing here,
  // because its rows never began editing (see keyBoardWillShow).
  QInputMethod* input = QGuiApplication::inputMethod();
  keyboardConnection_ = connect(input, &QInputMethod::visibleChanged, this, [this, input] {
    if (input->isVisible()) {
      keyBoardWillShow(250, input->keyboardRectangle().toRect());
    } else {
      keyBoardWillHide(250);
    }
  });

  // Comes last so that the callback finds a finished table to reload.
  getUserInfo();
}

void UserInfo1ViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad() has created the table and the indicator.
  if (!isViewLoaded()) return;
  tableView_->setGeometry(rect());
  // A square of 100 centred in the screen: at a width of 320 it starts at (320 - 100) / 2 = 110.
  indicatorView_->setGeometry((width() - 100) / 2, (height() - 100) / 2, 100, 100);
  // Keeps the indicator above the table, which fills the whole screen.
  indicatorView_->raise();
}

void UserInfo1ViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The resting position for the keyboard slides, taken while nothing has been lifted yet.
  tmpViewFrame_ = geometry();
  const auto& record = fetch_->userInfoModel();
  // Starts again from the record, so an address typed but not saved is dropped when the screen
  // appears again.
  newEmail_ = record && !record->email.isNull() ? std::optional(record->email) : std::nullopt;
}

void UserInfo1ViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Stops the indicator and nothing more: a request under way goes on, and its reply is still
  // handled.
  stopIndicator();
}

void UserInfo1ViewController::mousePressEvent(QMouseEvent* event) {
  // A press outside the fields ends the current edit; accepting the event afterwards keeps it from
  // travelling on to the parent widget.
  if (tmpTextField_) tmpTextField_->resignFirstResponder();
  event->accept();
}

void UserInfo1ViewController::getUserInfo() { fetch_->getUserInfo(); }

// Call it after the view has loaded, since the button and the table are used without a check. The
// reload makes cellForRow() pass the new setting to the cells.
void UserInfo1ViewController::setEmailEditingEnabled(bool enabled) {
  editingEnabled_ = enabled;
  saveButton_->setVisible(enabled);
  tableView_->reloadData();
}

TipsAlertView* UserInfo1ViewController::tipsAlertView() {
  // Created on first use and then reused, so the screen has one tip of its own for its whole life.
  if (!tipsAlertView_) tipsAlertView_ = std::make_unique<TipsAlertView>();
  return tipsAlertView_.get();
}

// Callers that pass just a text give no follow-up; emailReplied() uses one to leave the screen.
void UserInfo1ViewController::showTipsWithTips(const QString& text,
                                               std::function<void()> followUp) {
  tipsAlertView()->showTipsThen(text, std::move(followUp));
}

// Searches by displayed title, so the five strings have to differ: the first match wins. A title
// that matches none gives RowKind::None.
UserInfo1ViewController::RowKind UserInfo1ViewController::kindOf(const QString& title) const {
  const std::pair<const char*, RowKind> kinds[] = {{kUsernameKey, RowKind::Username},
                                                   {kEmailKey, RowKind::Email},
                                                   {kPhoneKey, RowKind::Phone},
                                                   {kPasswordKey, RowKind::Password},
                                                   {kQRCodeKey, RowKind::QRCode}};
  for (const auto& [key, kind] : kinds)
    if (title == platform::Strings::get(key)) return kind;
  return RowKind::None;
}

// One section per title: five for an account, four for a third-party sign-in.
int UserInfo1ViewController::numberOfSections(ui::TableView*) { return int(dataSource_.size()); }

int UserInfo1ViewController::numberOfRows(ui::TableView*, int) { return 1; }

ui::TableViewCell* UserInfo1ViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  // value() returns an empty string for a section out of range, where operator[] would not allow
  // it.
  const QString title = dataSource_.value(path.section);
  const RowKind kind = kindOf(title);
  const auto& record = fetch_->userInfoModel();
  switch (kind) {
    case RowKind::Username:
    case RowKind::Email:
    case RowKind::Phone: {
      // The static cast relies on the factory registered for this identifier in viewDidLoad()
      // making exactly this type.
      auto* cell = static_cast<UserInfoTFTableViewCell*>(
          table->dequeueReusableCell(UserInfoTFTableViewCell::getString()));
      cell->setSelectionStyleNone(true);
      cell->setTitle(title);
      // The section number comes back as `index` in the editing methods, which is how they
      // recognise the e-mail row.
      cell->setIndex(path.section);
      // shared_from_this() yields the base type, so a dynamic cast is needed to reach the delegate
      // interface. The screen must be owned by a shared pointer for this to work.
      cell->setDelegate(
          std::dynamic_pointer_cast<UserInfoTFTableViewCellDelegate>(shared_from_this()));
      cell->setEnableEditing(editingEnabled_);
      QString content;
      if (record) {
        content = kind == RowKind::Username ? record->username
                  : kind == RowKind::Email  ? record->email
                                            : record->phone;
      }
      // Set even without a record, so that a reused cell does not keep the text of the row it
      // served before.
      cell->setContent(content);
      return cell;
    }
    case RowKind::Password:
    case RowKind::QRCode: {
      auto* cell = static_cast<UserInfoNextTableViewCell*>(
          table->dequeueReusableCell(UserInfoNextTableViewCell::getString()));
      cell->setTitle(title);
      // The password row gets an empty image on purpose: a reused cell could still carry the QR
      // code picture.
      cell->qrCoreView()->setImage(kind == RowKind::QRCode ? ui::Image::named("my_qrcode_ic")
                                                           : ui::Image());
      return cell;
    }
    case RowKind::None:
      break;
  }
  // An unknown title gets a blank cell, so the table receives a valid cell in every case.
  return new ui::TableViewCell;
}

int UserInfo1ViewController::heightForHeader(ui::TableView*, int section) {
  // The platform's least header height, 0.01, is no height at all here.
  return section == 0 ? kHeaderHeight : 0;
}

// Just enough room for the one-pixel line drawn by viewForFooter().
int UserInfo1ViewController::heightForFooter(ui::TableView*, int) { return 1; }

QWidget* UserInfo1ViewController::viewForHeader(ui::TableView* table, int section) {
  // The other sections have a header height of 0 and need no view.
  if (section != 0) return nullptr;
  auto* header = new QWidget;
  header->resize(table->width(), kHeaderHeight);
  auto* label = new ui::Label(header);
  label->setBackgroundColor(Qt::transparent);
  label->setTextColor(Qt::black);
  label->setGeometry(20, 0, table->width() / 2, kHeaderHeight);
  auto* icon = new ui::ImageView(userIconView_->image(), header);
  // Half of the icon's side of 44, which makes the picture a circle.
  icon->setCornerRadius(22);
  // 20 pixels from the right edge and centred vertically: in a table 320 wide the left side is at
  // 320 - 20 - 44 = 256.
  icon->setGeometry(table->width() - 20 - 44, (kHeaderHeight - 44) / 2, 44, 44);
  // The line lies on the header's last pixel row and runs from 20 to the right edge.
  line(header, QRect(20, kHeaderHeight - 1, table->width() - 20, 1));
  return header;
}

QWidget* UserInfo1ViewController::viewForFooter(ui::TableView* table, int) {
  auto* footer = new QWidget;
  footer->resize(table->width(), 1);
  line(footer, QRect(20, 0, table->width() - 20, 1));
  return footer;
}

void UserInfo1ViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  // Comes before the early returns, so the highlight goes away even when the tap leads nowhere.
  table->deselectRow(path);
  const QString title = dataSource_.value(path.section);
  const auto& record = fetch_->userInfoModel();
  // Without a record no row opens anything, not even the password row, which does not use the
  // record itself.
  if (!record) return;
  auto* nav = navigationController();
  if (!nav) return;
  switch (kindOf(title)) {
    case RowKind::Password:
      nav->pushViewController(std::make_shared<ModifyPasswordViewController>(), true);
      break;
    case RowKind::QRCode: {
      auto qr = std::make_shared<friends::MyQRCodeViewController>();
      qr->setTitle(title);
      // The QR code screen shares this record, so an address saved here later is visible through
      // it too.
      qr->setInfoModel(record);
      nav->pushViewController(qr, true);
      break;
    }
    // The three value rows are edited in place and open no screen.
    default:
      break;
  }
}

void UserInfo1ViewController::didBeginEditingTextField(ui::TextField* field, int64_t index) {
  // Remembered so that a press elsewhere or the save button can end the edit.
  tmpTextField_ = field;
  // In the coordinates of the table's content; keyBoardWillShow() maps it to the window when it
  // needs the row's foot.
  tmpRect_ = tableView_->rectForRow({int(index), 0});
  field->setTextColor(Qt::gray);
}

void UserInfo1ViewController::didEndEditingTextField(ui::TextField* field, int64_t index) {
  // Section 1 is the e-mail row; the user name and phone rows do not affect what gets saved.
  if (index != 1) return;
  newEmail_ = field->text();
  // A malformed address turns red but is kept in newEmail_, so that clickSavaButton() can refuse
  // it with a tip.
  field->setTextColor(isAvailableEmail(*newEmail_) ? Qt::gray : Qt::red);
}

bool UserInfo1ViewController::replaceTextField(ui::TextField* field, int location, int,
                                               const QString& replacement, int64_t index) {
  if (index != 1) return true;
  const QString current = field->text();
  // Follows typing at the end: "ab" plus "c" gives "abc". An edit elsewhere leaves the text from
  // before that edit, until didEndEditingTextField() reads the finished field.
  newEmail_ = location == current.size() ? current + replacement : current;
  // No edit is refused here; the address is judged at the end of the edit and on saving.
  return true;
}

bool UserInfo1ViewController::isAvailableEmail(const QString& text) {
  return account::TextVerification::isAvailableEmail(text);
}

void UserInfo1ViewController::clickSavaButton() {
  if (tmpTextField_ && tmpTextField_->isEditing()) {
    tmpTextField_->resignFirstResponder();
    // Qt ends the edit with the focus change; the e-mail row's end is what sets newEmail.
    if (auto* cell = qobject_cast<UserInfoTFTableViewCell*>(tableView_->cellForRow({1, 0}));
        cell && cell->textField() == tmpTextField_)
      didEndEditingTextField(tmpTextField_, 1);
  }
  // A missing address and a malformed one get the same tip, and nothing is sent.
  if (!newEmail_ || !isAvailableEmail(*newEmail_)) {
    showTipsWithTips(platform::Strings::get("UserInfoViewLanguage9"));
    return;
  }
  const auto& record = fetch_->userInfoModel();
  // An unchanged address gets its own tip and costs no request.
  if (record && *newEmail_ == record->email) {
    showTipsWithTips(platform::Strings::get("UserInfoViewLanguage6"));
    return;
  }
  // Without a record the user name is a null string, which makes the call return before anything
  // is sent.
  modifyEmailWithUsername(record ? record->username : QString(), *newEmail_);
}

void UserInfo1ViewController::stopIndicator() {
  // May be called before viewDidLoad(), when there is no indicator yet.
  if (indicatorView_ && indicatorView_->isAnimating()) indicatorView_->stopAnimating();
}

void UserInfo1ViewController::modifyEmailWithUsername(const QString& username,
                                                      const QString& newEmail) {
  const QString token = account::UserLoginModel::shareManager().token();
  // Tests for null, not for empty: an empty user name, address or token passes this line.
  if (username.isNull() || newEmail.isNull() || token.isNull()) return;
  if (!indicatorView_->isAnimating()) indicatorView_->startAnimating();
  const QJsonObject body{{"username", username}, {"email", newEmail}};
  // The request is handed a shared pointer to the screen, so a reply that comes after the screen
  // was popped still reaches emailReplied() and updates the record.
  account::MyHttpManneger::shareManneger().putHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/user/email", token,
      QJsonDocument(body).toJson(QJsonDocument::Indented),
      heldReply<UserInfo1ViewController>(
          std::static_pointer_cast<UserInfo1ViewController>(shared_from_this()),
          [](UserInfo1ViewController& self, const account::CloudReply& reply) {
            self.emailReplied(reply);
          }));
}

void UserInfo1ViewController::emailReplied(const account::CloudReply& reply) {
  // First, so that the indicator stops on each of the paths below.
  stopIndicator();
  // A failed request is logged and shows no tip; the record keeps its old address.
  if (reply.error) {
    DLOG("e-mail change: %s", qPrintable(reply.error->text));
    return;
  }
  // A reply of another content type is ignored without a tip, even if its body says "success".
  if (!reply.isJson()) return;
  if (account::CloudStatusReply::message(reply.data) != QStringLiteral("success")) {
    showTipsWithTips(platform::Strings::get("UserInfoViewLanguage8"));
    return;
  }
  // Written into the shared record itself, so other holders, such as the QR code screen, see the
  // new address.
  if (const auto& record = fetch_->userInfoModel(); record && newEmail_) record->email = *newEmail_;
  // The follow-up is handed to a tip that this screen owns. A shared pointer in it could make the
  // two keep each other alive, so it holds a weak one and does nothing once the screen is gone.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  showTipsWithTips(platform::Strings::get("UserInfoViewLanguage7"), [weak] {
    // Only this screen leaves, and only while it is the one on top.
    auto self = weak.lock();
    if (!self) return;
    auto* nav = self->navigationController();
    if (nav && nav->topViewController() == self.get()) nav->popViewController(true);
  });
}

void UserInfo1ViewController::keyBoardWillShow(int durationMs, const QRect& endFrame) {
  // A keyboard raised by a screen above this one leaves this one where it is.
  if (appearance() != Appearance::Appeared) return;
  // Mapping through the content view takes the table's scrolling into account and gives the foot
  // of the edited row in window coordinates.
  const QPoint rowFoot = tableView_->contentView()->mapTo(window(), tmpRect_.bottomLeft());
  // bottomLeft() names the row's last pixel, hence the + 1. With that pixel at 299 and the
  // keyboard's top at 250 the overlap is 299 + 1 - 250 = 50, and the screen rises by 55.
  const int overlap = rowFoot.y() + 1 - endFrame.y();
  // A row clear of the keyboard needs no move. One that just touches it has an overlap of 0 and
  // still gets the gap of 5.
  if (overlap < 0) return;
  auto* animation = new QPropertyAnimation(this, "geometry", this);
  animation->setDuration(durationMs);
  // Measured from the resting frame, not from the current position, so one lift is not added on
  // top of another.
  animation->setEndValue(tmpViewFrame_.translated(0, -(overlap + 5)));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Has no check for being on top, so a screen covered while it was lifted still returns to its
// place.
void UserInfo1ViewController::keyBoardWillHide(int durationMs) {
  // With no start value set, Qt begins at the current geometry, so a slide that was cut short
  // turns back from where it stands.
  auto* animation = new QPropertyAnimation(this, "geometry", this);
  animation->setDuration(durationMs);
  animation->setEndValue(tmpViewFrame_);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace profile

/*
 * Runs a menu table whose header shows the user, whose rows open other screens and whose footer
 * signs out. On appearing, it checks the cached user record against the signed-in name and fetches
 * a new one if they differ. Signing out first sends two token deletions side by side; only when
 * both have succeeded does logoutFuction tell the delegate, clear the stored token and post the
 * logout. The indicator turns from the tap until a deletion fails or the logout ends.
 */
#include "profile/my_view_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <vector>

#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "friends/friend_manager_view_controller.h"
#include "platform/dlog.h"
#include "platform/loggable.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/focus_ring.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/user_defaults.h"
#include "profile/about_view_controller.h"
#include "profile/covering_indicator_view.h"
#include "profile/my_table_view_cell.h"
#include "profile/share_groups_entry.h"
#include "profile/user_info1_view_controller.h"
#include "ui_foundation/my_image.h"

namespace profile {
namespace {

constexpr int kHeaderHeight = 150;
// Leaves 25 of the header's 150 points as background below the white band.
constexpr int kBandHeight = 125;
constexpr int kFooterHeight = 75;
constexpr int kRowHeight = 50;
constexpr int kButtonHeight = 50;

// Takes the parent's width once and does not follow later resizes, so the parent must have its
// final width first.
ui::View* hairline(QWidget* parent, int y) {
  auto* line = new ui::View(parent);
  line->setBackgroundColor(ui::Style::separator());
  line->setGeometry(0, y, parent->width(), 1);
  return line;
}

// The header is built anew each time the table asks; the one name label and icon view move
// into the newest header and back to the screen when a header goes.
class MeHeaderView : public QWidget {
 public:
  // `keeper` takes the moved views back, so it has to outlive the header.
  MeHeaderView(QWidget* keeper, std::initializer_list<QWidget*> moved)
      : keeper_(keeper), moved_(moved) {}
  // This body runs before QWidget's destructor deletes the children, so the shared views leave in
  // time and are not deleted with the header.
  ~MeHeaderView() override {
    for (QWidget* view : moved_) {
      // A newer header may already have taken the view; it must then stay there.
      if (!isAncestorOf(view)) continue;
      view->hide();
      view->setParent(keeper_);
    }
  }

 private:
  QWidget* keeper_;
  std::vector<QWidget*> moved_;
};

// The header's white band, the user's information: a tap or, once the keys reached it, Enter
// or Space opens it.
class UserBand : public ui::View {
 public:
  UserBand(QWidget* parent, std::function<void()> open)
      : ui::View(parent), open_(std::move(open)), ring_(new ui::FocusRingView(this)) {
    // Focus comes by Tab alone and not by a press, so a tap does not bring up the ring.
    setFocusPolicy(Qt::TabFocus);
    new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer&) { open_(); });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      open_();
      return;
    }
    // Other keys keep their usual handling, which lets them go on to the parent.
    ui::View::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    ui::View::focusInEvent(event);
    ring_->follow(true);
  }
  void focusOutEvent(QFocusEvent* event) override {
    ui::View::focusOutEvent(event);
    ring_->follow(false);
  }

 private:
  std::function<void()> open_;
  ui::FocusRingView* ring_;
};

// Scales the width with the height: a picture of 24 by 40 asked for at height 20 becomes 12 wide.
// A picture without a height gets width 0, which avoids a division by zero.
ui::ImageView* sizedImage(const char* name, qreal height, QWidget* parent) {
  auto* view = new ui::ImageView(ui::Image::named(name), parent);
  view->setBackgroundColor(Qt::transparent);
  const QSizeF size = view->image().size();
  const int width = size.height() > 0 ? qRound(height * size.width() / size.height()) : 0;
  view->resize(width, qRound(height));
  return view;
}

}  // namespace

// An empty `friendList` is replaced by the standard screen, while an empty `helpPage` stays empty
// and makes the Help row do nothing.
MyViewController::MyViewController(Factory friendList, Factory helpPage)
    : friendList_(std::move(friendList)), helpPage_(std::move(helpPage)) {
  if (!friendList_) {
    friendList_ = [] { return std::make_shared<friends::FriendManagerViewController>(); };
  }
  fetch_ = account::UserInfoFetch::create([this](const auto& record) {
    // The label exists only after viewDidLoad, so a record may find none to fill.
    if (usernameLabel_) usernameLabel_->setText(record->username);
  });
}

MyViewController::~MyViewController() = default;

// Held weakly: the delegate is not kept alive by this screen, and logoutFuction skips it once it
// is gone.
void MyViewController::setDelegate(std::weak_ptr<MyViewControllerDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void MyViewController::viewDidLoad() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ui::Style::background());
  setPalette(palette);
  setAutoFillBackground(true);
  setTitle(platform::Strings::get("MyViewLanguage1"));

  // Titles and icon names run in parallel, and didSelectRow reads the row number as a position in
  // the same order. All three have to change together.
  for (const char* key : {"MyViewLanguage3", "MyViewLanguage4", "MyViewLanguage6",
                          "MyViewLanguage7", "MyViewLanguage2"})
    titleArr_ << platform::Strings::get(key);
  iconImageNameArr_ = {"friend_ic", "share_ic", "message_ic", "ic_help", "about_ic"};

  usernameLabel_ = new ui::Label(this);
  usernameLabel_->setTextColor(Qt::black);
  usernameLabel_->setAlignment(Qt::AlignLeft);
  usernameLabel_->setFont(ui::Style::systemFont(17));
  usernameLabel_->setBackgroundColor(Qt::transparent);
  // Hidden until a header takes it; otherwise it would show loose on the screen itself. The icon
  // below is treated alike.
  usernameLabel_->hide();
  userIconView_ = new ui::ImageView(ui::Image::named("my_user_ic"), this);
  // Half of the 75 points the header gives the icon, which makes it a circle.
  userIconView_->setCornerRadius(37.5);
  userIconView_->hide();

  myTableView_ = new ui::TableView(ui::TableView::TableStyle::Grouped, this);
  myTableView_->setBackgroundColor(ui::Style::background());
  myTableView_->setSeparatorsShown(false);
  // Registered before the data source is set, as cellForRow dequeues by this identifier.
  myTableView_->registerCell(MyTableViewCell::getString(), [] { return new MyTableViewCell; });
  myTableView_->setDataSource(this);
  myTableView_->setDelegate(this);

  indicatorView_ = new CoveringIndicatorView(this);
  indicatorView_->setColor(Qt::gray);
}

void MyViewController::resizeEvent(QResizeEvent* event) {
  ui::ViewController::resizeEvent(event);
  // Table and indicator are still null before the view is loaded.
  if (!isViewLoaded()) return;
  // The tab bar lies over the foot of the screen.
  myTableView_->setGeometry(0, 0, width(), height() - ui::Style::kTabBarHeight);
  indicatorView_->setGeometry(rect());
  // Keeps the indicator above the table, which fills nearly the same area.
  indicatorView_->raise();
}

// Does nothing when the screen is not inside a tab bar controller.
void MyViewController::setTabBarHidden(bool hidden) {
  if (auto* tabs = tabBarController()) tabs->setTabBarHidden(hidden);
}

void MyViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  setTabBarHidden(false);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
  const QString sessionName = account::UserLoginModel::shareManager().username();
  const auto& record = fetch_->userInfoModel();
  // The record is kept only if both names are present and equal. After a sign-in under another
  // name the old record is dropped here, so it is neither shown nor passed on by clickTap.
  if (!record || sessionName.isNull() || record->username.isNull() ||
      record->username != sessionName)
    fetch_->setUserInfoModel(nullptr);
  // The name then arrives later, through the callback given to fetch_ in the constructor.
  if (!fetch_->userInfoModel()) {
    getUserInfo();
    return;
  }
  usernameLabel_->setText(fetch_->userInfoModel()->username);
}

void MyViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  setTabBarHidden(false);
}

void MyViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // Hides the bar whatever comes next; viewWillAppear brings it back for this screen.
  setTabBarHidden(true);
}

void MyViewController::getUserInfo() { fetch_->getUserInfo(); }

// Without a navigation controller, or with a null screen from a factory, nothing happens.
void MyViewController::push(std::shared_ptr<ui::ViewController> screen) {
  if (auto* nav = navigationController(); nav && screen) nav->pushViewController(screen, true);
}

void MyViewController::goToFriendManagerViewController() { push(friendList_()); }

void MyViewController::clickTap() {
  auto info = std::make_shared<UserInfo1ViewController>();
  // The record is still null if the fetch has not answered, and is handed on as it is.
  info->setUserInfoModel(fetch_->userInfoModel());
  push(info);
}

int MyViewController::numberOfRows(ui::TableView*, int) { return int(titleArr_.size()); }

// A reused cell still shows its former row, so title and icon are set each time. The cast relies
// on viewDidLoad having registered MyTableViewCell under this identifier.
ui::TableViewCell* MyViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell =
      static_cast<MyTableViewCell*>(table->dequeueReusableCell(MyTableViewCell::getString()));
  cell->setBackgroundColor(Qt::white);
  cell->titleLabel()->setText(titleArr_.value(path.row));
  if (path.row < iconImageNameArr_.size())
    cell->setIconImage(ui::Image::named(iconImageNameArr_[path.row]));
  return cell;
}

// The Messages row stays in the data with height 0. It is not seen, yet the rows after it keep
// their numbers.
int MyViewController::heightForRow(ui::TableView*, ui::IndexPath path) {
  return path.row == Messages ? 0 : kRowHeight;
}

int MyViewController::heightForHeader(ui::TableView*, int section) {
  return section == 0 ? kHeaderHeight : 0;
}

int MyViewController::heightForFooter(ui::TableView*, int) { return kFooterHeight; }

// Lays the band out from both ends, and the name takes what is left. At a width of 400 the icon
// covers x 10 to 84, so the name starts at 95. With an arrow 10 wide at 382 and a code picture 28
// wide at 344, the name ends at 334 and is 239 wide.
QWidget* MyViewController::viewForHeader(ui::TableView* table, int section) {
  if (section != 0) return nullptr;
  const int w = table->width();
  auto* header = new MeHeaderView(this, {usernameLabel_, userIconView_});
  // Sized before the band and the hairlines are added, since they take their widths from it or
  // from the same value.
  header->resize(w, kHeaderHeight);
  auto* band = new UserBand(header, [this] { clickTap(); });
  band->setBackgroundColor(Qt::white);
  band->setGeometry(0, 0, w, kBandHeight);
  headerBand_ = band;

  userIconView_->setParent(band);
  userIconView_->setGeometry(10, (kBandHeight - 75) / 2, 75, 75);
  userIconView_->show();
  auto* next = sizedImage("next_btn_gray", 20, band);
  next->move(w - 8 - next->width(), (kBandHeight - next->height()) / 2);
  auto* qr = sizedImage("my_qrcode_ic", 27.5, band);
  qr->move(next->x() - 10 - qr->width(), (kBandHeight - qr->height()) / 2);
  usernameLabel_->setParent(band);
  const int labelLeft = userIconView_->geometry().right() + 1 + 10;
  usernameLabel_->setGeometry(labelLeft, 0, qr->x() - 10 - labelLeft, kBandHeight);
  // The session's name fills the label at once, without waiting for the fetched record.
  usernameLabel_->setText(account::UserLoginModel::shareManager().username());
  usernameLabel_->show();

  // The lines take the last row inside the band, 124, and the last inside the header, 149.
  hairline(header, kBandHeight - 1);
  hairline(header, kHeaderHeight - 1);
  return header;
}

// Places the button from the bottom up: with a height of 75 it starts at 75 - 1 - 50 = 24, and the
// lines lie at 74, 23 and 0, so they frame the button without covering it.
QWidget* MyViewController::viewForFooter(ui::TableView* table, int) {
  auto* footer = new QWidget;
  footer->resize(table->width(), kFooterHeight);
  auto* button = new ui::Button(footer);
  button->setGeometry(0, kFooterHeight - 1 - kButtonHeight, footer->width(), kButtonHeight);
  button->setBackgroundColor(Qt::white);
  button->setTitle(platform::Strings::get("MyViewLanguage5"));
  button->setTitleColor(Qt::black);
  // Both images are made in the button's size, so its geometry has to be set before.
  button->setBackgroundImage(ui::Image(MyImage::createImageWithColor(Qt::white, button->rect())));
  button->setBackgroundImage(
      ui::Image(MyImage::createImageWithColor(QColor(211, 211, 211), button->rect())),
      ui::Button::Highlighted);
  connect(button, &ui::Button::clicked, this, [this] { clickExitButton(); });
  // Points to the button of the newest footer, as each call makes another.
  exitButton_ = button;
  hairline(footer, kFooterHeight - 1);
  hairline(footer, button->y() - 1);
  hairline(footer, 0);
  return footer;
}

void MyViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  switch (path.row) {
    case Friends:
      goToFriendManagerViewController();
      break;
    case ShareGroups:
      push(makeShareGroupManagerViewController());
      break;
    case Messages:
      // Switches to another tab instead of pushing a screen.
      if (auto* tabs = tabBarController()) tabs->setSelectedIndex(1);
      break;
    case Help:
      // Without a help page the row does nothing, and the tab bar has to stay.
      if (!helpPage_) break;
      setTabBarHidden(true);
      push(helpPage_());
      break;
    case About: {
      auto about = std::make_shared<AboutViewController>();
      about->setTitleName(titleArr_.value(About));
      setTabBarHidden(true);
      push(about);
      break;
    }
  }
}

void MyViewController::stopIndicator() {
  if (indicatorView_->isAnimating()) indicatorView_->stopAnimating();
}

// Starts the sign-out; the session is left alone until both deletions have succeeded.
void MyViewController::clickExitButton() {
  DLOG("logout tapped, selected: %d", exitButton_ && exitButton_->isSelected());
  indicatorView_->raise();
  indicatorView_->startAnimating();
  deletePushAccessToken();
}

void MyViewController::deletePushAccessToken() {
  // A new pair per attempt: nothing carries over from an earlier one.
  auto remote = std::make_shared<bool>(false);
  auto voip = std::make_shared<bool>(false);
  const QString token = account::UserLoginModel::shareManager().token();
  // A null token becomes an empty optional, and both requests are still sent.
  const std::optional<QString> header = token.isNull() ? std::nullopt : std::optional(token);
  auto self = std::static_pointer_cast<MyViewController>(shared_from_this());
  auto& http = account::MyHttpManneger::shareManneger();
  http.deleteHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/user/message/token", header,
      account::replyOnMain<MyViewController>(
          self, [remote, voip](MyViewController& me, const account::CloudReply& reply) {
            me.deleteReplied("remote", reply, remote, voip);
          }));
  http.deleteHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/user/token", header,
      account::replyOnMain<MyViewController>(
          self, [remote, voip](MyViewController& me, const account::CloudReply& reply) {
            // The flags are crossed against the first request: each handler sets its own and looks
            // at the other's. They are plain bools without a lock, so both handlers have to run on
            // the same thread.
            me.deleteReplied("VoIP", reply, voip, remote);
          }));
}

// Signs out on the second success, whichever request that is. If the first reply succeeds, its
// flag is set and the other is still false, so nothing more happens; the second then finds both
// set. After a failure that request's flag stays false, so the other's success cannot sign out.
void MyViewController::deleteReplied(const char* which, const account::CloudReply& reply,
                                     const std::shared_ptr<bool>& mine,
                                     const std::shared_ptr<bool>& other) {
  if (reply.error) {
    DLOG("%s push token withdrawal failed: %s", which, qPrintable(reply.error->text));
    stopIndicator();
    return;
  }
  // Every reply that does not complete the pair ends the wait: the user may tap again.
  if (!reply.isJson()) {
    DLOG("%s push token withdrawal answered %s", which,
         reply.response ? qPrintable(reply.response->mimeType) : "nothing");
    stopIndicator();
    return;
  }
  const auto message = account::CloudStatusReply::message(reply.data);
  // A reply without a message differs from "success" too, and counts as refused.
  if (message != QStringLiteral("success")) {
    DLOG("%s push token withdrawal refused: %s", which,
         message ? qPrintable(*message) : "no message");
    stopIndicator();
    return;
  }
  *mine = true;
  if (*other) logoutFuction();
}

// Signs out locally first and tells the cloud afterwards, so a failed logout request does not keep
// the user signed in here.
void MyViewController::logoutFuction() {
  auto& session = account::UserLoginModel::shareManager();
  // The logout request carries its own copy; the session's token must not outlive the sign-out,
  // in memory or on disk, or the next start would act for the signed-out account.
  const QString username = session.username();
  // Copied before the delegate is called and the session is cleared, as both may change what the
  // session holds.
  const QString token = session.token();
  if (auto delegate = delegate_.lock()) delegate->userLogout();
  // A null string, not just an empty one, is what the token checks in these screens test for.
  session.setToken(QString());
  auto& defaults = platform::UserDefaults::standard();
  defaults.remove(account::kUserTokenKey);
  // Writes the removal out now instead of leaving it to a later save.
  defaults.synchronize();

  // The request needs both values. Without them the local sign-out still stands, and only the
  // indicator is left to stop.
  if (username.isNull() || token.isNull()) {
    stopIndicator();
    return;
  }
  const QJsonObject body{{"username", username}, {"token", token}};
  // Held weakly, so a slow logout request does not keep the screen alive after the user has left.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      account::CloudAPIBaseURL() + "/user/logout",
      QJsonDocument(body).toJson(QJsonDocument::Indented),
      [weak](const std::optional<QByteArray>& data,
             const std::optional<account::HttpUrlResponse>& response,
             const std::optional<account::HttpError>& error) {
        // Widgets may be touched only on the main thread, so the stop is queued there. It comes
        // before the error check because success and failure both end the wait.
        platform::MainQueue::async([weak] {
          if (auto self = std::static_pointer_cast<MyViewController>(weak.lock()))
            self->stopIndicator();
        });
        if (error) {
          DLOG("logout: %s", qPrintable(error->text));
        } else {
          DLOG("logout answered %s: %s", response ? qPrintable(response->mimeType) : "",
               platform::loggableBody(data.value_or(QByteArray())).constData());
        }
      });
}

}  // namespace profile

/*
 * Fills the gaps in a set of tab screen factories and supplies a small Me tab for when the caller
 * has none. withStandIns keeps each factory the caller set, and the Me tab it builds receives the
 * friend and share group factories from that same set. Those factories run when a row is pressed,
 * and the screen they return goes onto the tab's navigation stack. Logging out starts two cloud
 * requests and then hands over to the delegate.
 */
#include "app/tab_stand_ins.h"

#include <QVBoxLayout>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "devices/view_controller.h"
#include "friends/friend_add_view_controller.h"
#include "friends/friend_manager_view_controller.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "sharing/share_group_manager_view_controller.h"
#include "shell/square_view_controller.h"

namespace {

constexpr int kMargin = 20;
constexpr int kRowHeight = 50;

// The title colour follows the background: a surface() row gets the primary text colour, and
// another one, such as the danger() logout button, gets the on-accent colour.
ui::Button* rowButton(const char* key, const QColor& background, QWidget* parent) {
  auto* button = new ui::Button(parent);
  button->setTitle(platform::Strings::get(key));
  button->setTitleColor(background == ui::Style::surface() ? ui::Style::textPrimary()
                                                           : ui::Style::textOnAccent());
  button->setBackgroundColor(background);
  button->setCornerRadius(4);
  button->setFixedHeight(kRowHeight);
  return button;
}

}  // namespace

MeTabStandIn::MeTabStandIn(TabScreens::Factory friendList, TabScreens::Factory shareGroups)
    : friendList_(std::move(friendList)), shareGroups_(std::move(shareGroups)) {}

void MeTabStandIn::setDelegate(std::weak_ptr<MyViewControllerDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void MeTabStandIn::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setHideBackButton(true);
  setTitle(platform::Strings::get("MyViewLanguage1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  friendsButton_ = rowButton("MyViewLanguage3", ui::Style::surface(), this);
  logoutButton_ = rowButton("MyViewLanguage5", ui::Style::danger(), this);
  layout->addWidget(friendsButton_);
  // The constructor's default leaves this factory empty. The row is then left out and
  // shareGroupsButton() stays null, so callers must check it.
  if (shareGroups_) {
    shareGroupsButton_ = rowButton("MyViewLanguage4", ui::Style::surface(), this);
    layout->addWidget(shareGroupsButton_);
    connect(shareGroupsButton_, &ui::Button::clicked, this, [this] {
      if (auto* nav = navigationController()) nav->pushViewController(shareGroups_(), true);
    });
  }
  // The stretch takes the spare height, which keeps the rows at the top and logout at the bottom.
  layout->addStretch();
  layout->addWidget(logoutButton_);
  connect(friendsButton_, &ui::Button::clicked, this,
          [this] { goToFriendManagerViewController(); });
  connect(logoutButton_, &ui::Button::clicked, this, [this] { logout(); });
}

void MeTabStandIn::goToFriendManagerViewController() {
  if (auto* nav = navigationController()) nav->pushViewController(friendList_(), true);
}

void MeTabStandIn::logout() {
  auto& http = account::MyHttpManneger::shareManneger();
  // Read before the delegate hears of the logout, since both requests need the token of the user
  // who is leaving.
  const QString token = account::UserLoginModel::shareManager().token();
  for (const char* path : {"/user/message/token", "/user/token"}) {
    // The callback captures only the path, a string literal, so it does not need this screen to be
    // alive when the answer comes. A failure is logged and does not hold up the logout.
    http.deleteHttpsRequestWithUrl(account::CloudAPIBaseURL() + path, token,
                                   [path](const auto&, const auto&, const auto& error) {
                                     DLOG("push token withdrawn %s: %s", path,
                                          error ? qPrintable(error->text) : "done");
                                   });
  }
  if (auto delegate = delegate_.lock()) delegate->userLogout();
}

TabScreens withStandIns(TabScreens screens) {
  TabScreens out = std::move(screens);
  if (!out.deviceList) out.deviceList = [] { return std::make_shared<devices::ViewController>(); };
  if (!out.messagesRoot) out.messagesRoot = [] { return std::make_shared<SquareViewController>(); };
  if (!out.friendList)
    out.friendList = [] { return std::make_shared<friends::FriendManagerViewController>(); };
  if (!out.friendAdd)
    out.friendAdd = [] { return std::make_shared<friends::FriendAddViewController>(); };
  if (!out.shareGroups)
    out.shareGroups = [] { return std::make_shared<sharing::ShareGroupManagerViewController>(); };
  // Must come after friendList and shareGroups are filled, because the lambda copies them here.
  // Copied earlier, an empty shareGroups would cost the Me tab its row, and an empty friendList
  // would fail when pressed.
  if (!out.meRoot)
    out.meRoot = [friendList = out.friendList, shareGroups = out.shareGroups] {
      return std::make_shared<MeTabStandIn>(friendList, shareGroups);
    };
  return out;
}

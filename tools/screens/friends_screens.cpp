// The friend screens against a simulated cloud started in process: the list with its three
// kinds of rows, in edit mode, with the accept question and empty; the add-friend screen with
// results and with its tip; the folding list and the add form; the user's QR code card.
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "friends/add_friend_view_controller.h"
#include "friends/friend_add_view_controller.h"
#include "friends/friend_manager_view_controller.h"
#include "friends/friend_view_controller.h"
#include "friends/my_qr_code_view_controller.h"
#include "local_world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/text_field.h"
#include "screen_registry.h"

namespace friends_screens {

// One world for every picture, alive until the program ends.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

void signInAs(const std::string& user) {
  // Other areas' pictures may have pointed the app at their own world meanwhile.
  world().applyToConfig();
  // Unknown names are added with only a username, which is how "loner" comes to exist if the world
  // lacks it. The account is then read back from the world, so the session gets the token and id
  // held there.
  if (!world().accounts().userNamed(user)) {
    devsim::CloudAccount account;
    account.username = user;
    world().accounts().add(account);
  }
  const auto account = *world().accounts().userNamed(user);
  auto& session = account::UserLoginModel::shareManager();
  session.setUsername(QString::fromStdString(account.username));
  session.setToken(QString::fromStdString(account.token));
  session.setUser_id(account.id);
}

// Hands back the screen with its own type, so callers can go on pressing its buttons after it has
// been wrapped in a navigation controller. The stack and the caller share ownership.
template <class Screen>
std::shared_ptr<Screen> showOnStack(screens::Stage& stage, std::shared_ptr<Screen> screen) {
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  return screen;
}

std::shared_ptr<friends::FriendManagerViewController> showList(screens::Stage& stage,
                                                               const std::string& user) {
  signInAs(user);
  auto list = showOnStack(stage, std::make_shared<friends::FriendManagerViewController>());
  // Both conditions are needed: before its view is loaded the list may not be refreshing yet, and
  // the loop would end before the load had begun. After 200 x 50 ms, 10 s, it goes on regardless.
  for (int i = 0; i < 200 && (!list->isViewLoaded() || list->isRefreshing()); ++i)
    screens::spin(50);
  stage.settle();
  return list;
}

screens::Registrar list("friends_list", [](screens::Stage& stage) {
  showList(stage, devsim::CloudAccounts::kDemoUser);
});

screens::Registrar editMode("friends_list_edit_mode", [](screens::Stage& stage) {
  auto list = showList(stage, devsim::CloudAccounts::kDemoUser);
  list->clickEidtButton();
  stage.settle();
});

screens::Registrar acceptAlert("friends_list_accept_alert", [](screens::Stage& stage) {
  auto list = showList(stage, devsim::CloudAccounts::kDemoUser);
  // Needs the loaded list, since index 0 refers to its first row; the question is then left open
  // for the picture.
  list->didClickAddButtonWithIndex(0);
  stage.settle();
});

screens::Registrar emptyList("friends_list_empty",
                             [](screens::Stage& stage) { showList(stage, "loner"); });

// Runs a search as a user would: waits up to 100 x 20 ms, 2 s, for the view, types the name,
// presses the button, then follows the header's refreshing state for up to 10 s. The text must be
// set before the press, which starts the search.
std::shared_ptr<friends::FriendAddViewController> search(screens::Stage& stage,
                                                         const QString& name) {
  signInAs(devsim::CloudAccounts::kDemoUser);
  auto add = showOnStack(stage, std::make_shared<friends::FriendAddViewController>());
  for (int i = 0; i < 100 && !add->isViewLoaded(); ++i) screens::spin(20);
  add->searchTF()->setText(name);
  add->clickSearchButton();
  for (int i = 0; i < 200 && add->header()->isRefreshing(); ++i) screens::spin(50);
  stage.settle();
  return add;
}

screens::Registrar addResults("friends_add_results",
                              [](screens::Stage& stage) { search(stage, "o"); });

screens::Registrar addNobody("friends_add_nobody",
                             [](screens::Stage& stage) { search(stage, "nobody by this name"); });

// Signs nobody in and never touches the world. The first settling gives the screen time to load
// before its titles are clicked; 1 and 3 are clicked once each, while the other titles stay as
// they started.
screens::Registrar folding("friends_folding_list", [](screens::Stage& stage) {
  auto screen = std::make_shared<friends::FriendViewController>();
  screen->setTitleName("Friends");
  showOnStack(stage, screen);
  stage.settle();
  screen->clickTitileButton(1);
  screen->clickTitileButton(3);
  stage.settle();
});

screens::Registrar addForm("friends_add_form", [](screens::Stage& stage) {
  // This form is the window's root itself, without a navigation controller around it.
  stage.window().setRootViewController(std::make_shared<friends::AddFriendViewController>());
  stage.settle();
});

// The card is filled from a record made here, so neither a session nor the cloud is needed. The
// record is set before the screen is shown.
void showCode(screens::Stage& stage, const QString& name, int64_t id) {
  auto screen = std::make_shared<friends::MyQRCodeViewController>();
  auto record = std::make_shared<account::UserInfoModel>();
  record->username = name;
  record->user_id = id;
  screen->setInfoModel(record);
  screen->setTitle("My QR code");
  showOnStack(stage, screen);
  stage.settle();
}

screens::Registrar codeShort("friends_qr_code",
                             [](screens::Stage& stage) { showCode(stage, "demo", 1001); });

screens::Registrar codeLong("friends_qr_code_long_name", [](screens::Stage& stage) {
  // The extremes of both fields: 64 wide letters for the name and the largest value an int64_t
  // holds, 19 digits long.
  showCode(stage, QString(64, QChar('w')), 9223372036854775807);
});

// A null name with an ordinary id: the card has to do without the username.
screens::Registrar codeNoName("friends_qr_code_no_name",
                              [](screens::Stage& stage) { showCode(stage, QString(), 1001); });

}  // namespace friends_screens

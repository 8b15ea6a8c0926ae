/*
 * Shows the friends a device is shared with, lets the user choose one and asks the cloud to hand
 * the live view over to that friend. Row taps and button clicks both end in choose, which keeps at
 * most one friend ticked and remembers the path. clickTransferButton checks that choice, covers
 * the screen with a touch shield and sends the request. The reply comes back through replied,
 * which lifts the shield and shows the outcome; dismissing that alert runs the finish block.
 */
#include "sharing/transfer_view_controller.h"

#include <QRegularExpression>
#include <QResizeEvent>

#include "account/user_login_model.h"
#include "devices/view_controller.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/touch_stop_view.h"
#include "platform/ui/view.h"
#include "sharing/screen_reply.h"
#include "sharing/share_requests.h"
#include "sharing/share_screen_parts.h"
#include "ui_foundation/my_alert_view.h"
#include "ui_foundation/my_image.h"
#include "ui_foundation/tips_alert_view.h"

namespace sharing {
namespace {

constexpr int kButtonHeight = 60;

// A user id the cloud can take: whole, positive and decimal, nothing around it.
std::optional<int64_t> userId(const QString& text) {
  // Eighteen digits at most keep the value below the int64_t limit of 9223372036854775807, which
  // has nineteen, so the conversion can't overflow.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
  if (!digits.match(text).hasMatch()) return {};
  const int64_t id = text.toLongLong();
  // Zero gets through the pattern, as "0" or "000", and is turned away here.
  if (id <= 0) return {};
  return id;
}

}  // namespace

TransferViewController::TransferViewController() = default;

TransferViewController::~TransferViewController() {
  DLOG("TransferViewController销毁了");
  // The alert may still be on screen, as when the reply came after the user had left, so it is
  // deleted when it hides and not along with the screen.
  if (myAlertView_) myAlertView_->deleteOnceHidden();
}

// Works before the view has loaded too: there is no table yet, and viewDidLoad loads it from this
// list. The chosen path is not touched, so its users check it against the list's size.
void TransferViewController::setDataSource(std::vector<devices::FriInfoModel> friends) {
  dataSource_ = std::move(friends);
  if (friTableView_) friTableView_->reloadData();
}

TipsAlertView* TransferViewController::noticeView() {
  if (!noticeView_) {
    noticeView_ = std::make_unique<TipsAlertView>();
    // A reminder, not a question: the click that follows it is the user's next step.
    noticeView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return noticeView_.get();
}

// Made on first use and without a parent, so that it isn't destroyed with this widget; the
// destructor arranges its deletion.
MyAlertView* TransferViewController::myAlertView() {
  if (!myAlertView_) {
    myAlertView_ = new MyAlertView;
    myAlertView_->setContentAlignment(1);
  }
  return myAlertView_;
}

void TransferViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("TransferViewLanguage1"));
  ShareScreenParts::paintWhite(this);

  transferButton_ = new ui::Button(this);
  transferButton_->setBackgroundColor(Qt::transparent);
  transferButton_->setTitle(platform::Strings::get("TransferViewLanguage2"));
  transferButton_->setTitleColor(Qt::white);
  QFont font = transferButton_->font();
  font.setPixelSize(25);
  transferButton_->setTitleFont(font);
  connect(transferButton_, &QAbstractButton::clicked, this, [this] { clickTransferButton(); });

  friTableView_ = ShareScreenParts::plainTable<ShareSFriendTableViewCell>(this, this);

  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge);
  // The spinner is a child of the shield, so hiding or showing the shield does the same to the
  // spinner. It stays hidden until setBusy(true).
  touchShield_ = new ui::TouchStopView(this);
  touchShield_->hide();
  indicatorView_->setParent(touchShield_);
  indicatorView_->setColor(Qt::gray);
  indicatorView_->setHidesWhenStopped(true);
  // Comes after all the views are made, because layoutViews uses each of them without a null
  // check.
  layoutViews();
  friTableView_->reloadData();
}

void TransferViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad has made the views.
  if (isViewLoaded()) layoutViews();
}

// The button takes a strip along the bottom and the table all the space above it. In a 400 by 700
// view the button starts at y = 640 and the table is 640 high.
void TransferViewController::layoutViews() {
  const QRect button(0, height() - kButtonHeight, width(), kButtonHeight);
  transferButton_->setGeometry(button);
  // The background images are drawn to the button's size, so they are made anew on each layout.
  transferButton_->setBackgroundImage(ui::Image(MyImage::createImageWithColor(
                                          QColor(18, 150, 219), QRectF(QPointF(), button.size()))),
                                      ui::Button::Normal);
  transferButton_->setBackgroundImage(
      ui::Image(MyImage::createImageWithColor(Qt::gray, QRectF(QPointF(), button.size()))),
      ui::Button::Highlighted);
  friTableView_->setGeometry(0, 0, width(), button.top());
  touchShield_->setGeometry(rect());
  // The shield must lie above both the table and the button, or touches would get through while a
  // request is running.
  touchShield_->raise();
  indicatorView_->setGeometry(touchShield_->rect());
}

ui::TableViewCell* TransferViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<ShareSFriendTableViewCell*>(
      table->dequeueReusableCell(ShareSFriendTableViewCell::getString()));
  // A reused cell still carries another row's friend and path, so its content, path and delegate
  // are all set again.
  cell->refreshUIWithModel(dataSource_[size_t(path.row)]);
  cell->setIndexPath(path);
  // shared_from_this needs the screen to be owned by a shared_ptr, as it is when
  // TransferScreenEntry makes it.
  cell->setDelegate(std::static_pointer_cast<TransferViewController>(shared_from_this()));
  return cell;
}

QWidget* TransferViewController::viewForHeader(ui::TableView*, int) {
  auto* header = new ui::View;
  header->setBackgroundColor(Qt::white);
  return header;
}

void TransferViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  // Drops the table's own highlight; the tick that shows the choice comes from isSelected in the
  // list.
  table->deselectRow(path);
  choose(path);
  DLOG("indexPath.row %d, _selectedIndexPath.row %d", path.row,
       selectedIndexPath_ ? selectedIndexPath_->row : -1);
}

// The state is only logged. Clicking the button of the chosen friend therefore keeps that friend
// chosen and doesn't toggle the tick off.
void TransferViewController::didClickSelectButtonWithIndex(ui::IndexPath indexPath, bool state) {
  DLOG("indexPath.row = %d, state = %d", indexPath.row, int(state));
  choose(indexPath);
}

// Moves the tick to one row. With row 0 chosen, choose(2) clears row 0 and redraws it, then ticks
// row 2, redraws it and stores its path. Choosing row 2 again skips the clearing and leaves it
// ticked. A path outside the list changes nothing.
void TransferViewController::choose(ui::IndexPath path) {
  if (path.row < 0 || size_t(path.row) >= dataSource_.size()) return;
  auto redraw = [this](ui::IndexPath p) {
    // A row with no cell at the moment needs no redraw: cellForRow reads the flag from the list
    // when it fills one.
    if (auto* cell = static_cast<ShareSFriendTableViewCell*>(friTableView_->cellForRow(p)))
      cell->refreshUIWithModel(dataSource_[size_t(p.row)]);
  };
  // The old path is checked too, since a shorter list may have been set after the choice was made.
  if (selectedIndexPath_ && size_t(selectedIndexPath_->row) < dataSource_.size() &&
      *selectedIndexPath_ != path) {
    dataSource_[size_t(selectedIndexPath_->row)].isSelected = false;
    redraw(*selectedIndexPath_);
  }
  dataSource_[size_t(path.row)].isSelected = true;
  redraw(path);
  selectedIndexPath_ = path;
}

// Every early return comes before setBusy(true), because only a reply lifts the shield again.
void TransferViewController::clickTransferButton() {
  DLOG("clickTransferButton, _selectedIndexPath %d",
       selectedIndexPath_ ? selectedIndexPath_->row : -1);
  if (!selectedIndexPath_) {
    shownTips_ = platform::Strings::get("TransferViewLanguage3");
    noticeView()->showTipsWithContent(shownTips_, [] { DLOG("completion"); });
    return;
  }
  if (size_t(selectedIndexPath_->row) >= dataSource_.size()) return;
  if (account::UserLoginModel::shareManager().token().isNull()) return;
  const devices::FriInfoModel& chosen = dataSource_[size_t(selectedIndexPath_->row)];
  DLOG("selectedModel.friUserName = %s, selectedModel.isSelected = %d, friUID = %s",
       qUtf8Printable(chosen.friUserName), int(chosen.isSelected), qUtf8Printable(chosen.friUID));
  // A user id that does not read whole would name another user.
  const auto id = userId(chosen.friUID);
  if (!id) {
    QString unreadable = platform::Strings::get("TransferViewLanguage8");
    unreadable.replace(QStringLiteral("%@"), chosen.friUserName);
    shownTips_ = transferFailure(unreadable);
    // The completion is empty: nothing was sent, so the live screen is told nothing and the user
    // can choose again.
    myAlertView()->showWithTips(shownTips_, true, {});
    return;
  }
  // The shield goes up before the request leaves, so a second press can't send another.
  setBusy(true);
  transferDeviceToFriendWithDeviceUuid(devModel_ ? devModel_->uuid : QString(), *id);
}

void TransferViewController::transferDeviceToFriendWithDeviceUuid(const QString& duid,
                                                                  int64_t friUid) {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull()) return;
  // The reply's reason names the friend it was for.
  QString friendName;
  // Compares ids as numbers, so "007" matches 7. If several friends match, the last one gives the
  // name; if none does, the name stays empty.
  for (const devices::FriInfoModel& f : dataSource_)
    if (userId(f.friUID) == friUid) friendName = f.friUserName;
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      ShareRequests::transferUrl(), token, ShareRequests::transferBody(duid, friUid),
      replyHoldingScreen<TransferViewController>(
          std::static_pointer_cast<TransferViewController>(shared_from_this()),
          [friendName](TransferViewController& s, const account::CloudReply& reply) {
            s.replied(reply, friendName);
          }));
}

void TransferViewController::replied(const account::CloudReply& reply, const QString& friendName) {
  // Done before anything else, so that a reply with nothing to show also gives the screen back to
  // the user.
  if (indicatorView_->isAnimating()) setBusy(false);
  if (reply.error) DLOG("error %s", qUtf8Printable(reply.error->text));
  DLOG("response.MIMEType %s", reply.response ? qUtf8Printable(reply.response->mimeType) : "");
  const TransferOutcome outcome = transferOutcome(reply, friendName);
  // An outcome with nothing to show raises no alert, so the finish block isn't called either.
  if (!outcome.shown) return;
  shownTips_ = outcome.text;
  auto weak = std::weak_ptr<TransferViewController>(
      std::static_pointer_cast<TransferViewController>(shared_from_this()));
  // The alert can outlive the screen, so its completion holds a weak pointer and does nothing once
  // the screen is gone. Otherwise the finish block gets true or false as the outcome said, after
  // the alert is dismissed.
  myAlertView()->showWithTips(shownTips_, true, [weak, success = outcome.success] {
    auto s = weak.lock();
    if (s && s->transferFinishBlock_) s->transferFinishBlock_(success);
  });
}

// Shield and spinner change together. The shield is raised each time, in case another view has
// come to lie above it since the last layout.
void TransferViewController::setBusy(bool busy) {
  touchShield_->setVisible(busy);
  if (busy) {
    touchShield_->raise();
    indicatorView_->startAnimating();
  } else {
    indicatorView_->stopAnimating();
  }
}

// Goes back to the first device list screen found in the stack, and does nothing without a
// navigation controller or such a screen.
void TransferViewController::backToDeviceListViewController() {
  auto* nav = navigationController();
  if (!nav) return;
  for (const auto& screen : nav->viewControllers()) {
    if (dynamic_cast<devices::ViewController*>(screen.get())) {
      nav->popToViewController(screen.get(), true);
      // Leaves the loop at once, since the pop changes the stack being walked.
      return;
    }
  }
}

}  // namespace sharing

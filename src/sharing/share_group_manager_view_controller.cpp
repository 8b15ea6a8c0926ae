/*
 * Lists the share groups and lets the user open, rename or delete them. Appearing starts a fetch
 * whose reply goes to listArrived, which replaces dataSource_ and reloads the table. Row actions
 * capture the shared row object rather than its index, and a confirmed rename or delete then
 * changes that object or removes it from dataSource_. Requests and alert actions hold the screen
 * weakly, so one that finishes after the screen is gone does nothing.
 */
#include "sharing/share_group_manager_view_controller.h"

#include <QResizeEvent>
#include <algorithm>

#include "account/cloud_reply.h"
#include "account/user_login_model.h"
#include "platform/dlog.h"
#include "platform/loggable.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "sharing/screen_reply.h"
#include "sharing/share_manager_table_view_cell.h"
#include "sharing/share_manager_view_controller.h"
#include "sharing/share_requests.h"
#include "sharing/share_rows.h"
#include "sharing/share_screen_parts.h"
#include "sharing/share_setting_view_controller.h"

namespace sharing {

// Needs the controller to be owned by a shared_ptr already, so it must not be called from a
// constructor.
std::weak_ptr<ShareGroupManagerViewController> ShareGroupManagerViewController::weakSelf() {
  return std::static_pointer_cast<ShareGroupManagerViewController>(shared_from_this());
}

void ShareGroupManagerViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
  setTitle(platform::Strings::get("ShareManagerLanguage6"));
  ShareScreenParts::paintWhite(this);

  shareButton_ = ShareScreenParts::rightBarButton(
      this, QStringLiteral("+ ") + platform::Strings::get("ShareManagerLanguage4"),
      [this] { clickShareButton(); });

  // The table has to exist before viewWillAppear, which attaches the refresh control to it.
  groupTabelView_ = ShareScreenParts::plainTable<ShareManagerTableViewCell>(this, this);
  groupTabelView_->setGeometry(rect());
}

void ShareGroupManagerViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // Guards against a resize that arrives before viewDidLoad has created the table.
  if (groupTabelView_) groupTabelView_->setGeometry(rect());
}

void ShareGroupManagerViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Appearing again without a disappearance in between would otherwise leave two controls on the
  // table; the first time the pointer is null and delete does nothing.
  delete header_;
  header_ = new ui::RefreshControl(groupTabelView_);
  connect(header_, &ui::RefreshControl::valueChanged, this, [this] { getAllShareGroup(); });
  header_->show();
  // Starting it in code sends no valueChanged: the fetch starts with it.
  header_->beginRefreshing();
  getAllShareGroup();
}

void ShareGroupManagerViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  delete header_;
  // Cleared because a reply may still arrive while the screen is hidden, and endRefreshing tests
  // this pointer.
  header_ = nullptr;
}

// Can be called at any time: it does nothing when the control has been removed or is not spinning.
void ShareGroupManagerViewController::endRefreshing() {
  if (header_ && header_->isRefreshing()) header_->endRefreshing();
}

void ShareGroupManagerViewController::getAllShareGroup() {
  const QString token = account::UserLoginModel::shareManager().token();
  // Without a token no request is sent and no reply will come, so the spinner is stopped here; the
  // rows on screen stay.
  if (token.isNull()) return endRefreshing();
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      ShareRequests::groupListUrl(), token,
      account::replyOnMain<ShareGroupManagerViewController>(
          weakSelf(), [](ShareGroupManagerViewController& s, const account::CloudReply& reply) {
            s.listArrived(reply);
          }));
}

// Handles the three outcomes of a fetch: a transport error, a parsed list and a body that is no
// list. Only the parsed list touches dataSource_, and an empty one clears the screen.
void ShareGroupManagerViewController::listArrived(const account::CloudReply& reply) {
  endRefreshing();
  if (reply.error) {
    DLOG("share groups: %s", qUtf8Printable(reply.error->text));
  } else if (const auto rows = shareRows(reply)) {
    // Cleared only after parsing has succeeded. Row objects from the previous list live on while
    // an open alert or a pending request still holds them.
    dataSource_.clear();
    for (const ShareDeviceInfoModel& row : *rows)
      dataSource_.push_back(std::make_shared<ShareDeviceInfoModel>(row));
    DLOG("share groups: %zu listed", dataSource_.size());
  } else {
    // An error object, or a list that does not parse: the groups on screen stay.
    DLOG("share groups: %s", platform::loggableBody(reply.data.value_or(QByteArray())).constData());
  }
  groupTabelView_->reloadData();
}

void ShareGroupManagerViewController::clickShareButton() {
  if (auto* nav = navigationController())
    nav->pushViewController(std::make_shared<ShareManagerViewController>(), true);
}

void ShareGroupManagerViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  auto settings = std::make_shared<ShareSettingViewController>();
  settings->setIsModify(true);
  // The section number is the index into dataSource_, as each group is a section with a single
  // row.
  if (path.section >= 0 && size_t(path.section) < dataSource_.size()) {
    const ShareDeviceInfoModel& group = *dataSource_[size_t(path.section)];
    settings->setShareGroupModel(group);
    settings->setTitleName(group.group_name);
  }
  if (auto* nav = navigationController()) nav->pushViewController(settings, true);
}

// Asks the cloud to delete the group and drops the row only once the reply reports success, so a
// failed delete leaves it listed. With no token or no row it returns without a request.
void ShareGroupManagerViewController::deleteShareGroupWithModel(const Row& model) {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull() || !model) return;
  // Empty when the group's name cannot be made into a request path; the user is then told, and
  // nothing is sent.
  const auto url = ShareRequests::deleteUrl(model->group_name);
  if (!url) {
    DLOG("delete group: the group's name names no request path");
    showTipsWithString(platform::Strings::get("ShareSettingViewLanguage10"));
    return;
  }
  account::MyHttpManneger::shareManneger().deleteHttpsRequestWithUrl(
      *url, token,
      account::replyOnMain<ShareGroupManagerViewController>(
          weakSelf(),
          [model](ShareGroupManagerViewController& s, const account::CloudReply& reply) {
            if (reply.error) DLOG("delete group: %s", qUtf8Printable(reply.error->text));
            if (!ShareRequests::isSuccess(reply)) return;
            // Compares pointers, not names, so another row with the same group name stays. If the
            // list was fetched anew in the meantime, the old object is no longer in it and nothing
            // is removed.
            std::erase(s.dataSource_, model);
            s.groupTabelView_->reloadData();
          }));
}

// Nothing changes until the user picks an action: Cancel only closes the row's actions, while OK
// passes the text to modifyShareGroupNameWithModel, which does the checking.
void ShareGroupManagerViewController::showRenameAlert(const Row& model) {
  auto alert = ui::AlertController::alertControllerWithTitle(
      platform::Strings::get("ShareManagerLanguage8"), QString());
  ui::TextField* field = alert->addTextField();
  alert->addAction({platform::Strings::get("ConfigViewLanguage12"), ui::AlertAction::Style::Cancel,
                    [weak = weakSelf()] {
                      if (auto s = weak.lock()) s->endEditing();
                    }});
  // The name is read from the field at OK, not from an earlier end of editing.
  alert->addAction({platform::Strings::get("ConfigViewLanguage1"), ui::AlertAction::Style::Default,
                    [weak = weakSelf(), model, name = QPointer<ui::TextField>(field)] {
                      // The QPointer turns null if the field is destroyed first; the name is then
                      // empty, which modifyShareGroupNameWithModel refuses with its failure tip.
                      if (auto s = weak.lock())
                        s->modifyShareGroupNameWithModel(model, name ? name->text() : QString());
                    }});
  presentViewController(alert, true);
}

// Sends the new name in the body to a path built from the current one, so the row must keep its
// old name until the cloud has answered.
void ShareGroupManagerViewController::modifyShareGroupNameWithModel(const Row& model,
                                                                    const QString& newGroupName) {
  // Checked before the token and the path, so an empty name gets its tip without any request.
  if (newGroupName.isEmpty() || !model) {
    showTipsWithString(platform::Strings::get("ShareManagerLanguage9"));
    return endEditing();
  }
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull()) return;
  const auto url = ShareRequests::renameUrl(model->group_name);
  if (!url) {
    showTipsWithString(platform::Strings::get("ShareManagerLanguage9"));
    return endEditing();
  }
  account::MyHttpManneger::shareManneger().putHttpsRequestWithUrl(
      *url, token, ShareRequests::renameBody(newGroupName),
      account::replyOnMain<ShareGroupManagerViewController>(
          weakSelf(), [model, newGroupName](ShareGroupManagerViewController& s,
                                            const account::CloudReply& reply) {
            s.endEditing();
            // A transport error or a JSON reply without success shows the failure tip, and a
            // successful JSON reply renames the row. A reply that has no error but is not JSON
            // changes nothing and shows no tip.
            if (reply.error || (reply.isJson() && !ShareRequests::isSuccess(reply))) {
              s.showTipsWithString(platform::Strings::get("ShareManagerLanguage9"));
            } else if (reply.isJson()) {
              s.showTipsWithString(platform::Strings::get("ShareManagerLanguage10"));
              // The row object is shared with dataSource_, so changing it in place and reloading
              // shows the new name without another fetch.
              model->group_name = newGroupName;
              s.groupTabelView_->reloadData();
            }
          }));
}

void ShareGroupManagerViewController::showTipsWithString(const QString& tips) {
  auto alert = ui::AlertController::alertControllerWithTitle(QString(), tips);
  alert->addAction(
      {platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default, nullptr});
  // The root controller of the key window presents the tip; this screen does so itself when there
  // is no key window or it has no root.
  ui::Window* window = ui::Window::keyWindow();
  ui::ViewController* root = window ? window->rootViewController() : nullptr;
  (root ? root : this)->presentViewController(alert, true);
}

// Closes the row actions left open on the table. It is called on cancel, before a delete request
// and when a rename ends.
void ShareGroupManagerViewController::endEditing() {
  if (groupTabelView_) groupTabelView_->closeRowActions();
}

QList<ui::RowAction> ShareGroupManagerViewController::trailingActionsForRow(ui::TableView*,
                                                                            ui::IndexPath path) {
  // An index outside the list gets no actions, and the check must come before the element is read.
  if (path.section < 0 || size_t(path.section) >= dataSource_.size()) return {};
  // Copying the shared pointer ties both actions to this group even if the list changes before one
  // is tapped; the index path they receive is ignored.
  const Row model = dataSource_[size_t(path.section)];
  ui::RowAction remove{platform::Strings::get("ShareManagerLanguage2"),
                       ui::RowAction::Style::Default,
                       [weak = weakSelf(), model](ui::IndexPath) {
                         if (auto s = weak.lock()) {
                           s->endEditing();
                           s->deleteShareGroupWithModel(model);
                         }
                       },
                       Qt::red};
  ui::RowAction rename{platform::Strings::get("ShareManagerLanguage5"),
                       ui::RowAction::Style::Default, [weak = weakSelf(), model](ui::IndexPath) {
                         // The row's actions stay open under the alert; Cancel or the end of the
                         // rename closes them.
                         if (auto s = weak.lock()) s->showRenameAlert(model);
                       }};
  return {remove, rename};
}

ui::TableViewCell* ShareGroupManagerViewController::cellForRow(ui::TableView* table,
                                                               ui::IndexPath path) {
  // The cast holds because viewDidLoad built the table for this cell type.
  auto* cell = static_cast<ShareManagerTableViewCell*>(
      table->dequeueReusableCell(ShareManagerTableViewCell::getString()));
  cell->setHeadImage(ui::Image::named("群组"));
  // Indexed without a check, relying on the table to ask only for sections that numberOfSections
  // counted. Whoever changes dataSource_ must therefore reload the table right after, as
  // listArrived and the delete reply do.
  cell->setTitleName(dataSource_[size_t(path.section)]->group_name);
  return cell;
}

int ShareGroupManagerViewController::heightForFooter(ui::TableView*, int) {
  return ShareScreenParts::kFooterHeight;
}

QWidget* ShareGroupManagerViewController::viewForFooter(ui::TableView*, int) {
  return ShareScreenParts::footerLine(20, Qt::white, 0);
}

}  // namespace sharing

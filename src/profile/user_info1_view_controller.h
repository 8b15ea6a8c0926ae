#pragma once

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "account/user_info_fetch.h"
#include "platform/ui/table_view.h"
#include "profile/user_info_tf_table_view_cell.h"
#include "ui_foundation/base_view_controller.h"
#include "ui_foundation/tips_alert_view.h"

namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
}  // namespace ui

namespace account {
struct CloudReply;
}

namespace profile {

// The user's name, e-mail and phone, with the password change and the user's QR code one tap
// away. The record comes from the Me tab and is fetched again when the view loads. The screen
// also carries the e-mail change, which runs once value rows are editable and the save button
// shows; as shipped, neither is turned on and the screen is read-only.
class UserInfo1ViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public UserInfoTFTableViewCellDelegate {
  Q_OBJECT

 public:
  UserInfo1ViewController();
  ~UserInfo1ViewController() override;

  const std::shared_ptr<account::UserInfoModel>& userInfoModel() const {
    return fetch_->userInfoModel();
  }
  void setUserInfoModel(std::shared_ptr<account::UserInfoModel> record) {
    fetch_->setUserInfoModel(std::move(record));
  }
  void getUserInfo();

  // Makes the value rows editable and shows the save button (the e-mail change road).
  void setEmailEditingEnabled(bool enabled);

  void clickSavaButton();
  void modifyEmailWithUsername(const QString& username, const QString& newEmail);
  static bool isAvailableEmail(const QString& text);
  void showTipsWithTips(const QString& text, std::function<void()> followUp = {});
  // The keyboard is about to cover `endFrame` (window coordinates), or to go.
  void keyBoardWillShow(int durationMs, const QRect& endFrame);
  void keyBoardWillHide(int durationMs);

  ui::TableView* tableView() const { return tableView_; }
  const QStringList& dataSource() const { return dataSource_; }
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  ui::Button* saveButton() const { return saveButton_; }
  TipsAlertView* tipsAlertView();
  const std::optional<QString>& newEmail() const { return newEmail_; }
  QRect tmpRect() const { return tmpRect_; }

  // TableViewDataSource, TableViewDelegate
  int numberOfSections(ui::TableView* table) override;
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForHeader(ui::TableView* table, int section) override;
  int heightForFooter(ui::TableView* table, int section) override;
  QWidget* viewForHeader(ui::TableView* table, int section) override;
  QWidget* viewForFooter(ui::TableView* table, int section) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

  // UserInfoTFTableViewCellDelegate
  void didBeginEditingTextField(ui::TextField* field, int64_t index) override;
  void didEndEditingTextField(ui::TextField* field, int64_t index) override;
  bool replaceTextField(ui::TextField* field, int location, int length, const QString& replacement,
                        int64_t index) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  static constexpr int kHeaderHeight = 88;

  enum class RowKind { Username, Email, Phone, Password, QRCode, None };
  RowKind kindOf(const QString& title) const;
  void emailReplied(const account::CloudReply& reply);
  void stopIndicator();

  std::shared_ptr<account::UserInfoFetch> fetch_;
  QStringList dataSource_;
  ui::TableView* tableView_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  ui::Button* saveButton_ = nullptr;
  ui::ImageView* userIconView_ = nullptr;
  std::unique_ptr<TipsAlertView> tipsAlertView_;
  QPointer<ui::TextField> tmpTextField_;
  std::optional<QString> newEmail_;
  QRect tmpRect_;
  QRect tmpViewFrame_;
  bool editingEnabled_ = false;
  QMetaObject::Connection keyboardConnection_;
};

}  // namespace profile

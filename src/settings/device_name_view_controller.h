#pragma once

#include <QPointer>
#include <QString>

#include "account/cloud_reply.h"
#include "devices/device_model.h"
#include "platform/ui/text_field.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class ActivityIndicatorView;
class Button;
}  // namespace ui

namespace settings {

// Renames a device: an own device's name in its cloud record, a shared device's remark name
// for this user. The record changes only once the cloud said "success".
class DeviceNameViewController : public BaseViewController, public ui::TextFieldDelegate {
  Q_OBJECT

 public:
  static constexpr int kMaxNameLength = 32;  // UTF-16 units

  void setDevModel(const devices::DeviceModelPtr& model) { devModel_ = model; }
  const devices::DeviceModelPtr& devModel() const { return devModel_; }

  void clickSaveButton();
  void modifyDeviceNameWithName(const QString& name);
  void modifyShareDeviceNameWithName(const QString& name);
  static void showTipsWithContent(const QString& text);

  ui::TextField* nameTF() const { return nameTF_; }
  ui::TextField* idTF() const { return idTF_; }
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  ui::Button* saveButton() const { return saveButton_; }

  // The bodies as they go to the cloud.
  static QByteArray deviceRecordBody(const QString& name, bool push, bool offlinePush);
  static QByteArray remarkNameBody(const QString& name);

  // ui::TextFieldDelegate
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;
  bool textFieldShouldReturn(ui::TextField* field) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void send(const QString& url, const QByteArray& body, const QString& name);
  void replied(const account::CloudReply& reply, const QString& name);
  void layout();

  devices::DeviceModelPtr devModel_;
  ui::TextField* nameTF_ = nullptr;
  ui::TextField* idTF_ = nullptr;
  QWidget* line1_ = nullptr;
  QWidget* line2_ = nullptr;
  QWidget* hint_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  ui::Button* saveButton_ = nullptr;
};

}  // namespace settings

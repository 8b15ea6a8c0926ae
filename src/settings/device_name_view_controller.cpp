/*
 * Edits a device's name and sends it to the cloud by one of two requests, chosen by whether the
 * device is shared. Typing is filtered as it happens, while length and emptiness are checked when
 * Save is clicked. Both requests go through send, whose reply comes back to replied; there the
 * local record is changed and the screen left on success, or a tip shown on an error. The device
 * model must be set before the view loads, because viewDidLoad reads its name and uid.
 */
#include "settings/device_name_view_controller.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/my_http_manneger.h"
#include "account/path_segment.h"
#include "account/text_verification.h"
#include "devices/device_list_view_model.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "settings/settings_screen_support.h"

namespace settings {

namespace {

using platform::Strings;

QWidget* greenLine(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(17, 131, 48));
  line->setPalette(p);
  return line;
}

// The name and the uid fields share this frameless look; the green lines placed under them stand
// in for a border.
ui::TextField* field(QWidget* parent, const QColor& color) {
  auto* tf = new ui::TextField(parent);
  tf->setTextColor(color);
  tf->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tf->setFrame(false);
  tf->setStyleSheet("background: transparent;");
  return tf;
}

}  // namespace

void DeviceNameViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setAutoFillBackground(true);
  QPalette p = view()->palette();
  p.setColor(QPalette::Window, Qt::white);
  view()->setPalette(p);
  setTitle(Strings::get("ModifyDevNameLanguage3"));

  saveButton_ = new ui::Button;
  saveButton_->setTitle(Strings::get("ModifyDevNameLanguage5"));
  saveButton_->setTitleColor(Qt::white);
  saveButton_->setFixedSize(60, 44);
  connect(saveButton_, &ui::Button::clicked, this, [this] { clickSaveButton(); });
  // Enter in the name presses Save, as in every form.
  ui::KeyboardNavigation::setKeyRole(*saveButton_, ui::KeyboardNavigation::KeyRole::Default);
  navigationItem()->setRightBarButtonItem(saveButton_);

  nameTF_ = field(view(), Qt::black);
  nameTF_->setPlaceholderText(Strings::get("ModifyDevNameLanguage1"));
  // Makes shouldChangeCharactersInRange below the filter for edits in this field.
  nameTF_->setDelegate(this);
  idTF_ = field(view(), Qt::gray);
  // The uid is shown for reference only and cannot be edited.
  idTF_->setEnabled(false);
  line1_ = greenLine(view());
  line2_ = greenLine(view());
  auto* hint = new ui::Label(Strings::get("ModifyDevNameLanguage4"), view());
  hint->setTextColor(Qt::gray);
  hint->setAlignment(Qt::AlignCenter);
  hint_ = hint;
  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::Gray, view());
  // The indicator covers the whole view while it runs, so it has to vanish when a reply stops it.
  indicatorView_->setHidesWhenStopped(true);

  nameTF_->setText(devModel_->name);
  idTF_->setText(devModel_->uuid);
  // The fields were made after the view got its size, so they are placed now and not left to the
  // next resize.
  layout();
}

void DeviceNameViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  layout();
}

void DeviceNameViewController::layout() {
  // A resize may come before viewDidLoad has made the widgets; nameTF_ stands for all of them
  // here.
  if (!nameTF_) return;
  const int w = view()->width();
  // The rows stack without gaps: name from 25 to 75, a line at 75, uid from 75 to 125, a line at
  // 125, and the hint from 126.
  nameTF_->setGeometry(20, 25, w - 40, 50);
  line1_->setGeometry(0, 75, w, 1);
  idTF_->setGeometry(20, 75, w - 40, 50);
  line2_->setGeometry(0, 125, w, 1);
  hint_->setGeometry(0, 126, w, 50);
  indicatorView_->setGeometry(view()->rect());
}

void DeviceNameViewController::mousePressEvent(QMouseEvent* event) {
  // A press that reaches the controller ends editing of the name.
  nameTF_->resignFirstResponder();
  BaseViewController::mousePressEvent(event);
}

bool DeviceNameViewController::shouldChangeCharactersInRange(ui::TextField* tf, int, int,
                                                             const QString& replacement) {
  // An empty replacement is a deletion and must pass, or typed text could not be removed.
  if (tf != nameTF_ || replacement.isEmpty()) return true;
  // One word character or space at a time: a paste or a multi-character commit inserts nothing.
  // Names the cloud stores hold spaces ("Porch door"), so a typed one must get through too.
  return replacement == QLatin1String(" ") ||
         account::TextVerification::isWordCharacter(replacement);
}

bool DeviceNameViewController::textFieldShouldReturn(ui::TextField*) { return true; }

void DeviceNameViewController::clickSaveButton() {
  const QString name = nameTF_->text();
  // size counts UTF-16 units, so a character outside the basic plane, such as most emoji, takes
  // two of the 32. A name of exactly 32 units passes and one of 33 gets the tip.
  if (name.size() > kMaxNameLength) {
    // The translated text carries a literal %d, which is replaced as plain text and not by a
    // format call.
    showTipsWithContent(
        Strings::get("ModifyDevNameLanguage8").replace("%d", QString::number(kMaxNameLength)));
    return;
  }
  if (name.isEmpty()) return;
  // A shared device gets a remark name addressed by uid; an own device has its record updated by
  // record id.
  if (devModel_->isShare)
    modifyShareDeviceNameWithName(name);
  else
    modifyDeviceNameWithName(name);
}

// Carries the two push settings beside the name, as the caller read them from the model. push goes
// out as a JSON boolean but ispush as a number, so offlinePush true becomes 1.
QByteArray DeviceNameViewController::deviceRecordBody(const QString& name, bool push,
                                                      bool offlinePush) {
  return QJsonDocument(QJsonObject{{"name", name}, {"push", push}, {"ispush", offlinePush ? 1 : 0}})
      .toJson(QJsonDocument::Indented);
}

QByteArray DeviceNameViewController::remarkNameBody(const QString& name) {
  return QJsonDocument(QJsonObject{{"remarkname", name}}).toJson(QJsonDocument::Indented);
}

void DeviceNameViewController::modifyDeviceNameWithName(const QString& name) {
  // All 64 bits of the record id go into the path.
  send(account::CloudAPIBaseURL() + "/user/device/" + QString::number(devModel_->device_id),
       deviceRecordBody(name, devModel_->is_Push, devModel_->offlinePush), name);
}

void DeviceNameViewController::modifyShareDeviceNameWithName(const QString& name) {
  const auto uid = account::pathSegment(devModel_->uuid);
  // A uid that cannot form a path segment stops here with the failure tip, before any request is
  // made.
  if (!uid) {
    DLOG("rename: the uid names no request path");
    showTipsWithContent(Strings::get("ModifyDevNameLanguage6"));
    return;
  }
  send(account::CloudAPIBaseURL() + "/device/share/name/" + *uid, remarkNameBody(name), name);
}

void DeviceNameViewController::send(const QString& url, const QByteArray& body,
                                    const QString& name) {
  const auto token = devices::userToken();
  // Without a user token nothing is sent, and the indicator has not been started yet, so it cannot
  // be left spinning.
  if (!token) return;
  indicatorView_->startAnimating();
  account::MyHttpManneger::shareManneger().putHttpsRequestWithUrl(
      url, token, body,
      account::replyOnMain<DeviceNameViewController>(
          std::static_pointer_cast<DeviceNameViewController>(shared_from_this()),
          [name](DeviceNameViewController& s, const account::CloudReply& reply) {
            // The name is captured by value, so the reply applies what was sent even if the field
            // has been edited since.
            s.replied(reply, name);
          }));
}

void DeviceNameViewController::replied(const account::CloudReply& reply, const QString& name) {
  // Stopped before the reply is looked at, so every way out below leaves the indicator off.
  indicatorView_->stopAnimating();
  if (reply.error) {
    DLOG("rename error %s", qPrintable(reply.error->text));
    showTipsWithContent(Strings::get("ModifyDevNameLanguage6"));
    return;
  }
  if (!reply.isJson()) return;
  // Any status other than "success" counts as a refusal: the tip appears, the local name stays as
  // it was and the screen stays open.
  if (account::CloudStatusReply::message(reply.data) != QLatin1String("success")) {
    showTipsWithContent(Strings::get("ModifyDevNameLanguage6"));
    return;
  }
  DLOG("renamed %s to %s", qPrintable(devModel_->uuid), qPrintable(name));
  // Written through the model pointer given to setDevModel, so other holders of the same record
  // see the new name too.
  devModel_->name = name;
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void DeviceNameViewController::showTipsWithContent(const QString& text) {
  SettingsScreenSupport::showTipsWithString(text);
}

}  // namespace settings

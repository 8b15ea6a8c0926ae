/*
 * Shows the installed firmware and, when the model offers an update, lets the user start it over
 * the relay session. Starting it swaps the button for a progress bar; replies reach LinkEvents on
 * the link's thread, hop to the main queue and end in updateResult, which moves the bar, finishes
 * the update or brings the button back. The screen listens to the shared link from viewWillAppear
 * to viewWillDisappear, and leaving also closes the session. The firmware model has to be set
 * before the view loads.
 */
#include "settings/system1_update_view_controller.h"

#include "link/connect_sever_manager.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "settings/firmware_progress_view.h"
#include "ui_foundation/my_alert_view.h"
#include "wire/command.h"

namespace settings {

namespace {

using platform::Strings;

ui::Label* row(QWidget* parent) {
  auto* l = new ui::Label(parent);
  l->setTextColor(Qt::black);
  // A child widget does not paint its Window colour unless auto-fill is on; without it the white
  // would not show.
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, Qt::white);
  l->setPalette(p);
  return l;
}

const QColor kSeparatorColor(17, 131, 48);
const QColor kConfirmColor(18, 150, 219);
const QColor kConfirmPressedColor(128, 128, 128);

QWidget* separator(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setObjectName("separator");
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, kSeparatorColor);
  line->setPalette(p);
  return line;
}

// "Installed: V1.9": the label's text, a colon and a space before the version.
QString versionText(const char* key, const QString& version) {
  return QString("%1: %2").arg(Strings::get(key), version);
}

}  // namespace

// The link's update replies, copied on its thread and handled on main.
class System1UpdateViewController::LinkEvents : public devlink::ConnectSeverManagerDelegate {
 public:
  explicit LinkEvents(std::weak_ptr<System1UpdateViewController> screen)
      : screen_(std::move(screen)) {}
  void didRevData(const uint8_t* data, int len, int type) override {
    DLOG("len %d type %d", len, type);
    // The link reports other message types here too, and the length test keeps data[0] from being
    // read out of an empty reply.
    if (type != devlink::CommandCodeUpdateFirmwareReply || len < 1) return;
    // Read as unsigned, so a failure arrives as 255 and not as -1.
    const int value = data[0];
    DLOG("updateFirmResp.result %d", value);
    // The queued call holds the screen weakly: a reply that runs after the screen is gone does
    // nothing and does not prolong its life.
    platform::MainQueue::async([screen = screen_, value] {
      if (auto s = screen.lock()) s->updateResult(value);
    });
  }

 private:
  const std::weak_ptr<System1UpdateViewController> screen_;
};

System1UpdateViewController::System1UpdateViewController() = default;

// The alert is made without a parent, so the screen deletes it itself; it is null when no alert
// was ever asked for, which delete accepts.
System1UpdateViewController::~System1UpdateViewController() { delete myAlertView_; }

// Made on first use and then kept, so that updateResult can ask the same alert whether an earlier
// tip is still showing.
MyAlertView* System1UpdateViewController::myAlertView() {
  if (!myAlertView_) {
    myAlertView_ = new MyAlertView;
    myAlertView_->setTipsViewColor(Qt::black);
    myAlertView_->setContentTextColor(Qt::white);
    myAlertView_->setContentAlignment(1);
    QFont font;
    font.setPixelSize(20);
    myAlertView_->setContentFont(font);
  }
  return myAlertView_;
}

// A missing model counts as no offer.
bool System1UpdateViewController::updateOffered() const {
  return firmWareVersionModel_ && firmWareVersionModel_->updateOffered();
}

// The device model may be missing, which leaves the name blank; the firmware model must be there
// by now, as both version labels are filled from it.
void System1UpdateViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(Strings::get("DeviceVersionLanguage1"));
  nameLabel_ = row(view());
  nameLabel_->setText(devModel_ ? devModel_->name : QString());
  oldFirmwareVersionLabel_ = row(view());
  oldFirmwareVersionLabel_->setText(
      versionText("DeviceVersionLanguage10", firmWareVersionModel_->oldVersion));
  // The newest version spans the screen, its text indented, its separator inside it.
  newestRow_ = row(view());
  // The label and its separator are children of newestRow_, so hiding that row hides both with it.
  firmwareVersionLabel_ = row(newestRow_);
  newestSeparator_ = separator(newestRow_);
  nameSeparator_ = separator(view());
  installedSeparator_ = separator(view());
  firmwareVersionLabel_->setText(
      versionText("DeviceVersionLanguage4", firmWareVersionModel_->version));
  updateDesctiptionLabel_ = new ui::Label(view());
  updateDesctiptionLabel_->setTextColor(ui::Style::textPrimary());
  updateDesctiptionLabel_->setAlignment(Qt::AlignHCenter);
  updateDesctiptionLabel_->setNumberOfLines(0);
  confirmButton_ = new ui::Button(view());
  confirmButton_->setTitle(Strings::get("DeviceVersionLanguage3"));
  confirmButton_->setTitleColor(Qt::white);
  confirmButton_->setBackgroundColor(kConfirmColor);
  confirmButton_->setBackgroundColor(kConfirmPressedColor, ui::Button::Highlighted);
  confirmButton_->setCornerRadius(5);
  connect(confirmButton_, &ui::Button::clicked, this, [this] { clickConfirmButton(); });
  progressView_ = new FirmwareProgressView(view());
  // Not seen at this value: the bar is hidden next, and clickConfirmButton sets it to 0 before
  // showing it.
  progressView_->setProgress(0.5f);
  progressView_->hide();
  // Comes last because it needs the newest row, the button and the description label to exist.
  showOffered(updateOffered());
}

void System1UpdateViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has made the widgets.
  if (!nameLabel_) return;
  const int w = view()->width();
  const int h = view()->height();
  // Rows are 50 high with a 1-pixel line below each: the name from 20 with its line at 70, the
  // installed version from 71 with its line at 121, the newest from 122 with its line at 50 inside
  // the row, so at 172.
  nameLabel_->setGeometry(20, 20, w - 20, 50);
  oldFirmwareVersionLabel_->setGeometry(20, 71, w - 20, 50);
  newestRow_->setGeometry(0, 122, w, 51);
  firmwareVersionLabel_->setGeometry(20, 0, w - 20, 51);
  newestSeparator_->setGeometry(10, 50, w - 20, 1);
  nameSeparator_->setGeometry(10, 70, w - 20, 1);
  installedSeparator_->setGeometry(10, 121, w - 20, 1);
  // The lower part is laid out from the bottom up, so the button is placed before the two widgets
  // that read its y(). In a view 640 high the button starts at 560, the bar runs from 520 to 540
  // and the description from 183 to 500. Below a height of 323 the description would turn
  // negative, and max holds it at 0.
  confirmButton_->setGeometry(20, h - 30 - 50, w - 40, 50);
  updateDesctiptionLabel_->setGeometry(w / 10, 183, w * 8 / 10,
                                       std::max(0, confirmButton_->y() - 60 - 183));
  progressView_->setGeometry(20, confirmButton_->y() - 20 - 20, w - 40, 20);
}

void System1UpdateViewController::showOffered(bool offered) {
  newestRow_->setVisible(offered);
  confirmButton_->setVisible(offered);
  updateDesctiptionLabel_->setText(
      Strings::get(offered ? "DeviceVersionLanguage5" : "DeviceVersionLanguage9"));
}

void System1UpdateViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Made here and not in the constructor, where shared_from_this() has no owner to share yet;
  // later appearances use the same object.
  if (!linkEvents_)
    linkEvents_ = std::make_shared<LinkEvents>(
        std::static_pointer_cast<System1UpdateViewController>(shared_from_this()));
  devlink::ConnectSeverManager::shareManager()->setDelegate(linkEvents_);
}

void System1UpdateViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  auto link = devlink::ConnectSeverManager::shareManager();
  // The delegate goes first, so that closing the session is not reported to a screen that is
  // leaving.
  link->setDelegate({});
  link->disConnectSeverWithSocketFd(0);
}

void System1UpdateViewController::clickConfirmButton() {
  updateDesctiptionLabel_->setText(Strings::get("DeviceVersionLanguage6"));
  // Set back before the bar shows, since a failed run leaves its last value in it.
  progressView_->setProgress(0);
  progressView_->show();
  confirmButton_->hide();
  const int ret = devlink::ConnectSeverManager::shareManager()->sendDataWithCmd(
      devlink::CommandCodeUpdateFirmware, {});
  DLOG("ret = %d", ret);
}

void System1UpdateViewController::updateResult(int value) {
  // Tested before the progress line, where 255 would count as 2.55. The offer comes back as it
  // was, so the user can start the update again.
  if (value == 255) {
    newestRow_->show();
    confirmButton_->show();
    progressView_->hide();
    updateDesctiptionLabel_->setText(Strings::get("DeviceVersionLanguage5"));
    // A repeated failure reply does not show a second tip over the first.
    if (!myAlertView()->isShowing())
      myAlertView()->showWithTips(Strings::get("DeviceVersionLanguage7"));
    return;
  }
  if (value == 100) {
    progressView_->setProgress(1);
    if (!myAlertView()->isShowing())
      myAlertView()->showWithTips(Strings::get("DeviceVersionLanguage8"));
    progressView_->hide();
    // The newest version is now the installed one; the model takes it first, because the label and
    // the completion block below read it from there.
    firmWareVersionModel_->oldVersion = firmWareVersionModel_->version;
    oldFirmwareVersionLabel_->setText(
        versionText("DeviceVersionLanguage10", firmWareVersionModel_->oldVersion));
    showOffered(false);
    // Called last, when the model and the labels already agree on the new version.
    if (complitionBlock_) complitionBlock_(firmWareVersionModel_->oldVersion);
    return;
  }
  // The reply is a percentage and the bar takes a fraction: 42 becomes 0.42.
  progressView_->setProgress(float(value) / 100.0f);
}

}  // namespace settings

// The live screen's function buttons: record, snapshot, talk, hand-over and unlock, with the
// click sounds, the recording lamp and the snapshot flash.
#include "account/app_messages.h"
#include "live/live_bottom_view.h"
#include "live/live_func_view.h"
#include "live/live_net_view_model.h"
#include "live/live_room_view_controller.h"
#include "live/live_screen_geometry.h"
#include "live/live_top_view.h"
#include "live/live_video_view.h"
#include "live/lvb_button_model.h"
#include "live/record_indication_lamp_view.h"
#include "live/session/live_engines.h"
#include "live/transfer_entry.h"
#include "media/my_recoder.h"
#include "media/recording_fault.h"
#include "media/view/eagl_view.h"
#include "platform/dlog.h"
#include "platform/photos_manager.h"
#include "platform/sound_player.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"

namespace live {
namespace {

constexpr int kFlashMs = 250;
constexpr int kFlashLingerMs = 300;

int tagOf(const ui::Button* button) { return button ? button->property("tag").toInt() : 0; }

// What the user reads when a recording ends on its own; nothing when it simply held nothing.
const char* recordingFaultText(media::RecordingFault fault) {
  switch (fault) {
    case media::RecordingFault::DiskFull:
      return "LiveViewLanguage50";
    case media::RecordingFault::WriteFailed:
      return "LiveViewLanguage51";
    case media::RecordingFault::NothingRecorded:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

void LiveRoomViewController::clickFunctionView(ui::Button* button) {
  if (!button) return;
  button->setSelected(!button->isSelected());
  switch (tagOf(button)) {
    case LiveFuncButtonTypeRecord:
      recordFunction(button);
      break;
    case LiveFuncButtonTypeSnapshot:
      button->setSelected(false);
      shootFunction();
      break;
    case LiveFuncButtonTypeIntercom:
      intercomFunction();
      break;
    case LiveFuncButtonTypeTransfer:
      transferFunction(button);
      break;
    case LiveFuncButtonTypeUnlock:
      button->setSelected(false);
      unlockFunction();
      break;
    default:
      break;
  }
}

// MARK: recording

void LiveRoomViewController::recordFunction(ui::Button* button) {
  if (button && button->isSelected()) {
    startRecordVideo(button);
  } else {
    stopRecordVideo();
  }
}

void LiveRoomViewController::startRecordVideo(ui::Button* button) {
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  // What the recording tells comes on the main queue, after the button below.
  const bool started = session().startRecord(
      [weak](bool opened) {
        platform::MainQueue::async([weak, opened] {
          auto screen = weak.lock();
          if (!screen) return;
          if (auto* recordButton = screen->recordButton_.data()) {
            recordButton->setEnabled(true);
            recordButton->setSelected(opened);
          }
          screen->showRecordLampView(opened);
          if (opened) screen->playAudio(QStringLiteral("di.mp3"));
        });
      },
      [weak](media::RecordingFault fault) {
        // The file could not be finished (a full disk): the recording is over, and the user
        // hears why.
        platform::MainQueue::async([weak, fault] {
          if (const char* text = recordingFaultText(fault)) {
            account::AppMessages::showMsg(platform::Strings::get(text));
          }
          auto screen = weak.lock();
          if (!screen) return;
          if (auto* recordButton = screen->recordButton_.data()) recordButton->setSelected(false);
          screen->showRecordLampView(false);
        });
      },
      [weak] {
        // The file waited for a key frame: it has its first picture, and the lamp counts what
        // it plays.
        platform::MainQueue::async([weak] {
          auto screen = weak.lock();
          if (!screen || !screen->session().isRecording()) return;
          screen->recordLampView()->show([weak] {
            auto screen = weak.lock();
            return screen ? screen->session().recordedLength() : RecordIndicationLampView::Length();
          });
        });
      });
  // Nothing answers a recording that did not start: the button would wait for ever.
  if (!started) {
    if (button) button->setSelected(false);
    return;
  }
  recordButton_ = button;
  if (button) button->setEnabled(false);
}

void LiveRoomViewController::stopRecordVideo() {
  if (!isRecordLampShown()) return;
  session().stopRecord();
  showRecordLampView(false);
  if (auto* button = recordButton_.data()) button->setSelected(false);
  snapshotAnimat();
  playAudio(QStringLiteral("bi.mp3"));
}

// The lamp is in the view exactly while a recording runs; it shows itself once the file has its
// first picture, and hides itself later, on the main queue.
bool LiveRoomViewController::isRecordLampShown() const {
  return recordLampView_ && recordLampView_->parentWidget();
}

void LiveRoomViewController::showRecordLampView(bool show) {
  auto* lamp = recordLampView();
  if (show) {
    if (lamp->parentWidget()) return;
    lamp->setParent(this);
    layoutViews();
  } else {
    if (!lamp->parentWidget()) return;
    lamp->hidden();
    lamp->setParent(nullptr);
  }
}

// MARK: snapshot

void LiveRoomViewController::shootFunction() {
  const QImage picture = playEaglView()->takePictures();
  if (picture.isNull()) return;
  snapshotAnimat(picture);
  playAudio(QStringLiteral("shoot.mp3"));
  platform::PhotosManager::shareManager().saveImage(
      picture, [](platform::PhotosManager::WriteFault fault) {
        account::AppMessages::showMsg(platform::Strings::get(
            fault == platform::PhotosManager::WriteFault::DiskFull ? "LiveViewLanguage52"
                                                                   : "LiveViewLanguage53"));
      });
}

void LiveRoomViewController::snapshotAnimat(const QImage& given) {
  const QImage picture = given.isNull() ? playEaglView()->takePictures() : given;
  if (picture.isNull()) return;
  auto* flash = snapshotView();
  // The portrait frame of the area, in the screen's coordinates, used as is inside the area.
  flash->setGeometry(verticalVideoFrame_.toRect());
  flash->setImage(ui::Image(picture));
  flash->setParent(videoView());
  flash->show();
  flash->raise();
  const QRect target = LiveScreenGeometry::flashTarget(verticalVideoFrame_).toRect();
  QPointer<ui::ImageView> guard = flash;
  ui::animateFrame(flash, target, kFlashMs, [guard](bool) {
    platform::MainQueue::after(kFlashLingerMs, [guard] {
      if (guard) guard->setParent(nullptr);
    });
  });
}

void LiveRoomViewController::playAudio(const QString& name) {
  QString error;
  audioPlayer_ = platform::SoundPlayer::withName(name, &error);
  if (!audioPlayer_) {
    DLOG("sound %s: %s", qUtf8Printable(name), qUtf8Printable(error));
    return;
  }
  if (!audioPlayer_->prepareToPlay() || !audioPlayer_->play()) {
    DLOG("sound %s could not play", qUtf8Printable(name));
  }
}

// MARK: talk

void LiveRoomViewController::intercomFunction() {
  // In order with the unit's start and stop.
  auto& engines = session().engines();
  engines.audioQueue.async([&unit = engines.audioUnit()] {
    if (unit.recFlag()) {
      unit.stopRecod();
    } else {
      unit.startRecod();
    }
  });
}

// MARK: hand-over

void LiveRoomViewController::transferFunction(ui::Button* button) {
  if (!devModel()) return;
  QPointer<ui::Button> guard = button;
  if (button) button->setEnabled(false);
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  LiveNetViewModel::getShareDeviceInfoWithDeviceUid(
      devModel()->uuid, [weak, guard](const std::vector<devices::FriInfoModel>& friends) {
        auto screen = weak.lock();
        if (!screen) return;
        if (guard) {
          guard->setEnabled(true);
          guard->setSelected(false);
        }
        if (friends.empty()) {
          account::AppMessages::showMsg(platform::Strings::get("TransferViewLanguage6"));
          return;
        }
        TransferEntry::Request request;
        request.isCallKitVC = false;
        request.isCall = screen->isCall();
        request.devModel = screen->devModel();
        request.dataSource = friends;
        request.transferFinishBlock = [weak](bool handedOver) {
          auto live = weak.lock();
          if (!live || !handedOver) return;
          if (auto* navigation = live->navigationController()) {
            navigation->popToRootViewController(true);
          }
        };
        auto transfer = TransferEntry::instance()->makeTransferViewController(std::move(request));
        if (!transfer) return;
        screen->setIsTransfer(true);
        if (auto* navigation = screen->navigationController()) {
          navigation->pushViewController(transfer, true);
        }
      });
}

// MARK: unlock

void LiveRoomViewController::unlockFunction() {
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  alertViewWithTitle(platform::Strings::get("LiveViewLanguage35"), [weak] {
    if (auto screen = weak.lock()) screen->sendUnlockInstruction();
  });
}

void LiveRoomViewController::alertViewWithTitle(const QString& title,
                                                std::function<void()> confirmed) {
  auto alert = ui::AlertController::alertControllerWithTitle(title, QString());
  alert->addAction(
      {platform::Strings::get("ConfigViewLanguage12"), ui::AlertAction::Style::Cancel, nullptr});
  alert->addAction({platform::Strings::get("ConfigViewLanguage1"), ui::AlertAction::Style::Default,
                    std::move(confirmed)});
  // Over the screen, which stays up: the live session goes on behind the question.
  alert->setModalPresentationStyle(ui::ViewController::ModalPresentationStyle::OverFullScreen);
  presentViewController(alert, true);
}

}  // namespace live

// The clip library ("other" first, then days newest first, with their thumbnails; a day's header
// pinned mid-scroll; a damaged clip; the delete question; empty), the snapshot browser (a picture,
// a placeholder, zoomed, turned, its menu, its share choice) and the photo saver's access prompt.
// Each picture runs in a home of its own, so the clips other areas store don't show.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "clip_maker.h"
#include "device_picture.h"
#include "devices/global_device_models_manager.h"
#include "events/clip_files.h"
#include "media_library/event_list_collection_view_cell1.h"
#include "media_library/image_zoom_scroll_view.h"
#include "media_library/local_video_manager_view_controller.h"
#include "media_library/qv_photo_browse_view_controller.h"
#include "platform/photos_manager.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"
#include "platform/web_image_manager.h"
#include "screen_registry.h"
#include "ui_foundation/select_mask_view.h"

namespace media_library_screens {

// PORCHLIGHT_HOME pointed at a fresh folder while the picture is taken.
class OwnHome {
 public:
  OwnHome() : old_(qgetenv("PORCHLIGHT_HOME")) { qputenv("PORCHLIGHT_HOME", dir_.path().toUtf8()); }
  ~OwnHome() { qputenv("PORCHLIGHT_HOME", old_); }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
};

void storeClip(const QString& name, double seconds, int width, int height) {
  QDir().mkpath(events::ClipFiles::folder());
  QFile file(QDir(events::ClipFiles::folder()).filePath(name));
  if (file.open(QIODevice::WriteOnly))
    file.write(QByteArray::fromStdString(devsim::makeClip(
        {.seconds = seconds, .width = width, .height = height, .fps = 10, .toneHz = 0})));
}

std::shared_ptr<media_library::LocalVideoManagerViewController> showLibrary(screens::Stage& stage) {
  auto library = std::make_shared<media_library::LocalVideoManagerViewController>();
  bool built = false;
  library->setRebuildObserver([&built] { built = true; });
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(library));
  for (int i = 0; i < 100 && !built; ++i) screens::spin(50);
  stage.settle(1500);  // the thumbnails come from the background pool
  return library;
}

screens::Registrar days("media_library_days", [](screens::Stage& stage) {
  OwnHome home;
  storeClip("clip.mp4", 2, 160, 90);
  storeClip("1797066300_1.mp4", 75, 160, 90);
  storeClip("1797031800000000_PLCAM000000000000001.mp4", 12, 160, 120);
  storeClip("1796980000_1.mp4", 3, 160, 90);
  showLibrary(stage);
});

screens::Registrar pinned("media_library_header_pinned", [](screens::Stage& stage) {
  OwnHome home;
  for (int i = 0; i < 7; ++i) {
    storeClip(QString("%1_1.mp4").arg(1797066300 - i * 600), 5 + i, 160, i % 2 ? 90 : 120);
    storeClip(QString("%1_1.mp4").arg(1796980000 - i * 600), 20 + i, 160, 90);
  }
  auto library = showLibrary(stage);
  // The first day's last line under its pinned header; the next day's header below.
  library->videoCollectionView()->setContentOffset(QPoint(0, 300));
  stage.settle(1500);
});

// A recording of an older version cut short by a crash before its index: shown as damaged,
// to be deleted, beside a whole one.
screens::Registrar damaged("media_library_damaged", [](screens::Stage& stage) {
  OwnHome home;
  storeClip("1797066300_1.mp4", 12, 160, 90);
  const std::string whole = devsim::makeClip({.seconds = 4, .width = 160, .height = 90});
  QFile cut(QDir(events::ClipFiles::folder()).filePath("1797066000_1.mp4"));
  if (cut.open(QIODevice::WriteOnly)) cut.write(whole.data(), qint64(whole.size() / 2));
  showLibrary(stage);
});

// The delete question names the clip by its device and time, not by its file.
screens::Registrar deletePrompt("media_library_delete_prompt", [](screens::Stage& stage) {
  OwnHome home;
  auto device = std::make_shared<devices::DeviceModel>();
  device->uuid = "PLLANDEV000000000001";
  device->name = "Front door";
  auto& registry = devices::GlobalDeviceModelsManager::shareManager();
  registry.addDeviceModel(device);
  storeClip("1797066300_PLLANDEV000000000001.mp4", 12, 160, 90);
  auto library = showLibrary(stage);
  library->didClickDeleteButtonWithIndexPath({0, 0});
  stage.settle();
  registry.deleteDeviceModelWithUid(device->uuid);
});

screens::Registrar empty("media_library_empty", [](screens::Stage& stage) {
  OwnHome home;
  showLibrary(stage);
});

// Snapshots already on disk, so the pages show without a network.
std::vector<events::DeviceEventModelPtr> snapshots(int count) {
  std::vector<events::DeviceEventModelPtr> out;
  for (int i = 0; i < count; ++i) {
    auto model = std::make_shared<events::DeviceEventModel>();
    model->type = devices::DeviceEventType::Motion;
    const QString url = QString("https://127.0.0.1:1/snapshots/screens_%1.jpg").arg(i);
    const std::string jpeg = devsim::eventSnapshotJpeg("PLDOORBELL0000000001", std::to_string(i));
    const QString path = platform::WebImageManager::shared().diskPathFor(QUrl(url));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(jpeg.data(), qint64(jpeg.size()));
    model->img = url.toUtf8().toBase64();
    out.push_back(model);
  }
  return out;
}

// The browser over a screen with a thumbnail, on page 2 of 5 (or a door-lock page there).
std::shared_ptr<media_library::QvPhotoBrowseViewController> showBrowser(screens::Stage& stage,
                                                                        bool lockPage = false) {
  auto opener = std::make_shared<ui::ViewController>();
  stage.window().setRootViewController(opener);
  auto* thumbnail = new ui::ImageView(opener.get());
  thumbnail->setGeometry(20, 120, 120, 90);
  auto models = snapshots(5);
  if (lockPage) models[1]->type = devices::DeviceEventType::DoorLock;
  auto browser = std::make_shared<media_library::QvPhotoBrowseViewController>();
  browser->setDataSource(models);
  browser->setStartIndex(1);
  browser->setStartImageView(thumbnail);
  browser->showPhotoBrowseViewController();
  stage.settle(900);
  return browser;
}

screens::Registrar browserShown("media_library_browser",
                                [](screens::Stage& stage) { showBrowser(stage); });

screens::Registrar browserPlaceholder("media_library_browser_placeholder",
                                      [](screens::Stage& stage) { showBrowser(stage, true); });

screens::Registrar browserZoomed("media_library_browser_zoomed", [](screens::Stage& stage) {
  auto browser = showBrowser(stage);
  browser->eventImageView()->cellAt(1)->handleDoubleTap(QPointF(120, 300));
  stage.settle(900);
});

screens::Registrar browserLandscape("media_library_browser_landscape", [](screens::Stage& stage) {
  auto browser = showBrowser(stage);
  browser->eventImageView()->updateViewWithDeviceOrientation(3);
  stage.settle(900);
});

screens::Registrar browserMenu("media_library_browser_menu", [](screens::Stage& stage) {
  auto browser = showBrowser(stage);
  browser->eventImageView()->selectMaskView()->showMenuView();
  stage.settle(900);
});

screens::Registrar browserShare("media_library_browser_share_choice", [](screens::Stage& stage) {
  auto browser = showBrowser(stage);
  browser->eventImageView()->didSelectedMenuItem(0);
  stage.settle(900);
});

screens::Registrar prompt("media_library_access_prompt", [](screens::Stage& stage) {
  OwnHome home;
  platform::UserDefaults::standard().setInteger(platform::PhotosManager::kAccessKey,
                                                platform::PhotosManager::NotDetermined);
  stage.window().setRootViewController(std::make_shared<ui::ViewController>());
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  platform::PhotosManager::shareManager().saveImage(picture);
  stage.settle();
});

}  // namespace media_library_screens

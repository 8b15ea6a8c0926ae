#pragma once

#include <QTemporaryDir>
#include <memory>

#include "device_picture.h"
#include "world.h"

namespace devsim {

// A world on free ports with its CA in a temporary folder, started, with this process's app
// config pointed at it: what tests, benchmarks and the screens program run against.
class LocalWorld {
 public:
  LocalWorld() {
    World::Options options;
    options.caFile = dir_.filePath("ca.pem").toStdString();
    options.devicePicture = devicePicturePng;
    options.eventSnapshot = eventSnapshotJpeg;
    world_ = std::make_unique<World>(options);
    world_->start();
    world_->applyToConfig();
  }

  World& operator*() { return *world_; }
  World* operator->() { return world_.get(); }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<World> world_;
};

}  // namespace devsim

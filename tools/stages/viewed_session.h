#pragma once

#include <memory>

#include "devices/device_model.h"
#include "live/session/live_engines.h"
#include "live/session/live_session.h"
#include "media/view/eagl_view.h"

namespace live::testing {

// A live session on the doorbell alone, its pictures in a picture view of the live screen's size
// in a window of its own, ticked once a second as the screen ticks it: what the benchmarks drive
// instead of the whole screen.
class ViewedSession : public PictureSink, public LiveSessionDevice {
 public:
  explicit ViewedSession(std::shared_ptr<LiveEngines> engines);

  // Starts on a new record each time, as a screen opened anew does.
  void start();
  // Stops the session and waits until its loops, its P2P link and its phase have ended.
  bool stop();

  std::shared_ptr<media::YuvPictureBuffer> getBuffer() override { return view.getBuffer(); }
  void showYUV(int width, int height) override { view.showYUV(width, height); }
  void drawCleanView() override { view.drawCleanView(); }

  QString deviceUid() const override { return model_->uuid; }
  QString deviceAccessToken() const override { return model_->deviceAccessToken; }
  void requestDeviceAccessToken(TokenCompletion completion) override;

  // Made before the session and gone after it: its loops draw into it.
  media::EAGLView view;
  std::shared_ptr<LiveSession> session;

 private:
  devices::DeviceModelPtr model_;
};

}  // namespace live::testing

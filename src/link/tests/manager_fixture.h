#pragma once

#include <memory>

#include "link/access_data.h"
#include "link/connect_sever_manager.h"
#include "link/local_connection_manager.h"
#include "recording_delegate.h"
#include "relay_fixture.h"

namespace linktest {

// A simulated world and a device connection manager of the test's own, whose delegate records.
class ManagerWorld : public RelayWorld {
 protected:
  void SetUp() override {
    RelayWorld::SetUp();
    manager = std::make_shared<devlink::ConnectSeverManager>(relay, lan);
    useNewDelegate();
  }
  // A fresh delegate, as a screen taking the manager over would set.
  void useNewDelegate() {
    delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
  }

  devlink::AccessData relay;
  devlink::LocalConnectionManager lan;
  std::shared_ptr<devlink::ConnectSeverManager> manager;
  std::shared_ptr<RecordingDelegate> delegate;
};

}  // namespace linktest

#pragma once

#include "platform/ui/view_controller.h"

// Where a sign-in leads until the device list exists: the signed-in user's name.
class SignedInPlaceholder : public ui::ViewController {
  Q_OBJECT

 protected:
  void viewDidLoad() override;
};

#pragma once

#include <QString>

namespace devices {

// One entry of a share sheet.
struct IconModel {
  QString iconImageName;
  QString iconTitle;
};

}  // namespace devices

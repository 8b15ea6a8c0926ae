// The settings replies come from the device: any length, any bytes.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "settings/firmware_version_model.h"
#include "settings/settings_payloads.h"

// Each decoder gets the same payload, whatever its length, so a size that one of them refuses
// still reaches the others.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)settings::AlarmSetting_t::decode(payload);
  (void)settings::RecordSetting_t::decode(payload);
  (void)settings::CmdResult_t::decodeSigned(payload);
  (void)settings::CmdResult_t::decodeUnsigned(payload);
  // Only a payload that decodes as a version reaches the model, and both setters run first so that
  // updateOffered() works on values from the input.
  if (const auto v = settings::FirmwareVersion_t::decode(payload)) {
    settings::FirmwareVersionModel m;
    m.setVersion(v->newVersion);
    m.setOldVersion(v->version);
    (void)m.updateOffered();
  }
  return 0;
}

/*
 * Chooses the Bluetooth backend from the configuration and keeps the adapter state and the table
 * of names and links that backends share. Backends write through the protected setters; of these
 * only setState emits a signal, so a backend announces link changes itself.
 */
#include "platform/ble_central.h"

#include "platform/ble_central_bluez.h"
#include "platform/ble_central_sim.h"
#include "platform/config.h"

namespace platform {

std::unique_ptr<BleCentral> BleCentral::create() {
  const ConfigValues config = Config::get();
  if (config.text("ble.backend", "sim") == "bluez") return std::make_unique<BluezBleCentral>();
  const QString radio = QString::fromStdString(config.text("ble.radio", "127.0.0.1:15290"));
  return std::make_unique<SimBleCentral>(radio.section(':', 0, 0),
                                         quint16(radio.section(':', 1, 1).toUInt()));
}

BleCentral::PeripheralState BleCentral::peripheralState(const QString& identifier) const {
  // An unknown identifier yields a default Known, so it reads as Disconnected and is not added to
  // the table.
  return known_.value(identifier).state;
}

QString BleCentral::peripheralName(const QString& identifier) const {
  return known_.value(identifier).name;
}

void BleCentral::setState(State state) {
  if (state == state_) return;
  state_ = state;
  emit stateUpdated(state);
}

void BleCentral::setPeripheralName(const QString& identifier, const QString& name) {
  // Creates the entry on first use, with its link Disconnected.
  known_[identifier].name = name;
}

void BleCentral::setPeripheralState(const QString& identifier, PeripheralState state) {
  known_[identifier].state = state;
}

QStringList BleCentral::linkedPeripherals() const {
  // The keys are copied out, so a caller can change link states while walking the list.
  QStringList linked;
  for (auto it = known_.begin(); it != known_.end(); ++it)
    if (it->state != Disconnected) linked << it.key();
  return linked;
}

}  // namespace platform

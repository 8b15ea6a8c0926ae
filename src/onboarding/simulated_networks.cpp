/*
 * Stands in for the system's Wi-Fi settings with a fixed list of names. Choosing one in the dialog
 * leads to join(), which changes the shared fake Wi-Fi name and tells observers.
 */
#include "onboarding/simulated_networks.h"

#include <QInputDialog>

#include "platform/config.h"
#include "platform/notification_center.h"

namespace onboarding {

void SimulatedNetworks::installFromConfig() {
  const QStringList networks =
      QString::fromStdString(platform::Config::get().text("onboarding.simulatedNetworks"))
          .split(',', Qt::SkipEmptyParts);
  if (networks.isEmpty()) return;
  auto simulated = std::make_shared<SimulatedNetworks>(networks);
  platform::SystemSettings::setShared(simulated);
}

SimulatedNetworks::SimulatedNetworks(QStringList networks)
    : networks_(std::move(networks)), wifi_(std::make_shared<platform::FakeWifiName>()) {
  // The list must not be empty, as first() needs an element; installFromConfig() returns early in
  // that case.
  wifi_->setName(networks_.first().trimmed());
  platform::WifiName::setShared(wifi_);
}

bool SimulatedNetworks::open(Page page) {
  if (page != Page::WiFi) return false;
  auto* dialog = new QInputDialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Wi-Fi"));
  dialog->setLabelText(QStringLiteral("Networks (joined: %1)").arg(wifi_->currentWifiName()));
  QStringList names;
  for (const QString& network : networks_) names << network.trimmed();
  dialog->setComboBoxItems(names);
  // open() below does not block, so the choice arrives later through this connection, and this
  // object must still exist then.
  QObject::connect(dialog, &QInputDialog::textValueSelected, dialog,
                   [this](const QString& network) { join(network); });
  dialog->open();
  return true;
}

void SimulatedNetworks::join(const QString& network) {
  // The name changes before the notification goes out, so observers that ask for it get the new
  // one.
  wifi_->setName(network);
  platform::NotificationCenter::defaultCenter().post(kWifiNameChanged);
}

}  // namespace onboarding

#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "live/session/live_link_type.h"
#include "platform/ui/view.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace live {

// The thin white strip above the live picture: a battery gauge, a dot whose colour tells the
// kind of media link, and the throughput of the last second. It also throttles the battery
// queries of the live screen. Every refresh may be called from any thread; its view work runs
// later on the main thread.
class LiveTopView : public ui::View {
  Q_OBJECT

 public:
  // Link states the live session reports besides the P2P link kinds 0 (LAN), 1 (direct) and
  // 2 (through the P2P server's relay).
  static constexpr int32_t kRelayRegistered = LiveLinkTypeRelayRegistered;
  static constexpr int32_t kP2PConnecting = LiveLinkTypeP2PConnecting;

  explicit LiveTopView(QWidget* parent = nullptr);

  // The battery reply's payload: byte 0 is the level, signed, -1 while charging. An empty
  // payload (a device in low-power mode) leaves the gauge as it is.
  void refreshElectricQuantity(std::span<const uint8_t> payload);
  void refreshNetTypeColorLabel(int32_t netType);
  void refreshSpeedLabel(const QString& videoSpeedStr, const QString& audioSpeedStr);

  // Every read counts towards a process-wide counter; a read that takes it past 40 resets it,
  // clears the flag and answers false, which tells the live screen to ask for the battery.
  // Read on the main thread.
  bool isSendBatteryInstruction();
  void setIsSendBatteryInstruction(bool send) { isSendBatteryInstruction_ = send; }

  // Back to the look of a new bar; queued like the refreshes, so it follows those asked for
  // before it.
  void recoverUI();

  ui::ImageView* batBgImageView() const { return batBgImageView_; }
  ui::View* batValueView() const { return batValueView_; }
  ui::View* p2pNetTypeColorLabel() const { return p2pNetTypeColorLabel_; }
  ui::Label* speedLabel() const { return speedLabel_; }
  // The width of a full level bar.
  double batViewWidth() const { return batViewWidth_; }
  // Whether the outline shows the charging picture.
  bool isBatteryHighlighted() const { return batteryHighlighted_; }

  // The colour of the dot for a link state; transparent for states never sent.
  static QColor netTypeColor(int32_t netType);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupUI();
  void layoutSubviews();
  void setBatteryHighlighted(bool highlighted);
  void showLevel(int8_t level);

  ui::ImageView* batBgImageView_;
  ui::View* batValueView_;
  ui::View* p2pNetTypeColorLabel_;
  ui::Label* speedLabel_;
  double batViewWidth_ = 0;
  // The level bar's share of `batViewWidth_`; above 1 for readings above 100.
  double levelFraction_ = 1;
  bool batteryHighlighted_ = false;
  bool isSendBatteryInstruction_ = true;
};

}  // namespace live

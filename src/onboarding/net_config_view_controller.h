#pragma once

#include <QProgressBar>
#include <atomic>
#include <memory>
#include <thread>

#include "link/connect_sever_manager_delegate.h"
#include "onboarding/first_time_config.h"
#include "platform/main_queue.h"
#include "platform/reachability.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace onboarding {

// The older set-up screen: sends the Wi-Fi by the datagram-length coding with a fresh device
// name, finds the device by that name through DNS-SD, asks it for its uid over UDP, and hands
// the uid to the device list to add. 120 s at most.
class NetConfigViewController : public ui::ViewController,
                                public ui::TextFieldDelegate,
                                public devlink::ConnectSeverManagerDelegate {
  Q_OBJECT
 public:
  static constexpr int kConfigTimeout = 120;

  NetConfigViewController();
  ~NetConfigViewController() override;

  void clickStartButton();
  void udpConfigSuccessWithDevUID(const std::string& uid) override;
  bool textFieldShouldReturn(ui::TextField* field) override;

  ui::TextField* ssidTF() const { return ssidTF_; }
  ui::TextField* pwdTF() const { return pwdTF_; }
  ui::TextField* devTF() const { return devTF_; }
  ui::Button* startButton() const { return startButton_; }
  QProgressBar* progressView() const { return progressView_; }
  bool isSearching() const { return searching_; }
  int queries() const { return queries_.load(); }
  // Whether a query's thread is held: running, or ended and not yet joined.
  bool isQuerying() const { return query_.joinable(); }
  int timeOutCount() const { return timeOutCount_; }
  // Whether this run's sender is still sending.
  bool isTransmitting() const { return firstTimeConfig_ && firstTimeConfig_->isTransmitting(); }

  // The device name of a run: the time in tenths of a second since 1970.
  static QString newDeviceName();
  // Only a dotted IPv4 address can be queried.
  static bool isQueryableAddress(const QString& address);
  // Seconds the query for the uid may take once `elapsed` of the run's seconds have passed:
  // what is left of the run, but never less than 1 s.
  static int queryTimeOut(int elapsed);

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void continueStartAction();
  void startTransmitting();
  void configTimeOut();
  void configurationSuccess(int run, const QString& address);
  void registerDeviceSuccess();
  void stopConfigurationSuccess();
  void stopConfiguration();
  void removeIndicatorView();
  void alert(const QString& title, const QString& message, std::function<void()> done = {});
  void layoutViews();
  void joinQuery();

  ui::Label* titleLabel_ = nullptr;
  ui::TextField* ssidTF_ = nullptr;
  ui::TextField* pwdTF_ = nullptr;
  ui::TextField* devTF_ = nullptr;
  ui::Label* ssidLabel_ = nullptr;
  ui::Label* pwdLabel_ = nullptr;
  ui::Label* devNameLabel_ = nullptr;
  ui::Button* startButton_ = nullptr;
  QProgressBar* progressView_ = nullptr;
  QWidget* activityBackView_ = nullptr;
  ui::ActivityIndicatorView* activity_ = nullptr;
  std::unique_ptr<platform::Reachability> wifiReachability_;
  std::unique_ptr<FirstTimeConfig> firstTimeConfig_;
  platform::TimerHandle mDnsTimer_;
  platform::TimerHandle configurationTimer_;
  int timeOutCount_ = 0;
  bool searching_ = false;
  // Counts runs; read where "deviceFound" is posted, so a find queued from one run is dropped
  // by the next.
  std::shared_ptr<std::atomic<int>> run_ = std::make_shared<std::atomic<int>>(0);
  // Asks the device for its uid; stopped and joined by joinQuery.
  std::jthread query_;
  std::atomic<int> queries_{0};
};

}  // namespace onboarding

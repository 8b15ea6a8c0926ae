// The live view's top bar, function panel and button strip, on a screen laid out as the live
// screen lays them out: the bar, a picture's place, the panel, and the bottom bar's place.
#include <functional>
#include <memory>

#include "devices/device_model.h"
#include "live/live_func_view.h"
#include "live/live_top_view.h"
#include "live/live_view_button_control_view.h"
#include "live_picture_place.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "screen_registry.h"
#include "ui_foundation/base_view_controller.h"

namespace live_panel_screens {

constexpr int kBottomBarHeight = 50;

// A live-like screen: the top bar, the picture's place, the panel over `panelHeight` (to the
// bottom bar's place when 0), each given its state by `dress`.
class LiveLikeScreen : public BaseViewController {
 public:
  using Dress = std::function<void(live::LiveTopView*, live::LiveFuncView*)>;
  LiveLikeScreen(Dress dress, int panelHeight) : dress_(std::move(dress)), panel_(panelHeight) {}

 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    top_ = new live::LiveTopView(this);
    picture_ = new screens::PicturePlace(QStringLiteral("live picture"), this);
    functions_ = new live::LiveFuncView(this);
    functions_->setupUI([](ui::Button*) {});
    layout();
    dress_(top_, functions_);
  }
  void resizeEvent(QResizeEvent*) override { layout(); }

 private:
  void layout() {
    if (!top_) return;
    const int below = screens::layOutTopBarAndPicture(top_, picture_, width());
    const int height = panel_ > 0 ? panel_ : this->height() - below - kBottomBarHeight;
    functions_->setGeometry(0, below, width(), height);
  }

  Dress dress_;
  int panel_;
  live::LiveTopView* top_ = nullptr;
  QWidget* picture_ = nullptr;
  live::LiveFuncView* functions_ = nullptr;
};

devices::DeviceModelPtr device(const char* type, bool shared, bool intercom) {
  auto model = std::make_shared<devices::DeviceModel>();
  model->device = QString::fromLatin1(type);
  model->name = QStringLiteral("Front door");
  model->isShare = shared;
  model->isVideo_intercom = intercom;
  return model;
}

void feedTopBar(live::LiveTopView* top, uint8_t level, int32_t link) {
  top->refreshElectricQuantity({&level, 1});
  top->refreshNetTypeColorLabel(link);
  top->refreshSpeedLabel(QStringLiteral("v:61.27kB/s"), QStringLiteral("a:1.95kB/s"));
}

void showLive(screens::Stage& stage, const QString& title, LiveLikeScreen::Dress dress,
              int panelHeight = 0) {
  auto screen = std::make_shared<LiveLikeScreen>(std::move(dress), panelHeight);
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle(title);
}

screens::Registrar doorbell("live_panel_doorbell", [](screens::Stage& stage) {
  showLive(stage, "Front door", [](live::LiveTopView* top, live::LiveFuncView* panel) {
    feedTopBar(top, 64, 1);
    panel->refreshUI(device("1", false, false));
  });
});

screens::Registrar lock("live_panel_lock_five", [](screens::Stage& stage) {
  showLive(stage, "Back door", [](live::LiveTopView* top, live::LiveFuncView* panel) {
    feedTopBar(top, 18, 0);
    panel->refreshUI(device("2", false, false));
  });
});

screens::Registrar sharedCamera("live_panel_shared_camera", [](screens::Stage& stage) {
  showLive(stage, "Garden", [](live::LiveTopView* top, live::LiveFuncView* panel) {
    feedTopBar(top, 0xff, 2);
    panel->refreshUI(device("3", true, false));
  });
});

// A low panel: five buttons on two pages, after the slide back to the first.
screens::Registrar lockOneRow("live_panel_lock_one_row", [](screens::Stage& stage) {
  showLive(
      stage, "Back door",
      [](live::LiveTopView* top, live::LiveFuncView* panel) {
        feedTopBar(top, 90, 1);
        panel->refreshUI(device("2", false, false));
      },
      110);
  stage.settle(800);
});

// A panel between one and two rows' height: the buttons shrink to half of it.
screens::Registrar lockShrunk("live_panel_lock_shrunk", [](screens::Stage& stage) {
  showLive(
      stage, "Back door",
      [](live::LiveTopView* top, live::LiveFuncView* panel) {
        feedTopBar(top, 90, 1);
        panel->refreshUI(device("2", false, false));
      },
      175);
});

// While the stream is being brought back the panel is dimmed and takes no touches.
screens::Registrar disabled("live_panel_disabled", [](screens::Stage& stage) {
  showLive(stage, "Front door", [](live::LiveTopView* top, live::LiveFuncView* panel) {
    top->refreshNetTypeColorLabel(live::LiveTopView::kP2PConnecting);
    panel->refreshUI(device("1", false, false));
    panel->setUserInteractionEnabled(false);
  });
});

// The top bar's states, one bar each: no reading yet, charging, full, 20 %, 21 %, and each link.
class TopBarStates : public BaseViewController {
 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    struct State {
      int level;  // -2: no reading
      int32_t link;
      const char* video;
    };
    const State states[] = {{-2, 10086, ""},         {-1, 10087, "v:0.00kB/s"},
                            {100, 0, "v:88.10kB/s"}, {20, 1, "v:40.02kB/s"},
                            {21, 2, "v:12.75kB/s"},  {150, 3, "v:120.33kB/s"}};
    int y = 20;
    for (const State& s : states) {
      auto* bar = new live::LiveTopView(this);
      bar->setGeometry(0, y, ui::Style::kScreenWidth, screens::kLiveTopBarHeight);
      if (s.level != -2) {
        const auto level = static_cast<uint8_t>(static_cast<int8_t>(s.level));
        bar->refreshElectricQuantity({&level, 1});
      }
      bar->refreshNetTypeColorLabel(s.link);
      if (*s.video) bar->refreshSpeedLabel(QString::fromLatin1(s.video), "a:1.95kB/s");
      y += screens::kLiveTopBarHeight + 12;
    }
  }
};

screens::Registrar topBars("live_top_bar", [](screens::Stage& stage) {
  auto screen = std::make_shared<TopBarStates>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle("Top bar");
});

class StripScreen : public BaseViewController {
 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    QList<live::LVBButtonModelPtr> records;
    for (uint32_t type = 1; type <= 5; ++type) records << live::LVBButtonModel::modelWithType(type);
    records[0]->selected = true;  // recording
    auto* strip = new live::LiveViewButtonControlView(records, this);
    strip->setGeometry(0, 0, ui::Style::kScreenWidth, 300);
  }
};

screens::Registrar strip("live_button_strip", [](screens::Stage& stage) {
  auto screen = std::make_shared<StripScreen>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle("Buttons");
});

}  // namespace live_panel_screens

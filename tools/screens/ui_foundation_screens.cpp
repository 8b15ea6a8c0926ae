// The UI foundation's pictures: the base screen and the common widgets.
#include <QPainter>

#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "screen_registry.h"
#include "ui_foundation/base_view_controller.h"
#include "ui_foundation/circle_progress_view.h"
#include "ui_foundation/my_alert_view.h"
#include "ui_foundation/my_indicator_view.h"
#include "ui_foundation/tips_alert_view.h"

namespace {

// The base screen filled with one table that the screen itself feeds.
class TableScreen : public BaseViewController,
                    public ui::TableViewDataSource,
                    public ui::TableViewDelegate {
 public:
  explicit TableScreen(ui::TableView::TableStyle style) : style_(style) {}

 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    table_ = new ui::TableView(style_, this);
    table_->setDataSource(this);
    table_->setDelegate(this);
  }
  void resizeEvent(QResizeEvent*) override {
    if (!table_) return;
    table_->setGeometry(rect());
    table_->reloadData();
  }

 private:
  ui::TableView::TableStyle style_;
  ui::TableView* table_ = nullptr;
};

// A settings-like list on the base screen: rows, accessories and a switch.
class SampleList : public TableScreen {
 public:
  SampleList() : TableScreen(ui::TableView::TableStyle::Grouped) {}

 protected:
  int numberOfSections(ui::TableView*) override { return 2; }
  int numberOfRows(ui::TableView*, int section) override { return section == 0 ? 3 : 2; }
  ui::TableViewCell* cellForRow(ui::TableView*, ui::IndexPath p) override {
    static const char* titles[2][3] = {{"Device name", "Time zone", "Alarm push"},
                                       {"Firmware version", "Delete device"}};
    static const char* details[2][3] = {{"Front door", "Europe/Berlin", ""}, {"2.4.1", ""}};
    auto* cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Value1);
    cell->textLabel()->setText(titles[p.section][p.row]);
    if (*details[p.section][p.row]) cell->detailTextLabel()->setText(details[p.section][p.row]);
    if (p.section == 0 && p.row == 2) {
      auto* toggle = new ui::Switch;
      toggle->setOn(true);
      cell->setAccessoryView(toggle);
    } else if (p.section == 1 && p.row == 1) {
      cell->textLabel()->setTextColor(ui::Style::danger());
    } else {
      cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
    }
    return cell;
  }
};

// Rows of clips downloading, each with its progress ring, as the event list shows them.
class Downloads : public TableScreen {
 public:
  Downloads() : TableScreen(ui::TableView::TableStyle::Plain) {}

 protected:
  int numberOfRows(ui::TableView*, int) override { return 3; }
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 72; }
  ui::TableViewCell* cellForRow(ui::TableView*, ui::IndexPath p) override {
    static const double progress[] = {0, 0.37, 1};
    static const char* titles[] = {"Doorbell pressed", "Motion detected", "Doorbell pressed"};
    static const char* times[] = {"Today 10:42", "Today 09:15", "Yesterday 18:03"};
    auto* cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle);
    cell->textLabel()->setText(titles[p.row]);
    cell->detailTextLabel()->setText(times[p.row]);
    auto* ring = new CircleProgressView(QRect(0, 0, 40, 40));
    ring->setLineWidth(3);
    ring->setProgressColor(QColor(18, 150, 219));
    ring->setProgressBackColor(QColor(225, 225, 228));
    ring->setProgress(progress[p.row]);
    cell->setAccessoryView(ring);
    return cell;
  }
};

// A caller-made alert button: a title over a hairline, as the screens build them.
class AlertButton : public ui::Button {
 public:
  AlertButton(const QString& title, bool strong, bool leftRule) : leftRule_(leftRule) {
    setTitle(title);
    setTitleFont(strong ? ui::Style::boldSystemFont(17) : ui::Style::systemFont(17));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    ui::Button::paintEvent(event);
    QPainter p(this);
    const QColor rule(0, 0, 0, 40);
    p.fillRect(QRectF(0, 0, width(), 0.5), rule);
    if (leftRule_) p.fillRect(QRectF(0, 0, 0.5, height()), rule);
  }

 private:
  bool leftRule_;
};

void showList(screens::Stage& stage, const QString& title) {
  auto screen = std::make_shared<SampleList>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle(title);
}

screens::Registrar baseScreen("ui_base_screen", [](screens::Stage& stage) {
  auto screen = std::make_shared<BaseViewController>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle("Device settings");
});

screens::Registrar baseScreenList("ui_base_screen_list",
                                  [](screens::Stage& stage) { showList(stage, "Front door"); });

screens::Registrar tip("ui_tip", [](screens::Stage& stage) {
  showList(stage, "Front door");
  auto* tip = new TipsAlertView;
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->showTipsWithContent("Settings saved");
});

screens::Registrar tipLong("ui_tip_long", [](screens::Stage& stage) {
  showList(stage, "Front door");
  auto* tip = new TipsAlertView;
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->showTipsWithContent("The device is offline. Check its power and Wi-Fi, then try again.");
});

MyAlertView* alertOver(screens::Stage& stage) {
  showList(stage, "Front door");
  auto* alert = new MyAlertView;
  QObject::connect(&stage.window(), &QObject::destroyed, alert, &QObject::deleteLater);
  return alert;
}

screens::Registrar alertMessage("ui_alert_message", [](screens::Stage& stage) {
  MyAlertView* alert = alertOver(stage);
  alert->setContentAlignment(1);
  alert->showWithTips("The share was sent to your friend.");
});

screens::Registrar alertOneButton("ui_alert_one_button", [](screens::Stage& stage) {
  MyAlertView* alert = alertOver(stage);
  alert->setLeftCustomView(new AlertButton("OK", true, false));
  alert->setContentAlignment(1);
  alert->showWithTips("A new firmware version is being installed. Keep the device powered.");
});

screens::Registrar alertTwoButtons("ui_alert_two_buttons", [](screens::Stage& stage) {
  MyAlertView* alert = alertOver(stage);
  alert->setLeftCustomView(new AlertButton("Refuse", false, false));
  alert->setRightCustomView(new AlertButton("Accept", true, true));
  alert->showWithTips("Anna wants to add you as a friend and share her front door camera.");
});

screens::Registrar indicator("ui_busy_indicator", [](screens::Stage& stage) {
  showList(stage, "Front door");
  auto* busy = new MyIndicatorView;
  QObject::connect(&stage.window(), &QObject::destroyed, busy, &QObject::deleteLater);
  busy->startAnimating();
});

screens::Registrar progressRings("ui_progress_ring", [](screens::Stage& stage) {
  auto screen = std::make_shared<Downloads>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle("Messages");
});

}  // namespace

// The UI foundation's pictures: the base screen and the common widgets.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "screen_registry.h"
#include "ui_foundation/base_view_controller.h"
#include "ui_foundation/circle_progress_view.h"
#include "ui_foundation/delay_filter_view.h"
#include "ui_foundation/detection_time_view.h"
#include "ui_foundation/image_manager_view_controller.h"
#include "ui_foundation/multiple_view.h"
#include "ui_foundation/my_alert_view.h"
#include "ui_foundation/my_indicator_view.h"
#include "ui_foundation/qv_layout.h"
#include "ui_foundation/select_mask_view.h"
#include "ui_foundation/select_time_view.h"
#include "ui_foundation/tips_alert_view.h"
#include "ui_foundation/title_and_enter_view.h"
#include "ui_foundation/title_and_switch_view.h"
#include "ui_foundation/un_done_view_controller.h"

namespace ui_foundation_screens {

// The base screen filled with one table that the screen itself feeds.
class TableScreen : public BaseViewController,
                    public ui::TableViewDataSource,
                    public ui::TableViewDelegate {
 public:
  // The style is only stored here, because the table itself is not created until viewDidLoad; a
  // subclass picks the style through this constructor.
  explicit TableScreen(ui::TableView::TableStyle style) : style_(style) {}

 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    // The screen owns the table as its Qt parent and also serves as its data source and delegate,
    // so a subclass fills the table just by overriding row methods such as numberOfRows and
    // cellForRow.
    table_ = new ui::TableView(style_, this);
    table_->setDataSource(this);
    table_->setDelegate(this);
  }
  void resizeEvent(QResizeEvent*) override {
    // A resize that arrives before viewDidLoad finds no table yet, so it has to be ignored.
    if (!table_) return;
    table_->setGeometry(rect());
    // The reload follows setGeometry so that the table already has its new size when it is told to
    // ask for its rows again.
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
  // These counts have to match the tables in cellForRow. Section 1 has two titles in an array of
  // three, so titles[1][2] is a null pointer, and a count of 3 there would let it be reached.
  int numberOfRows(ui::TableView*, int section) override { return section == 0 ? 3 : 2; }
  ui::TableViewCell* cellForRow(ui::TableView*, ui::IndexPath p) override {
    static const char* titles[2][3] = {{"Device name", "Time zone", "Alarm push"},
                                       {"Firmware version", "Delete device"}};
    // A row without a detail needs an empty string here, not a null pointer: the check below reads
    // the first character to decide whether to fill the detail label.
    static const char* details[2][3] = {{"Front door", "Europe/Berlin", ""}, {"2.4.1", ""}};
    auto* cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Value1);
    cell->textLabel()->setText(titles[p.section][p.row]);
    if (*details[p.section][p.row]) cell->detailTextLabel()->setText(details[p.section][p.row]);
    // Each row ends in one of three ways: "Alarm push" (0, 2) carries a switch, "Delete device"
    // (1, 1) has a danger-coloured title and no accessory, and the other three get the disclosure
    // indicator. Reordering the titles means changing these indices too.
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
  // The section is ignored, and the count equals the length of the three arrays in cellForRow,
  // which are indexed by row without a bounds check.
  int numberOfRows(ui::TableView*, int) override { return 3; }
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 72; }
  ui::TableViewCell* cellForRow(ui::TableView*, ui::IndexPath p) override {
    // The values run from 0 to 1 and cover the ring's two ends and a point between: nothing
    // loaded, 37 percent, and complete.
    static const double progress[] = {0, 0.37, 1};
    static const char* titles[] = {"Doorbell pressed", "Motion detected", "Doorbell pressed"};
    static const char* times[] = {"Today 10:42", "Today 09:15", "Yesterday 18:03"};
    auto* cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle);
    cell->textLabel()->setText(titles[p.row]);
    cell->detailTextLabel()->setText(times[p.row]);
    // At 40 by 40 the ring leaves 32 of the row's 72 units of height free, so heightForRow and
    // this size should be changed together.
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
  // `strong` selects the bold title. `leftRule` is for the right-hand button of a pair, whose left
  // edge is the line between the two.
  AlertButton(const QString& title, bool strong, bool leftRule) : leftRule_(leftRule) {
    setTitle(title);
    setTitleFont(strong ? ui::Style::boldSystemFont(17) : ui::Style::systemFont(17));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The base button paints first, so that the hairlines land on top of whatever it draws.
    ui::Button::paintEvent(event);
    QPainter p(this);
    const QColor rule(0, 0, 0, 40);
    // Half a logical unit is one physical pixel on a display with a scale factor of 2. The colour
    // is black at alpha 40 of 255, about 16 percent, so the line takes its tone from what lies
    // under it.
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

// Registrars are namespace-scope objects, so they are constructed during static initialisation,
// while the lambda runs only when the entry is rendered on a stage. The name is how tests find the
// entry, and it also becomes part of a GoogleTest parameter name, so it has to be unique and made
// of letters, digits and underscores.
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
  // The tip is created without a parent argument; with this attribute Qt deletes the widget once
  // it accepts a close.
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->showTipsWithContent("Settings saved");
});

// Half-way through its fade: the tip alone fades, the screen under it stays as it is.
screens::Registrar tipFading("ui_tip_fading", [](screens::Stage& stage) {
  showList(stage, "Front door");
  auto* tip = new TipsAlertView;
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->showTipsWithContent("Settings saved");
  // Passing the tip as the timer's context object cancels the call if the tip is destroyed within
  // the 300 ms, so the captured pointer is not used after that.
  QTimer::singleShot(300, tip, [tip] { tip->hide(); });
});

screens::Registrar tipLong("ui_tip_long", [](screens::Stage& stage) {
  showList(stage, "Front door");
  auto* tip = new TipsAlertView;
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->showTipsWithContent("The device is offline. Check its power and Wi-Fi, then try again.");
});

// Prepares the list and an alert that is not shown yet. The caller sets the alignment and buttons
// it wants and calls showWithTips last.
MyAlertView* alertOver(screens::Stage& stage) {
  showList(stage, "Front door");
  auto* alert = new MyAlertView;
  // The alert has no parent here, so its lifetime is tied to the stage's window by this
  // connection. As the alert is the receiver, Qt drops the connection if the alert goes first. The
  // deletion itself waits for the event loop.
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
  // Only the right button asks for the left rule: the pair then shares one vertical line, where
  // setting it on both would add another at the left button's outer edge.
  alert->setRightCustomView(new AlertButton("Accept", true, true));
  alert->showWithTips("Anna wants to add you as a friend and share her front door camera.");
});

screens::Registrar indicator("ui_busy_indicator", [](screens::Stage& stage) {
  showList(stage, "Front door");
  auto* busy = new MyIndicatorView;
  // Tied to the window in the same way as the alert in alertOver, since no parent is passed here
  // either.
  QObject::connect(&stage.window(), &QObject::destroyed, busy, &QObject::deleteLater);
  busy->startAnimating();
});

screens::Registrar progressRings("ui_progress_ring", [](screens::Stage& stage) {
  auto screen = std::make_shared<Downloads>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle("Messages");
});

// A snapshot as a doorbell takes it: a front door under a porch light at dusk.
QImage porchSnapshot(QSize size) {
  // A QImage created by size holds uninitialised pixels, so the wall gradient below has to cover
  // the whole rectangle before anything else is drawn.
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Positions are fractions of the width and height, so the same scene serves both the 750 by 560
  // photo and the 750 by 1334 live picture. The panel outline, the handle and the lamp's corner
  // radius keep fixed pixel sizes.
  const qreal w = size.width(), h = size.height();
  QLinearGradient wall(0, 0, 0, h);
  wall.setColorAt(0, QColor(92, 104, 122));
  wall.setColorAt(1, QColor(48, 54, 66));
  p.fillRect(image.rect(), wall);
  // Light falling from the lamp.
  QRadialGradient glow(QPointF(w * 0.7, h * 0.25), w * 0.6);
  glow.setColorAt(0, QColor(255, 214, 150, 150));
  // Both stops share one colour and differ only in alpha, 150 to 0, so the light fades into the
  // wall without a visible rim and leaves everything beyond the radius untouched.
  glow.setColorAt(1, QColor(255, 214, 150, 0));
  p.fillRect(image.rect(), glow);
  // The door with its frame, panels and handle.
  const QRectF door(w * 0.3, h * 0.18, w * 0.34, h * 0.72);
  // The frame is a larger rectangle painted before the door, which then covers its middle. At a
  // width of 750 it shows 18.75 pixels at the left, top and right and nothing at the foot, where
  // the door ends at 0.9 of the height, exactly on the floor line.
  p.fillRect(door.adjusted(-w * 0.025, -w * 0.025, w * 0.025, 0), QColor(226, 222, 214));
  QLinearGradient wood(door.topLeft(), door.topRight());
  wood.setColorAt(0, QColor(120, 52, 38));
  wood.setColorAt(1, QColor(150, 70, 50));
  p.fillRect(door, wood);
  p.setPen(QPen(QColor(90, 38, 28), 3));
  p.setBrush(Qt::NoBrush);
  // The panels start at 8 and 54 percent of the door's height and are 36 percent tall, so they end
  // at 44 and 90 percent, with a 10 percent gap between them.
  for (int row = 0; row < 2; ++row) {
    p.drawRect(QRectF(door.left() + door.width() * 0.15,
                      door.top() + door.height() * (0.08 + row * 0.46), door.width() * 0.7,
                      door.height() * 0.36));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 190, 90));
  p.drawEllipse(QPointF(door.right() - door.width() * 0.12, door.center().y()), 5, 5);
  // The lamp.
  p.setBrush(QColor(255, 236, 190));
  // The lamp spans 0.69 to 0.74 of the width and 0.20 to 0.29 of the height, which keeps the
  // centre of the glow (0.7, 0.25) inside it. Move the two together.
  p.drawRoundedRect(QRectF(w * 0.69, h * 0.2, w * 0.05, h * 0.09), 4, 4);
  // Floor and a doormat.
  p.fillRect(QRectF(0, h * 0.9, w, h * 0.1), QColor(70, 66, 60));
  // Drawn after the floor because the mat straddles its edge: it runs from 0.88 to 0.93 of the
  // height, while the floor starts at 0.9.
  p.fillRect(QRectF(w * 0.33, h * 0.88, w * 0.28, h * 0.05), QColor(150, 120, 80));
  return image;
}

screens::Registrar placeholder("ui_placeholder", [](screens::Stage& stage) {
  auto list = std::make_shared<SampleList>();
  auto nav = std::make_shared<ui::NavigationController>(list);
  stage.window().setRootViewController(nav);
  list->setTitle("Front door");
  nav->pushViewController(std::make_shared<UNDoneViewController>(), false);
});

// The share-time screen that asks the one time picker for the start of a share's window.
screens::Registrar timePicker("ui_time_picker", [](screens::Stage& stage) {
  showList(stage, "Share time");
  // The sheet is reached by reference through a static accessor, so this code does not own it. The
  // date is set before show() so that the wheel does not depend on an earlier use.
  SelectTimeView& sheet = SelectTimeView::shareManager();
  // Only the time is fixed at 8:30; the date is the day of the run.
  sheet.datePicker()->setDate(QDateTime(QDate::currentDate(), QTime(8, 30)));
  sheet.show();
});

// A host page with a photo whose long press brings up the selection pop-up.
class PhotoPage : public BaseViewController {
 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    photo_ = new ui::ImageView(this);
    photo_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    photo_->setImage(ui::Image(porchSnapshot({750, 560})));
    // Created after the photo, so as a later sibling it stacks above it.
    menu_ = new SelectMaskView({"Save to Photos", "Share with a friend"}, this);
  }
  void resizeEvent(QResizeEvent*) override {
    // Checking the photo is enough for the menu as well, since viewDidLoad creates both in one go.
    if (!photo_) return;
    // Multiplying before dividing matters in integer arithmetic: a width of 375 gives 375 * 560 /
    // 750 = 280, the photo's own proportions, whereas 560 / 750 alone would be 0.
    photo_->setGeometry(0, 60, width(), width() * 560 / 750);
    menu_->setGeometry(rect());
  }
  // As the pages that show the pop-up: Escape takes it down before it leaves the page.
  bool keyboardBack() override {
    // False says there was nothing to take down, leaving the key to its usual effect; true says
    // the key was used up on the menu.
    if (!menu_->isMenuShown()) return false;
    menu_->hideMenuView();
    return true;
  }

 public:
  SelectMaskView* menu_ = nullptr;

 private:
  ui::ImageView* photo_ = nullptr;
};

screens::Registrar selectionPopUp("ui_selection_popup", [](screens::Stage& stage) {
  auto page = std::make_shared<PhotoPage>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(page));
  page->setTitle("Snapshot");
  // menu_ is null until viewDidLoad has run, so this call has to come after the page has been put
  // into the window.
  page->menu_->showMenuView();
});

// The rows of a share's editing screen: two text rows and the permission switches.
class ShareForm : public BaseViewController {
 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    auto* name = new TitleAndEnterView;
    name->titleLabel()->setText("Name");
    name->textField()->setPlaceholderText("A name for this share");
    name->textField()->setText("Family");
    auto* note = new TitleAndEnterView;
    note->titleLabel()->setText("Note");
    note->textField()->setPlaceholderText("Optional");
    enters_ = {name, note};
    const char* titles[] = {"Video", "Intercom", "Playback", "Alarms"};
    for (int i = 0; i < 4; ++i) {
      auto* row = new TitleAndSwitchView;
      row->titleLabel()->setText(titles[i]);
      // Every switch is on except the one at index 2, "Playback", so the picture shows both
      // states.
      row->switchButton()->setOn(i != 2);
      switches_.append(row);
    }
    // The rows were created without a parent; this puts them on the screen and hands their
    // ownership to it.
    for (QWidget* row : enters_ + switches_) row->setParent(this);
  }
  void resizeEvent(QResizeEvent*) override {
    // No null check is needed: before viewDidLoad both lists are empty and the loops do nothing.
    // Text rows are 50 high but step by 49, overlapping by one unit, so they sit at 20 and 69. The
    // extra 30 then puts the switches at 148, 198, 248 and 298.
    int y = 20;
    for (QWidget* row : enters_) {
      row->setGeometry(0, y, width(), 50);
      y += 49;
    }
    y += 30;
    for (QWidget* row : switches_) {
      row->setGeometry(0, y, width(), 50);
      y += 50;
    }
  }

 private:
  QList<QWidget*> enters_;
  QList<QWidget*> switches_;
};

screens::Registrar formRows("ui_form_rows", [](screens::Stage& stage) {
  auto form = std::make_shared<ShareForm>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(form));
  form->setTitle("Edit share");
});

// An alarm settings screen made of the settings rows: the detection window, a delay and two
// three-way choices (one chosen, one not yet).
class AlarmRows : public BaseViewController {
 public:
  DetectionTimeView* window_ = nullptr;

 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    window_ = new DetectionTimeView;
    window_->titleLabel()->setText("Detection time");
    window_->delayDetectionTimeWithStartTime(485, 1320);
    auto* fresh = new DetectionTimeView;
    fresh->titleLabel()->setText("Quiet hours");
    auto* delay = new DelayFilterView;
    delay->titleLabel()->setText("Delay (s)");
    delay->textField()->setText("30");
    auto* motion = new MultipleView;
    motion->titleLabel()->setText("Motion");
    motion->setSelectState(2);
    auto* sound = new MultipleView;
    sound->titleLabel()->setText("Sound");
    // This order is the order from top to bottom, and resizeEvent relies on index 1 being the row
    // that ends the first group.
    rows_ = {window_, fresh, delay, motion, sound};
    for (QWidget* row : rows_) row->setParent(this);
  }
  void resizeEvent(QResizeEvent*) override {
    int y = 20;
    for (QWidget* row : rows_) {
      row->setGeometry(0, y, width(), 50);
      // The comparison binds tighter than the conditional, so the second row adds 70 and the
      // others 51. With rows 50 high, that leaves a gap of one unit between neighbours and 20
      // after the second; the tops are 20, 71, 141, 192 and 243.
      y += row == rows_[1] ? 70 : 51;
    }
  }

 private:
  QList<QWidget*> rows_;
};

std::shared_ptr<AlarmRows> showAlarmRows(screens::Stage& stage) {
  auto screen = std::make_shared<AlarmRows>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle("Alarm settings");
  // Returned so that a caller can go on to drive window_, as the wheel picture does.
  return screen;
}

screens::Registrar settingRows("ui_setting_rows",
                               [](screens::Stage& stage) { showAlarmRows(stage); });

screens::Registrar detectionWheel("ui_detection_time_wheel", [](screens::Stage& stage) {
  auto screen = showAlarmRows(stage);
  // window_ is set in viewDidLoad, so it can be used only after showAlarmRows has installed the
  // screen. The picker gets its time before the end button is pressed from code.
  screen->window_->datePicker()->setDate(QDateTime(QDate::currentDate(), QTime(22, 0)));
  screen->window_->clickButton(DetectionTimeView::kEndTag);
});

// A full-screen picture on the bare page: no bars.
class PhotoViewer : public ImageManagerViewController {
 protected:
  void viewDidLoad() override {
    ImageManagerViewController::viewDidLoad();
    // The explicit this-> is required: the local variable hides the member function of the same
    // name, even within its own initialiser.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    photo_ = new ui::ImageView(this);
    photo_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    photo_->setImage(ui::Image(porchSnapshot({750, 560})));
  }
  void resizeEvent(QResizeEvent*) override {
    if (photo_) photo_->setGeometry(rect());
  }

 private:
  ui::ImageView* photo_ = nullptr;
};

screens::Registrar imageManager("ui_image_manager", [](screens::Stage& stage) {
  auto list = std::make_shared<SampleList>();
  auto nav = std::make_shared<ui::NavigationController>(list);
  stage.window().setRootViewController(nav);
  list->setTitle("Snapshots");
  nav->pushViewController(std::make_shared<PhotoViewer>(), false);
});

// The dark blur behind a bar of controls over a live picture, as the live view shows them.
class BlurBar : public ui::ViewController {
 protected:
  void viewDidLoad() override {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // black set above would not be filled in.
    setAutoFillBackground(true);
    picture_ = new ui::ImageView(this);
    picture_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    picture_->setImage(ui::Image(porchSnapshot({750, 1334})));
    bar_ = new QWidget(this);
    // The buttons are created after this call, so they stack above any child widget the blur adds
    // to the bar.
    addBlurEffectView(bar_);
    const char* labels[] = {"Talk", "Unlock", "Record", "Snapshot"};
    for (const char* text : labels) {
      auto* button = new ui::Button(bar_);
      button->setTitle(text);
      button->setTitleColor(Qt::white);
      button->setTitleFont(ui::Style::systemFont(15));
      buttons_.append(button);
    }
  }
  void resizeEvent(QResizeEvent*) override {
    // This also guards the division below: until viewDidLoad has run there are no buttons, and the
    // width would be divided by zero.
    if (!picture_) return;
    picture_->setGeometry(rect());
    bar_->setGeometry(0, height() - 110, width(), 110);
    // Integer division drops the remainder: a width of 375 gives four buttons of 93, leaving 3
    // units free at the right.
    const int each = width() / int(buttons_.size());
    // The buttons take the upper 80 of the bar's 110 units, so the lowest 30 show only the blur.
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(i * each, 0, each, 80);
  }

 private:
  ui::ImageView* picture_ = nullptr;
  QWidget* bar_ = nullptr;
  QList<ui::Button*> buttons_;
};

screens::Registrar blur("ui_dark_blur", [](screens::Stage& stage) {
  // The page is the root itself, with no navigation controller around it, so the picture reaches
  // the window's top edge.
  stage.window().setRootViewController(std::make_shared<BlurBar>());
});

}  // namespace ui_foundation_screens

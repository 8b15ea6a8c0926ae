/*
 * Runs a screen of two pages, an event list and a clip library, and opens a player for the clips
 * they pick. eventListVC() and localVMVC() make the pages when first asked, and both pages get the
 * same Players object, which passes their play requests back to the screen. viewDidLoad() puts
 * both pages into the view with the list in front; from then on cutoverViewController() does the
 * switching. currentVC_ records the page in front and is also what childForAppearance() returns,
 * while segment_ stays null until viewDidLoad() has run.
 */
#include "alarm_log_manager_view_controller.h"

#include "event_list1_view_controller.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/style.h"
#include "play_rec_video_view_controller.h"

namespace events {

// Both pages' clips come here.
class AlarmLogManagerViewController::Players : public EventList1ViewControllerDelegate,
                                               public LocalVideoManagerViewControllerDelegate {
 public:
  explicit Players(AlarmLogManagerViewController& screen) : screen_(screen) {}
  void playRecordVideoWithVideoPath(const QString& path) override {
    screen_.playRecordVideoWithVideoPath(path);
  }
  void playRecordVideoWithVideoModel(const LocalVideoModel& model) override {
    screen_.playRecordVideoWithVideoModel(model);
  }

 private:
  // A plain reference, since the screen owns this object through players_; a shared pointer back
  // would keep both alive for good.
  AlarmLogManagerViewController& screen_;
};

AlarmLogManagerViewController::AlarmLogManagerViewController(LibraryMaker makeLibrary)
    : makeLibrary_(std::move(makeLibrary)), players_(std::make_shared<Players>(*this)) {}

// The page pointers are members, so they are released before the widget base deletes its remaining
// children. A page destroyed then has already left the child list and is not deleted twice.
AlarmLogManagerViewController::~AlarmLogManagerViewController() { DLOG("dealloc"); }

std::shared_ptr<EventList1ViewController> AlarmLogManagerViewController::eventListVC() {
  if (!eventListVC_) {
    eventListVC_ = std::make_shared<EventList1ViewController>();
    eventListVC_->setDelegate(std::static_pointer_cast<EventList1ViewControllerDelegate>(players_));
  }
  return eventListVC_;
}

// The maker runs on the first call only, and its result is kept. viewDidLoad() uses that result
// unchecked, so the maker has to return a page.
std::shared_ptr<ui::ViewController> AlarmLogManagerViewController::localVMVC() {
  if (!localVMVC_)
    localVMVC_ =
        makeLibrary_(std::static_pointer_cast<LocalVideoManagerViewControllerDelegate>(players_));
  return localVMVC_;
}

void AlarmLogManagerViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Without this attribute a plain QWidget subclass does not paint the background its style sheet
  // sets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("background-color: white;");
  setHideBackButton(true);
  navigationItem()->setLeftBarButtonItem(nullptr);
  segment_ = new ui::SegmentedControl({platform::Strings::get("HistoryViewLanguage46"),
                                       platform::Strings::get("LocalVideoViewLanguage1")});
  segment_->setProperty("tag", kSegmentTag);
  segment_->setBackgroundColor(Qt::transparent);
  segment_->setTitleFont(ui::Style::systemFont(17));
  segment_->setTitleColors(Qt::white, ui::Style::accent());
  segment_->setTintColor(Qt::white);
  // Sized to its titles, and never narrower than the 200 points it starts at.
  segment_->resize(std::max(200, segment_->sizeHint().width()),
                   qRound(ui::Style::kNavigationBarHeight * 0.7));
  connect(segment_, &ui::SegmentedControl::valueChanged, this,
          [this] { selectViewControllerWithIndex(segment_->selectedSegmentIndex()); });
  navigationItem()->setTitleView(segment_);
  auto list = eventListVC();
  list->setParentViewController(this);
  list->setParent(this);
  // Set directly and not through cutoverViewController(), because there is no earlier page to
  // leave.
  currentVC_ = list;
  list->loadViewIfNeeded();
  // setParent() hides a widget, so the page in front has to be shown explicitly.
  list->show();
  auto library = localVMVC();
  library->setParentViewController(this);
  library->setParent(this);
  library->loadViewIfNeeded();
  library->hide();
  layoutPages();
}

void AlarmLogManagerViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  layoutPages();
}

void AlarmLogManagerViewController::layoutPages() {
  // Tests the members instead of calling the getters: a resize that comes before viewDidLoad()
  // must not create the pages.
  if (eventListVC_) eventListVC_->setGeometry(rect());
  if (localVMVC_) localVMVC_->setGeometry(rect());
}

// With two pages, the one not asked for is taken as the one to leave: index 1 goes from the list
// to the library.
void AlarmLogManagerViewController::selectViewControllerWithIndex(int index) {
  if (index == 0)
    cutoverViewController(localVMVC(), eventListVC());
  else if (index == 1)
    cutoverViewController(eventListVC(), localVMVC());
}

void AlarmLogManagerViewController::cutoverViewController(
    const std::shared_ptr<ui::ViewController>& from,
    const std::shared_ptr<ui::ViewController>& to) {
  // Choosing the page already in front would otherwise send disappearance calls to the page that
  // is already hidden.
  if (to == currentVC_) return;
  // The pages hear their appearance as the platform's transition tells them: the event list
  // takes and gives back the device link on it.
  const bool shown = appearance() == Appearance::Appeared;
  if (shown) {
    from->beginAppearanceTransition(false, false);
    to->beginAppearanceTransition(true, false);
  }
  // The new page is shown on top before the old one hides, so the screen is never without a page.
  to->show();
  to->raise();
  from->hide();
  // Updated before the transitions end, so code that runs from the end calls already finds the new
  // page in currentVC_.
  currentVC_ = to;
  if (shown) {
    from->endAppearanceTransition();
    to->endAppearanceTransition();
  }
}

void AlarmLogManagerViewController::selectAlarmLogViewController() {
  // Before viewDidLoad() there is no control to move, and none is needed: the list is the page it
  // starts with.
  if (segment_ && segment_->selectedSegmentIndex() != 0) {
    segment_->setSelectedSegmentIndex(0);
    // Called directly so that the switch does not depend on the control signalling a change made
    // in code. If it does signal, the second call returns early because the list is already in
    // front.
    selectViewControllerWithIndex(0);
  }
  eventListVC()->reloadEventListData();
}

void AlarmLogManagerViewController::playRecordVideoWithVideoPath(const QString& path) {
  DLOG("play %s", qPrintable(path));
  auto player = std::make_shared<PlayRecVideoViewController>();
  // The clip is set before the player is presented, so it is there by the time the player comes
  // up.
  player->setVideoPath(path);
  presentViewController(std::make_shared<ui::NavigationController>(player), true);
}

void AlarmLogManagerViewController::playRecordVideoWithVideoModel(const LocalVideoModel& model) {
  auto player = std::make_shared<PlayRecVideoViewController>();
  player->setVideoFileModel(model);
  presentViewController(std::make_shared<ui::NavigationController>(player), true);
}

void AlarmNavigatorEntry::selectAlarmLogViewController(ui::ViewController* messagesRoot) {
  // A null root or another kind of controller makes the cast give null, and the request is
  // dropped.
  if (auto* alarms = dynamic_cast<AlarmLogManagerViewController*>(messagesRoot))
    alarms->selectAlarmLogViewController();
}

}  // namespace events

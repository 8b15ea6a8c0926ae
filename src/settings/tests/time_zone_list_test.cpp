/*
 * Covers the time zone list from its XML file to the model a picked row changes. The first tests
 * read and search the list directly; the rest drive the list screen over a navigation stack.
 * Searches there are queued in the fixture and run only when a test runs them, so their finishing
 * order can be chosen. Results are checked after the main queue has been drained.
 */
#include "settings/time_zone_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>

#include "platform/ui/table_view.h"
#include "settings/time_zone_selected_view_controller.h"
#include "settings_world.h"

namespace settings {
namespace {

using platform::testing::waitUntil;
using namespace settings::testing;

TEST(TimeZoneListFile, TheShippedListParsesAndEveryIdIsKnownHere) {
  const auto entries = TimeZoneList::read(TimeZoneList::path());
  ASSERT_GT(entries.size(), 300u);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    // Validity is asked of the time zone data Qt finds on the running machine, so the outcome
    // depends on that data as well as on the list.
    EXPECT_TRUE(QTimeZone(e.id.toUtf8()).isValid()) << e.id.toStdString();
    EXPECT_TRUE(e.id.contains('/') && !e.id.startsWith("Etc/")) << e.id.toStdString();
    // "Location (Area)", blanks for underscores.
    const QString location = e.id.section('/', -1).replace('_', ' ');
    // For America/Argentina/Buenos_Aires the last id section gives "Buenos Aires", so the name has
    // to begin with "Buenos Aires (".
    EXPECT_TRUE(e.name.startsWith(location + " (")) << e.name.toStdString();
    if (i > 0) {
      EXPECT_LE(entries[i - 1].name, e.name);
    }
  }
}

TEST(TimeZoneListFile, MissingBrokenAndUnknownEntries) {
  QTemporaryDir dir;
  // The file object closes when the lambda returns, which flushes the text before the returned
  // path is read.
  auto write = [&](const char* name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
  };
  EXPECT_TRUE(TimeZoneList::read(dir.filePath("none.xml")).empty());
  EXPECT_TRUE(
      TimeZoneList::read(write("broken.xml", R"(<zones><timezone id="Europe/Paris" name="Paris")"))
          .empty());
  // Two of the five entries survive: an unknown id, a missing name and the differently cased
  // TimeZone tag each drop theirs, while nesting, an extra attribute and inner text do no harm.
  // Paris stays ahead of Kathmandu, so reading keeps file order and does not sort. The raw string
  // needs its xml delimiter because the names contain a parenthesis followed by a quote, which
  // would end a plain one.
  const auto entries = TimeZoneList::read(write("mixed.xml", R"xml(<zones>
      <timezone id="Europe/Paris" name="Paris (Europe)"/>
      <timezone id="Mars/Olympus" name="Olympus (Mars)"/>
      <timezone id="Asia/Tokyo"/>
      <group><timezone id="Asia/Kathmandu" name="Kathmandu (Asia)" extra="x">text</timezone></group>
      <TimeZone id="Europe/Rome" name="Rome (Europe)"/>
    </zones>)xml"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "Europe/Paris");
  EXPECT_EQ(entries[1].id, "Asia/Kathmandu");
  EXPECT_EQ(entries[1].abbreviation,
            QTimeZone("Asia/Kathmandu").abbreviation(QDateTime::currentDateTimeUtc()));
}

TEST(TimeZoneListFile, SearchLooksAtNamesOnlyIgnoringCaseInListOrder) {
  const std::vector<TimeZoneEntry> entries = {
      {"America/Argentina/Buenos_Aires", "Buenos Aires (America/Argentina)", "-03"},
      {"Europe/Berlin", "BERLIN (Europe)", "CET"},
      {"Asia/Tokyo", "Tokyo (Asia)", "JST"},
      {"Europe/Busingen", "Busingen (Europe)", "CET"},
  };
  // Reduces the hits to their names in the order returned, so each comparison checks the order as
  // well as the matches.
  auto names = [&](const QString& text) {
    QStringList out;
    for (const auto& e : TimeZoneList::search(entries, text)) out << e.name;
    return out;
  };
  EXPECT_EQ(names("ber"), QStringList{"BERLIN (Europe)"});
  EXPECT_EQ(names("bu"), (QStringList{"Buenos Aires (America/Argentina)", "Busingen (Europe)"}));
  EXPECT_EQ(names("EUROPE"), (QStringList{"BERLIN (Europe)", "Busingen (Europe)"}));
  EXPECT_TRUE(names("Buenos_Aires").isEmpty()) << "ids are not searched";
  EXPECT_TRUE(names("JST").isEmpty()) << "abbreviations are not searched";
  // An empty text matches nothing here, so showing the whole list for a cleared search field is
  // left to the screen.
  EXPECT_TRUE(names("").isEmpty());
}

// The list screen over a stand-in time zone screen, its searches run when the test says.
class TimeZoneListScreen : public ScreenTest {
 protected:
  // The model starts with known values, so a test can tell a stored pick from an untouched model.
  // Each search the screen starts lands in jobs_ instead of running.
  std::shared_ptr<TimeZoneSelectedViewController> open() {
    model_ = deviceModelFor(devsim::CloudDevices::kSecondDoorbell);
    model_->time_zone = 480;
    model_->city = "Shanghai (Asia)";
    model_->timeZoneString = "CST";
    auto screen = std::make_shared<TimeZoneSelectedViewController>(
        [this](std::function<void()> work) { jobs_.push_back(std::move(work)); });
    screen->setDevModel(model_);
    screen->setSelectedBlock([this] { ++selected_; });
    nav_->pushViewController(screen, false);
    EXPECT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
    return screen;
  }
  // Each job is taken out of the queue before it runs, so one that queues another leaves the
  // vector valid and the loop picks up the newcomer. Draining the main queue then lets the results
  // reach the screen. A failed assertion here ends only this helper, not the calling test.
  void search(TimeZoneSelectedViewController& screen, const QString& text) {
    screen.searchBarTextDidChange(text);
    while (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
      job();
    }
    ASSERT_TRUE(platform::testing::drainMainQueue());
  }

  devices::DeviceModelPtr model_;
  std::vector<std::function<void()>> jobs_;
  int selected_ = 0;
};

// Typing again does not remove the earlier search from the queue, so both run. The late result for
// "a" must be dropped, or it would replace the single match for "kath".
TEST_F(TimeZoneListScreen, OnlyTheNewestSearchReachesTheTable) {
  auto screen = open();
  const size_t all = screen->shownList().size();
  ASSERT_GT(all, 300u);
  screen->searchBarTextDidChange("a");
  screen->searchBarTextDidChange("kath");
  ASSERT_EQ(jobs_.size(), 2u);
  jobs_[1]();  // the newer search ends first,
  jobs_[0]();  // the older one last
  jobs_.clear();
  ASSERT_TRUE(platform::testing::drainMainQueue());
  ASSERT_EQ(screen->shownList().size(), 1u);
  EXPECT_EQ(screen->shownList()[0].id, "Asia/Kathmandu");
  EXPECT_EQ(screen->searchTableView()->numberOfRows(0), 1);

  // Clearing the text shows the whole list at once, without a search.
  screen->searchBarTextDidChange("");
  EXPECT_TRUE(jobs_.empty());
  EXPECT_FALSE(screen->isSearch());
  EXPECT_EQ(screen->searchTableView()->numberOfRows(0), int(all));
}

TEST_F(TimeZoneListScreen, PickingStoresTheZonesOffsetNow) {
  // One instant serves every expected offset and abbreviation, so the expectations agree with each
  // other.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // One of the two is in daylight time whatever the date.
  const QByteArray summer =
      QTimeZone("Europe/Berlin").isDaylightTime(now) ? "Europe/Berlin" : "Australia/Sydney";
  const QTimeZone summerZone(summer);
  ASSERT_TRUE(summerZone.isDaylightTime(now));
  const struct {
    QString search;
    QString id;
    qint64 minutes;
  } cases[] = {
      {"kathmandu", "Asia/Kathmandu", 345},
      {"marquesas", "Pacific/Marquesas", -570},
      {QString(summer).section('/', -1), QString(summer), summerZone.offsetFromUtc(now) / 60},
  };
  for (const auto& c : cases) {
    auto screen = open();
    search(*screen, c.search);
    ASSERT_FALSE(screen->shownList().empty()) << c.id.toStdString();
    EXPECT_EQ(screen->shownList()[0].id, c.id);
    screen->didSelectRow(screen->searchTableView(), {0, 0});
    EXPECT_EQ(model_->time_zone, c.minutes) << c.id.toStdString();
    EXPECT_EQ(model_->city, screen->shownList()[0].name);
    EXPECT_EQ(model_->timeZoneString, QTimeZone(c.id.toUtf8()).abbreviation(now));
    EXPECT_EQ(selected_, 1);
    // Picking also leaves the screen. The next round pushes a new one, so the stack has to be back
    // at the list first, and the callback count restarts at zero.
    ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
    selected_ = 0;
  }
  // Shows that the daylight case proves something: were the two offsets equal, storing the
  // standard one would pass too.
  EXPECT_NE(summerZone.offsetFromUtc(now), summerZone.standardTimeOffset(now));
}

TEST_F(TimeZoneListScreen, AKeyboardLiftsTheListsBottomForGood) {
  auto screen = open();
  ui::TableView* table = screen->searchTableView();
  const QRect full = screen->view()->rect();
  EXPECT_EQ(table->geometry(), full);
  screen->keyBoardWillShow(QRect(0, full.height() - 260, full.width(), 260));
  EXPECT_EQ(table->geometry(), full.adjusted(0, 0, 0, -260));
  // The last zone can be scrolled into the part the keyboard leaves.
  const int last = table->numberOfRows(0) - 1;
  table->scrollToRow({0, last}, ui::TableView::ScrollPosition::Bottom, false);
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), (ui::IndexPath{0, last}));
  // The row's rectangle is in content coordinates, so the scroll offset is subtracted before
  // comparing it with the visible height.
  EXPECT_LE(table->rectForRow({0, last}).bottom() - table->verticalScrollBar()->value(),
            table->viewport()->height());
  // Nothing lowers it when the keyboard goes, nor when the window is laid out anew.
  screen->resize(screen->width(), screen->height() + 1);
  EXPECT_EQ(table->height(), screen->view()->height() - 260);
}

TEST_F(TimeZoneListScreen, LeavingWithBackWritesNothing) {
  auto screen = open();
  // The search has run and its match is on show, but no row is chosen. Filtering alone must leave
  // the values set in open() as they were and the callback uncalled.
  search(*screen, "kath");
  nav_->popViewController(false);
  EXPECT_EQ(model_->time_zone, 480);
  EXPECT_EQ(model_->city, "Shanghai (Asia)");
  EXPECT_EQ(model_->timeZoneString, "CST");
  EXPECT_EQ(selected_, 0);
}

}  // namespace
}  // namespace settings

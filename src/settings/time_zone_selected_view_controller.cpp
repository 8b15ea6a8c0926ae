/*
 * Shows the zone list with a search field and writes the tapped zone into the record it was given.
 * Searches run through runner_ on copies of the data and come back on the main queue, where a
 * generation number lets only the newest one reach the table. shownList() picks between the full
 * list and the hits, and the row count, the cells and the taps all go through it. The record must
 * be set before a row is tapped.
 */
#include "settings/time_zone_selected_view_controller.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QTimeZone>

#include "platform/background_pool.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"

namespace settings {

namespace {

const QString kCellIdentify = QStringLiteral("CellIdentify");

}  // namespace

// An empty runner falls back to the global background pool.
TimeZoneSelectedViewController::TimeZoneSelectedViewController(SearchRunner runner)
    : runner_(runner ? std::move(runner) : [](std::function<void()> work) {
        platform::BackgroundPool::global().async(std::move(work));
      }) {}

void TimeZoneSelectedViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setAutoFillBackground(true);
  QPalette p = view()->palette();
  p.setColor(QPalette::Window, Qt::white);
  view()->setPalette(p);

  searchTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, view());
  searchTableView_->setDataSource(this);
  searchTableView_->setDelegate(this);
  searchTableView_->setSectionHeaderHeight(0);
  searchTableView_->registerCell(kCellIdentify, [] {
    return new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle, kCellIdentify);
  });
  searchBar_ = new ui::TextField;
  searchBar_->setPlaceholderText(platform::Strings::get("SetgingViewLanguage35"));
  searchBar_->setPlaceholderColor(QColor(120, 120, 120));
  searchBar_->setFixedHeight(kSearchBarHeight);
  searchBar_->setClearButtonEnabled(true);
  searchBar_->setStyleSheet(
      "background: rgb(211,211,211); border: 7px solid rgb(211,211,211); border-radius: 10px;");
  connect(searchBar_, &ui::TextField::editingChanged, this,
          [this] { searchBarTextDidChange(searchBar_->text()); });
  connect(searchBar_, &QLineEdit::returnPressed, this, [this] { searchBarSearchButtonClicked(); });
  searchTableView_->setTableHeaderView(searchBar_);
  layoutTable();
  getLocalDataSource();
  QInputMethod* input = QGuiApplication::inputMethod();
  connect(input, &QInputMethod::visibleChanged, this, [this, input] {
    if (input->isVisible()) keyBoardWillShow(input->keyboardRectangle().toRect());
  });
}

void TimeZoneSelectedViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad has made the table.
  if (searchTableView_) layoutTable();
}

void TimeZoneSelectedViewController::keyBoardWillShow(const QRect& keyboardBounds) {
  // Nothing lowers it again when the keyboard goes.
  keyboardHeight_ = keyboardBounds.height();
  layoutTable();
}

void TimeZoneSelectedViewController::layoutTable() {
  // Only the bottom edge moves: a view 600 high with a keyboard of 250 leaves the table 350.
  searchTableView_->setGeometry(view()->rect().adjusted(0, 0, 0, -keyboardHeight_));
}

void TimeZoneSelectedViewController::getLocalDataSource() {
  timeZoneArr_ = TimeZoneList::read(TimeZoneList::path());
  searchTableView_->reloadData();
}

ui::TableViewCell* TimeZoneSelectedViewController::cellForRow(ui::TableView* table,
                                                              ui::IndexPath path) {
  ui::TableViewCell* cell = table->dequeueReusableCell(kCellIdentify);
  // Not range-checked: the row has to come from numberOfRows(), which counts the same list. Hence
  // the reload after each change of list.
  const TimeZoneEntry& entry = shownList()[size_t(path.row)];
  cell->textLabel()->setText(entry.name);
  cell->detailTextLabel()->setText(entry.abbreviation);
  return cell;
}

void TimeZoneSelectedViewController::searchBarTextDidChange(const QString& text) {
  if (text.isEmpty()) {
    isSearch_ = false;
    // Makes a search still running out of date, so its hits are dropped when they arrive.
    ++searchGeneration_;
    searchTableView_->reloadData();
    return;
  }
  isSearch_ = true;
  startSearchWithString(text);
}

void TimeZoneSelectedViewController::searchBarSearchButtonClicked() {
  // Return on an emptied field leaves isSearch_ false, so the full list stays visible although
  // this search finds nothing.
  startSearchWithString(searchBar_->text());
}

void TimeZoneSelectedViewController::startSearchWithString(const QString& text) {
  // The old hits go at once; the table stays empty until the new ones are published.
  resultDataSource_.clear();
  searchTableView_->reloadData();
  // If "a" starts as search 1 and "ab" as search 2, hits of 1 that arrive last no longer match the
  // counter and are ignored.
  const quint64 generation = ++searchGeneration_;
  // The worker fills a list of its own; only the newest search's list reaches the table.
  runner_([weak = std::weak_ptr<TimeZoneSelectedViewController>(
               std::static_pointer_cast<TimeZoneSelectedViewController>(shared_from_this())),
           entries = timeZoneArr_, text, generation] {
    auto found = TimeZoneList::search(entries, text);
    platform::MainQueue::async([weak, generation, found = std::move(found)]() mutable {
      // The weak pointer is locked only here on main, so a search neither keeps a closed screen
      // alive nor touches it from the worker.
      if (auto s = weak.lock()) s->publish(generation, std::move(found));
    });
  });
}

void TimeZoneSelectedViewController::publish(quint64 generation, std::vector<TimeZoneEntry> found) {
  if (generation != searchGeneration_) return;
  resultDataSource_ = std::move(found);
  searchTableView_->reloadData();
}

void TimeZoneSelectedViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  // Ignores a tap on a row that the list no longer has.
  if (path.row < 0 || size_t(path.row) >= shownList().size()) return;
  const TimeZoneEntry entry = shownList()[size_t(path.row)];
  if (entry.id.isEmpty()) return;
  const QTimeZone zone(entry.id.toUtf8());
  // The abbreviation and the offset are those in force now, so daylight time counts if it applies
  // today.
  devModel_->timeZoneString = zone.abbreviation(QDateTime::currentDateTimeUtc());
  devModel_->time_zone = TimeZoneList::offsetMinutesNow(entry.id);
  devModel_->city = entry.name;
  // Runs before the pop, so the opener has taken over the change by the time it appears again.
  if (selectedBlock_) selectedBlock_();
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace settings

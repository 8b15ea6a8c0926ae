/*
 * Shows the snapshots as a horizontal strip of pages with a counter and a long-press menu, and can
 * turn them all with the device. The strip, counter and menu lie in one widget placed in a
 * graphics scene, so a single rotation of its proxy turns everything. selectedIndex_ is the page
 * that counts: scrolling updates it through updateCounter(), while a new layout scrolls the strip
 * back to it. showimage() opens the view and hide() closes it in steps, with isLandscaping_,
 * holdingPages_ and isHiddening_ keeping events that arrive meanwhile from disturbing the state.
 */
#include "show_event_image_view.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <cmath>

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/photos_manager.h"
#include "platform/share_sheet.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/focus_ring.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/share_chooser.h"
#include "platform/ui/style.h"
#include "ui_foundation/select_mask_view.h"
#include "ui_foundation/tips_alert_view.h"

namespace media_library {

using platform::PhotosManager;
using platform::PhotosManagerDelegate;

namespace {

// One value for the whole process, shared by all instances and changed through
// setInterfaceIdiom().
ShowEventImageView::Idiom idiom = ShowEventImageView::Phone;

void fillBlack(QWidget* view) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, Qt::black);
  view->setPalette(palette);
  // Without this the palette colour would not be painted by a plain child widget.
  view->setAutoFillBackground(true);
}

}  // namespace

// The menu and the saver hold their listeners weakly.
class ShowEventImageView::Listeners : public SelectMaskViewDelegate, public PhotosManagerDelegate {
 public:
  explicit Listeners(ShowEventImageView& view) : view_(view) {}
  void didSelectedMenuItem(qint64 index) override { view_.didSelectedMenuItem(index); }
  void saveImageWithSuccess(bool success) override { view_.saveImageWithSuccess(success); }

 private:
  // A plain reference is enough: the view owns this object through listeners_, and the weak
  // pointers given out expire with it.
  ShowEventImageView& view_;
};

void ShowEventImageView::setInterfaceIdiom(Idiom value) { idiom = value; }

// Builds the widget tree once. A page is 20 points wider than the screen, which leaves a gap
// between pictures: a screen 390 wide gives pages 410 apart. subBackView_ gets no parent, because
// a widget must be top-level to be added to a graphics scene.
ShowEventImageView::ShowEventImageView()
    : listeners_(std::make_shared<Listeners>(*this)),
      screenWidth_(ui::Screen::size().width()),
      screenHeight_(ui::Screen::size().height()),
      itemWidth_(screenWidth_ + 20),
      backView_(new QWidget(this)),
      graphicsView_(new QGraphicsView(this)),
      scene_(new QGraphicsScene(this)),
      subBackView_(new QWidget),
      tips_(new TipsAlertView),
      ring_(new ui::FocusRingView(this)) {
  resize(ui::Screen::size());
  // The keys come here, not into the pages: a page is a scroll area that would move a few
  // points for an arrow, and Tab would walk the pages one by one.
  setFocusPolicy(Qt::StrongFocus);
  graphicsView_->setFocusPolicy(Qt::NoFocus);
  fillBlack(backView_);
  graphicsView_->setScene(scene_);
  graphicsView_->setFrameShape(QFrame::NoFrame);
  graphicsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  graphicsView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  graphicsView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  graphicsView_->setStyleSheet("background: transparent;");
  graphicsView_->viewport()->setAutoFillBackground(false);
  scene_->setBackgroundBrush(Qt::NoBrush);
  subBackView_->setAttribute(Qt::WA_TranslucentBackground);
  subBackView_->resize(int(screenWidth_), int(screenHeight_));

  auto layout = std::make_unique<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::CollectionViewFlowLayout::ScrollDirection::Horizontal;
  layout->itemSize = QSizeF(itemWidth_, screenHeight_);
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  strip_ = new ui::CollectionView(std::move(layout), subBackView_);
  strip_->setDataSource(this);
  strip_->setDelegate(this);
  strip_->setPagingEnabled(true);
  strip_->setStyleSheet("background: transparent;");
  strip_->registerCell(EventListCollectionViewCell1::getString(),
                       [] { return new EventListCollectionViewCell1; });
  connect(strip_, &ui::ScrollView::didScroll, this, [this] { scrollViewDidScroll(); });
  connect(strip_, &ui::ScrollView::didEndDecelerating, this,
          [this] { scrollViewDidEndScrolling(); });

  countLabel_ = new ui::Label(subBackView_);
  countLabel_->setTextColor(Qt::white);
  countLabel_->setAlignment(Qt::AlignHCenter);
  countLabel_->setFont(ui::Style::systemFont(17));
  countLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  menu_ = new SelectMaskView({platform::Strings::get("HistoryViewLanguage40"),
                              platform::Strings::get("HistoryViewLanguage41")},
                             subBackView_);
  menu_->setDelegate(std::static_pointer_cast<SelectMaskViewDelegate>(listeners_));
  menu_->QWidget::hide();

  // From here on the proxy owns subBackView_ and, with it, the strip, counter and menu.
  proxy_ = scene_->addWidget(subBackView_);
  // Every touch inside the browser passes the graphics view's viewport first.
  new ui::LongPressGestureRecognizer(
      graphicsView_->viewport(),
      [this](ui::GestureRecognizer& press) {
        if (press.state() == ui::GestureRecognizer::State::Began) showMenu();
      },
      1000);
  // Lets eventFilter() see the menu being hidden, however that comes about.
  menu_->installEventFilter(this);
  // Has to follow the creation of the strip, counter, menu and proxy, since it uses all four.
  layoutContent();
  strip_->QWidget::hide();
  countLabel_->QWidget::hide();
}

ShowEventImageView::~ShowEventImageView() {
  DLOG("ShowEventImageView destroyed");
  // Made without a parent, so no widget deletes it for us.
  delete tips_;
}

void ShowEventImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  backView_->setGeometry(rect());
  graphicsView_->setGeometry(rect());
  scene_->setSceneRect(rect());
}

// Fits everything to screenWidth_ and screenHeight_, which are swapped when turned. On a 400 by
// 800 screen a turned content of 800 by 400 is placed at (-200, 200), so its middle falls on (200,
// 400), the middle of the screen.
void ShowEventImageView::layoutContent() {
  const QSize screen = ui::Screen::size();
  subBackView_->resize(int(screenWidth_), int(screenHeight_));
  // Centred on the portrait screen, so a quarter turn about its middle makes it fill it.
  proxy_->setPos((screen.width() - screenWidth_) / 2, (screen.height() - screenHeight_) / 2);
  proxy_->setTransformOriginPoint(screenWidth_ / 2, screenHeight_ / 2);
  static_cast<ui::CollectionViewFlowLayout*>(strip_->collectionViewLayout())->itemSize =
      QSizeF(itemWidth_, screenHeight_);
  countLabel_->setGeometry(0, int(screenHeight_) - 20 - 24, int(screenWidth_), 24);
  menu_->setGeometry(0, 0, int(itemWidth_) - 20, int(screenHeight_));
  relayoutStrip();
}

// Resizes the strip without losing the page. The old scroll offset means another page at the new
// width, so isLandscaping_ stops updateCounter() from reading it until cellForItem() builds a
// page.
void ShowEventImageView::relayoutStrip() {
  isLandscaping_ = true;
  // No page is handed out before the strip stands at the shown page, so that page is the
  // first to load (and the one to grow out of the thumbnail).
  holdingPages_ = true;
  strip_->setGeometry(0, 0, int(itemWidth_), int(screenHeight_));
  holdingPages_ = false;
  // Page 3 at a width of 410 starts at offset 1230.
  strip_->reloadData(QPoint(int(itemWidth_ * selectedIndex_), 0));
}

// Null for an index outside the list; callers must also expect null when the strip has no cell for
// the page.
EventListCollectionViewCell1* ShowEventImageView::cellAt(qint64 item) const {
  if (item < 0 || item >= qint64(dataSource_.size())) return nullptr;
  return static_cast<EventListCollectionViewCell1*>(strip_->cellForItem({0, int(item)}));
}

// Opens the pages at startIndex. The frame, indices and list are stored before relayoutStrip(),
// because cellForItem() passes them on to the pages it builds.
void ShowEventImageView::showimage(const QImage&, const QRect& rect, qint64 startIndex,
                                   const std::vector<events::DeviceEventModelPtr>& models,
                                   QWidget* superView) {
  startFrame_ = rect;
  startIndex_ = startIndex;
  selectedIndex_ = startIndex;
  strip_->show();
  countLabel_->show();
  dataSource_ = models;
  setParent(superView);
  setGeometry(superView->rect());
  // Must come after setParent(), which hides a widget when it moves it to a new parent.
  QWidget::show();
  raise();
  relayoutStrip();
  updateCounter();
  ui::animateLook(this, {0, 1}, {1, 1}, 300, [this](bool) {
    if (delegate_) delegate_->eventImageViewDidShow();
  });
  // Set at once and not at the end of the fade, so menu, back key and rotation already work while
  // it runs.
  isShowing_ = true;
  // Results of a save reach this view only while it is the saver's delegate; hide() takes it off
  // again.
  PhotosManager::shareManager().setDelegate(
      std::static_pointer_cast<PhotosManagerDelegate>(listeners_));
}

// Hands out no page while the strip is being resized. A page gets the orientation first, then its
// event together with the start index and thumbnail frame.
ui::CollectionViewCell* ShowEventImageView::cellForItem(ui::CollectionView* view,
                                                        ui::IndexPath path) {
  if (holdingPages_) return nullptr;
  auto* cell = static_cast<EventListCollectionViewCell1*>(
      view->dequeueReusableCell(EventListCollectionViewCell1::getString()));
  cell->updateDeviceOrientation(curDevOrientation_);
  if (path.row >= 0 && size_t(path.row) < dataSource_.size()) {
    cell->setIndex(path.row);
    cell->refreshUIWithModel(*dataSource_[size_t(path.row)], startIndex_, startFrame_);
    cell->setDelegate(this);
  }
  // A page now stands at the right place, so scroll offsets can be trusted again and
  // updateCounter() resumes.
  isLandscaping_ = false;
  return cell;
}

// During a new layout any scrolling is reversed to keep the shown page. The comparison lets a
// correction that itself signals a scroll end there.
void ShowEventImageView::scrollViewDidScroll() {
  const int held = int(itemWidth_ * selectedIndex_);
  if (isLandscaping_) {
    if (strip_->contentOffset().x() != held) strip_->setContentOffset(QPoint(held, 0));
    return;
  }
  updateCounter();
}

void ShowEventImageView::scrollViewDidEndScrolling() { updateCounter(); }

// Moves by whole pages and stops at either end: on the last of five pages (index 4) a step of 1
// stays at 4. The empty list is turned away first, since std::clamp needs a lower bound no greater
// than the upper one.
void ShowEventImageView::turnPage(int step) {
  if (dataSource_.empty() || isHiddening_) return;
  const qint64 last = qint64(dataSource_.size()) - 1;
  const qint64 page = std::clamp(selectedIndex_ + step, qint64(0), last);
  strip_->setContentOffset(QPoint(int(itemWidth_ * page), 0));
  updateCounter();
}

void ShowEventImageView::showMenu() {
  // The long press, the keys and the context menu event all come through here, so this one test
  // keeps the menu from opening during the closing fade.
  if (!isShowing_ || isHiddening_) return;
  menu_->showMenuView();
  // The menu's rows lie in the graphics scene: they have the keys while its view has them.
  if (hasFocus()) graphicsView_->setFocus(Qt::OtherFocusReason);
}

void ShowEventImageView::keyPressEvent(QKeyEvent* event) {
  // Arrow keys can carry the keypad modifier, on macOS for instance, and would otherwise fail the
  // test for no modifiers.
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
    showMenu();
  } else if (modifiers == Qt::NoModifier && (key == Qt::Key_Left || key == Qt::Key_PageUp)) {
    turnPage(-1);
  } else if (modifiers == Qt::NoModifier && (key == Qt::Key_Right || key == Qt::Key_PageDown)) {
    turnPage(1);
  } else {
    // Unhandled keys go to the base class, which lets them travel on to the parent widget.
    QWidget::keyPressEvent(event);
  }
}

void ShowEventImageView::contextMenuEvent(QContextMenuEvent*) { showMenu(); }

void ShowEventImageView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  ring_->follow(true);
}

void ShowEventImageView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  ring_->follow(false);
}

// Only watches: the event is not consumed, so the menu still handles its own hiding. Focus moves
// only if the graphics view has it, so it is not taken from another widget.
bool ShowEventImageView::eventFilter(QObject* watched, QEvent* event) {
  // The menu gone, the keys come back to the pages.
  if (watched == menu_ && event->type() == QEvent::Hide && graphicsView_->hasFocus())
    setFocus(Qt::OtherFocusReason);
  return QWidget::eventFilter(watched, event);
}

void ShowEventImageView::updateCounter() {
  if (strip_->isVisible() && !isLandscaping_) {
    // Rounds down, so going forward the count changes once the next page is fully reached, and
    // going back as soon as the page is left. With pages 410 wide, offset 819 is still index 1 and
    // 820 is index 2.
    const qint64 n = qint64(std::trunc(strip_->contentOffset().x() / itemWidth_));
    if (n != selectedIndex_) {
      selectedIndex_ = n;
      emit pageChanged(n);
    }
  }
  // The index counts from zero and the label from one: index 1 of 5 reads "2/5".
  countLabel_->setText(QString("%1/%2").arg(selectedIndex_ + 1).arg(dataSource_.size()));
}

// Closes in two stages. The delegate is told first, so the backdrop is already clear while the
// black background fades; the rest is reset only when the fade ends. Meanwhile isHiddening_ blocks
// page turns and the menu.
void ShowEventImageView::hide() {
  isHiddening_ = true;
  if (delegate_) delegate_->eventImageViewWillHide();
  ui::animateLook(countLabel_, {1, 1}, {0, 1}, 300);
  ui::animateLook(backView_, {1, 1}, {0, 1}, 300, [this](bool) {
    QWidget::hide();
    setParent(nullptr);
    // The zero-length animations bring the faded widgets back to full opacity for the next
    // showing.
    ui::animateLook(backView_, {0, 1}, {1, 1}, 0);
    ui::animateLook(countLabel_, {0, 1}, {1, 1}, 0);
    strip_->QWidget::hide();
    countLabel_->QWidget::hide();
    isShowing_ = false;
    if (menu_->isMenuShown()) menu_->hideMenuView();
    isHiddening_ = false;
    // Back to the upright layout: this call resets the sizes, and the next one turns the proxy
    // back if it was rotated.
    updateViewFrame(QRect(QPoint(), ui::Screen::size()));
    updateViewWithDeviceOrientation(1);
    // The layouts just above set this again, and a hidden strip may build no page that would clear
    // it.
    isLandscaping_ = false;
    // Last on purpose: the browser dismisses itself in this call, so nothing here should depend on
    // it afterwards.
    if (delegate_) delegate_->eventImageViewDidHide();
  });
  // Runs when the fade starts, not when it ends, so a save finishing from then on shows no tip.
  PhotosManager::shareManager().setDelegate({});
}

// Only 1, 3 and 4 are acted on; any other value, or the current one, leaves the view as it is. The
// content is turned inside a widget that keeps its own size.
void ShowEventImageView::updateViewWithDeviceOrientation(qint64 orientation) {
  if (orientation != 1 && orientation != 3 && orientation != 4) return;
  if (orientation == curDevOrientation_) return;
  curDevOrientation_ = orientation;
  tips_->updateDeviceOrientation(orientation);
  // Stops a turn still under way, so that two animations do not drive the same rotation.
  if (turn_) turn_->stop();
  turn_ = new QPropertyAnimation(proxy_, "rotation", this);
  turn_->setDuration(300);
  // No start value is set, so the turn begins at the angle the content has now, even halfway
  // through an earlier turn.
  turn_->setEndValue(orientation == 1 ? 0.0 : orientation == 3 ? 90.0 : -90.0);
  turn_->start(QAbstractAnimation::DeleteWhenStopped);
  const QSize screen = ui::Screen::size();
  // For 3 and 4 the sides swap: a 400 by 800 screen gives content 800 wide and pages 820 apart.
  screenWidth_ = orientation == 1 ? screen.width() : screen.height();
  screenHeight_ = orientation == 1 ? screen.height() : screen.width();
  itemWidth_ = screenWidth_ + 20;
  layoutContent();
}

// Always uses the upright sizes and leaves the rotation alone, so a turned view also needs
// updateViewWithDeviceOrientation(1), as in hide().
void ShowEventImageView::updateViewFrame(const QRect& frame) {
  setGeometry(frame);
  const QSize screen = ui::Screen::size();
  screenWidth_ = screen.width();
  screenHeight_ = screen.height();
  itemWidth_ = screenWidth_ + 20;
  layoutContent();
}

// Returns where the picture should fly to and starts closing. The frame is asked for before hide()
// changes the backdrop and status bar. An index outside the list gives an empty rectangle, but the
// view still closes.
QRect ShowEventImageView::didClickSingleTapWithIndex(qint64 index) {
  QRect target;
  if (index >= 0 && size_t(index) < dataSource_.size() && delegate_)
    target =
        delegate_->getCurrentImageViewFrameWithIndexPath(dataSource_[size_t(index)]->indexPath);
  hide();
  return target;
}

void ShowEventImageView::didClickSingleTap() { hide(); }

void ShowEventImageView::didSelectedMenuItem(qint64 item) {
  DLOG("item %lld, self.dataSource.count %d", item, int(dataSource_.size()));
  const auto* cell = cellAt(selectedIndex_);
  const QImage picture = cell ? cell->getImage() : QImage();
  const auto presenter = curViewController_.lock();
  // Nothing to hand over: the page is not built, it has no picture, or the presenting controller
  // is gone. The user gets the same message as for a failed share or save.
  if (picture.isNull() || !presenter) {
    showTips(platform::Strings::get(item == 0 ? "HistoryViewLanguage45" : "HistoryViewLanguage43"));
    return;
  }
  if (item == 0) {
    if (idiom == Pad) {
      // A popover anchored to a line across the middle of the screen, any arrow.
      const QRect anchor(backView_->x(), ui::Screen::size().height() / 2, backView_->width(), 0);
      DLOG("NSStringFromCGRect(rect) {{%d, %d}, {%d, %d}}", anchor.x(), anchor.y(), anchor.width(),
           anchor.height());
    }
    // Sharing can finish after the pages are closed and destroyed; the QPointer then reads null
    // and the tip is skipped.
    QPointer<ShowEventImageView> self(this);
    const auto report = [self](bool completed, const QString& activity) {
      DLOG("activityType %s, completed %d", qPrintable(activity), completed ? 1 : 0);
      if (self)
        self->showTips(
            platform::Strings::get(completed ? "HistoryViewLanguage44" : "HistoryViewLanguage45"));
    };
    // The chooser calls back after this method has returned, so the picture and the report are
    // captured by value. An empty activity counts as a share that was not completed.
    presenter->presentViewController(ui::shareChooser([picture, report](const QString& activity) {
                                       if (activity.isEmpty())
                                         report(false, activity);
                                       else
                                         platform::ShareSheet::shared().shareImage(
                                             picture, activity, report);
                                     }),
                                     true);
  } else if (item == 1) {
    // The result comes back through listeners_ to saveImageWithSuccess().
    PhotosManager::shareManager().saveImage(picture);
  }
}

void ShowEventImageView::saveImageWithSuccess(bool success) {
  DLOG("success %d", success ? 1 : 0);
  showTips(platform::Strings::get(success ? "HistoryViewLanguage42" : "HistoryViewLanguage43"));
}

// Shows the tip in a later turn of the main queue. The view may be destroyed before that, hence
// the second check inside the block.
void ShowEventImageView::showTips(const QString& text) {
  QPointer<ShowEventImageView> self(this);
  platform::MainQueue::async([self, text] {
    if (self) self->tips_->showTipsWithContent(text);
  });
}

}  // namespace media_library

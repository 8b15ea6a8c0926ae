/*
 * Lays out two simple forms from the same parts: tagged switch rows, a confirm button and a helper
 * that follows the form's size. Each viewDidLoad places its rows at fixed heights, makes the
 * button and installs the helper last, because the helper needs the finished button. Presses come
 * back through the click methods, which log them; a row is told apart by the tag it was given when
 * it was made.
 */
#include "sharing/share_square_view_controller.h"

#include <QMouseEvent>

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "ui_foundation/title_and_enter_view.h"

namespace sharing {
namespace {

constexpr int kRowHeight = 50;
// Name of the dynamic property that holds a row's number. Reading it from a widget that lacks it
// gives 0, which is why the numbering starts at 1.
const char* const kTag = "tag";

// Looks only at the form's direct children, where addSwitchRows puts the rows. Gives null for an
// unknown tag and before the form has loaded.
TitleAndSwitchView* switchRowIn(const QWidget* form, int tag) {
  for (auto* row : form->findChildren<TitleAndSwitchView*>(Qt::FindDirectChildrenOnly))
    if (row->property(kTag).toInt() == tag) return row;
  return nullptr;
}

// Full-width switch rows at their tops, tagged 1, 2, … from the top.
void addSwitchRows(BaseViewController* form, const std::vector<std::pair<const char*, int>>& rows,
                   std::weak_ptr<TitleAndSwitchViewDelegate> delegate) {
  // Tags follow the order of the list, so putting a row in the middle renumbers those below it and
  // changes what switchRow returns for them.
  int tag = 1;
  for (const auto& [key, top] : rows) {
    auto* row = new TitleAndSwitchView;
    row->setParent(form);
    row->titleLabel()->setText(platform::Strings::get(key));
    row->setProperty(kTag, tag++);
    row->setDelegate(delegate);
    row->setGeometry(0, top, form->width(), kRowHeight);
    // Giving a widget a parent hides it, so each row must be shown explicitly.
    row->show();
  }
}

// Centres the 140 by 40 button and leaves 30 below it. On a form of 320 by 480 it lands at x =
// (320 - 140) / 2 = 90 and y = 480 - 30 - 40 = 410.
void placeConfirm(QWidget* form, ui::Button* button) {
  button->setGeometry((form->width() - 140) / 2, form->height() - 30 - 40, 140, 40);
}

// Keeps the rows full width and the confirm button at the foot as the form is resized.
class Relayout : public QObject {
 public:
  // The form becomes the parent and deletes the helper, which is why callers create it with new
  // and keep no pointer.
  Relayout(QWidget* form, ui::Button* confirm) : QObject(form), form_(form), confirm_(confirm) {
    form->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      // Stretches direct children that are switch rows or carry the "row" property, and keeps
      // their heights. A new full-width widget of another type needs that property, or it keeps
      // its old width.
      for (auto* child : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property("row").toBool() || qobject_cast<TitleAndSwitchView*>(child))
          child->resize(form_->width(), child->height());
      placeConfirm(form_, confirm_);
    }
    // Returning false lets the form still handle the resize itself.
    return false;
  }

 private:
  QWidget* form_;
  ui::Button* confirm_;
};

}  // namespace

// Places the button for the parent's size at this moment; later sizes are handled by Relayout. The
// corner radius of 20 is half the height of 40, so the ends are fully round.
ui::Button* makeConfirmShareButton(QWidget* parent) {
  auto* button = new ui::Button(parent);
  button->setBackgroundColor(Qt::white);
  button->setTitle(platform::Strings::get("DeviceLanguage18"));
  button->setTitleColor(Qt::black);
  button->setBorder(1, Qt::black);
  button->setCornerRadius(20);
  placeConfirm(parent, button);
  return button;
}

// Makes the entry row on first use, without a parent. Once viewDidLoad has given it one, the form
// owns it.
TitleAndEnterView* ShareSquareViewController::titleAndEnterView() {
  if (!titleAndEnterView_) titleAndEnterView_ = new TitleAndEnterView;
  return titleAndEnterView_;
}

void ShareSquareViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("DeviceLanguage9"));
  TitleAndEnterView* entry = titleAndEnterView();
  entry->setParent(this);
  // The entry row is not a TitleAndSwitchView, so this mark is what makes Relayout widen it.
  entry->setProperty("row", true);
  entry->titleLabel()->setText(platform::Strings::get("DeviceLanguage14"));
  entry->textField()->setPlaceholderText(platform::Strings::get("DeviceLanguage17"));
  entry->setGeometry(0, 30, width(), kRowHeight);
  entry->show();
  // The entry row ends at 30 + 50 = 80, which puts the switches at 110 and 190. As each is 50
  // high, 30 stays free between them.
  const int below = 30 + kRowHeight;
  // The second switch's title is the family's one unused key.
  addSwitchRows(this, {{"DeviceLanguage15", below + 30}, {"DeviceLanguage16", below + 110}},
                std::static_pointer_cast<ShareSquareViewController>(shared_from_this()));
  confirmButton_ = makeConfirmShareButton(this);
  // Passing this as the context ends the connection when the form is destroyed, so the lambda
  // cannot run on a dead form.
  connect(confirmButton_, &QAbstractButton::clicked, this,
          [this] { clickConfirmShareButton(confirmButton_); });
  new Relayout(this, confirmButton_);
}

void ShareSquareViewController::mousePressEvent(QMouseEvent* event) {
  titleAndEnterView()->textField()->clearFocus();
  // Accepting the press keeps it from going on to the parent widget.
  event->accept();
}

void ShareSquareViewController::clickConfirmShareButton(ui::Button* button) {
  // A missing button and one without the tag property both log as 0.
  DLOG("clickConfirmShareButton.tag:%d", button ? button->property(kTag).toInt() : 0);
}

void ShareSquareViewController::clickSwitchButton(TitleAndSwitchView* view) {
  DLOG("titleAndSwitchView.tag:%d", view ? view->property(kTag).toInt() : 0);
}

TitleAndSwitchView* ShareSquareViewController::switchRow(int tag) const {
  return switchRowIn(this, tag);
}

void ShareFriendViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("DeviceLanguage7"));
  auto* heading = new ui::Label(platform::Strings::get("DeviceLanguage10"), this);
  // Marks the heading as a full-width row for Relayout, as its type alone would not be recognised.
  heading->setProperty("row", true);
  heading->setTextColor(Qt::black);
  heading->setAlignment(Qt::AlignHCenter);
  heading->setBackgroundColor(Qt::transparent);
  heading->setGeometry(0, 10, width(), kRowHeight);
  // The heading ends at 10 + 50 = 60, so the three switches stand at 70, 150 and 230, again with
  // 30 between them.
  const int below = 10 + kRowHeight;
  addSwitchRows(this,
                {{"DeviceLanguage11", below + 10},
                 {"DeviceLanguage12", below + 90},
                 {"DeviceLanguage13", below + 170}},
                std::static_pointer_cast<ShareFriendViewController>(shared_from_this()));
  confirmButton_ = makeConfirmShareButton(this);
  connect(confirmButton_, &QAbstractButton::clicked, this,
          [this] { clickConfirmShareButton(confirmButton_); });
  new Relayout(this, confirmButton_);
}

void ShareFriendViewController::clickConfirmShareButton(ui::Button*) {
  DLOG("clickConfirmShareButton");
}

void ShareFriendViewController::clickSwitchButton(TitleAndSwitchView* view) {
  DLOG("titleAndSwitchView.tag:%d", view ? view->property(kTag).toInt() : 0);
}

TitleAndSwitchView* ShareFriendViewController::switchRow(int tag) const {
  return switchRowIn(this, tag);
}

}  // namespace sharing

/*
 * Builds a two-field form once in viewDidLoad, at fixed coordinates for a width of 375. Both
 * buttons, a press on the background and the return key lead to resignFirstResponder. The screen
 * is the delegate of both fields and tells them apart by comparing with idTF_.
 */
#include "add_friend_view_controller.h"

#include <algorithm>

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace friends {
namespace {

constexpr int kBarHeight = 64;
constexpr int kRowHeight = 50;
constexpr int kWidth = 375;

}  // namespace

void AddFriendViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto* bar = new ui::View(this);
  bar->setBackgroundColor(Qt::white);
  bar->setGeometry(0, 0, kWidth, kBarHeight);
  auto* line = new ui::View(bar);
  line->setBackgroundColor(Qt::lightGray);
  line->setGeometry(0, kBarHeight - 1, kWidth, 1);
  auto* title = new ui::Label(platform::Strings::get("FriendManagerViewLanguage2"), bar);
  title->setTextColor(Qt::black);
  title->setAlignment(Qt::AlignCenter);
  title->setGeometry(0, 20, kWidth, kBarHeight - 21);
  cancelButton_ = new ui::Button(bar);
  cancelButton_->setTitle(platform::Strings::get("ConfigViewLanguage12"));
  cancelButton_->setTitleColor(Qt::black);
  cancelButton_->setBackgroundColor(Qt::transparent);
  // The right edge stays 16 from the form's: 375 - 16 - 44 = 315. The title's centre is at y 41,
  // so the 30-high button starts at 26.
  cancelButton_->setGeometry(kWidth - 16 - 44, title->geometry().center().y() - 15, 44, 30);
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { clickCancelButton(); });

  nameTF_ = row("FriendManagerViewLanguage7", "FriendManagerViewLanguage4", kBarHeight + 20);
  idTF_ = row("FriendManagerViewLanguage8", "FriendManagerViewLanguage5",
              kBarHeight + 20 + kRowHeight + 10);
  // Only a hint to on-screen keyboards; other input is held to digits by
  // shouldChangeCharactersInRange.
  idTF_->setInputMethodHints(Qt::ImhDigitsOnly);

  addButton_ = new ui::Button(this);
  addButton_->setBackgroundColor(Qt::white);
  addButton_->setTitle(platform::Strings::get("FriendManagerViewLanguage6"));
  addButton_->setTitleColor(Qt::blue);
  addButton_->setTitleColor(Qt::lightGray, ui::Button::Highlighted);
  // The field's parent is its row at y 144, whose bottom() is 193 because QRect counts the last
  // pixel; 21 more puts the button at 214, 20 below the row.
  addButton_->setGeometry((kWidth - 100) / 2, idTF_->parentWidget()->geometry().bottom() + 21, 100,
                          40);
  connect(addButton_, &QAbstractButton::clicked, this, [this] { clickAddButton(); });
}

// The widgets belong to the screen through their parents, so the returned pointer is not the
// caller's to delete.
ui::TextField* AddFriendViewController::row(const char* label, const char* placeholder, int y) {
  auto* back = new ui::View(this);
  back->setBackgroundColor(Qt::white);
  back->setGeometry(0, y, kWidth, kRowHeight);
  auto* caption = new ui::Label(platform::Strings::get(label), back);
  caption->setTextColor(Qt::black);
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  caption->setGeometry(8, (kRowHeight - 35) / 2, 50, 35);
  auto* field = new ui::TextField(back);
  field->setPlaceholderText(platform::Strings::get(placeholder));
  field->setFrame(false);
  field->setDelegate(this);
  field->setGeometry(8 + 50 + 20, 0, kWidth - 8 - 50 - 20 - 8, kRowHeight);
  return field;
}

void AddFriendViewController::clickAddButton() {
  nameTF_->resignFirstResponder();
  idTF_->resignFirstResponder();
}

void AddFriendViewController::clickCancelButton() {
  clickAddButton();
  dismissViewController(true);
}

bool AddFriendViewController::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

bool AddFriendViewController::shouldChangeCharactersInRange(ui::TextField* field, int, int,
                                                            const QString& replacement) {
  if (field != idTF_) return true;
  // Tests just the inserted text: a deletion inserts nothing and passes, while one other
  // character, as in a pasted "12a", refuses the whole change. QChar::isDigit would also let in
  // digits of other scripts.
  return std::all_of(replacement.begin(), replacement.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Arrives for presses that no child widget accepted, so a touch beside the fields closes the
// keyboard.
void AddFriendViewController::mousePressEvent(QMouseEvent* event) {
  clickAddButton();
  BaseViewController::mousePressEvent(event);
}

}  // namespace friends

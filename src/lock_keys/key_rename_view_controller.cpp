/*
 * Lets the user edit a name and passes the result to the block set by the caller. The text reaches
 * keyUserName_ only when editing ends, through textFieldDidEndEditing, so confirming must end the
 * edit before it reads the name. viewDidLoad builds the controls, resizeEvent places them, and the
 * caller should set the name before the view loads, since the field is filled there once.
 */
#include "lock_keys/key_rename_view_controller.h"

#include <QMouseEvent>

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "ui_foundation/my_image.h"

namespace lock_keys {
namespace {

constexpr int kSide = 40;
constexpr int kFieldTop = 20;
constexpr int kButtonTop = 120;
constexpr int kHeight = 40;

}  // namespace

KeyRenameViewController::~KeyRenameViewController() { DLOG("KeyRenameViewController销毁了"); }

// Creates the field at the first call, so viewDidLoad and outside callers get the same one
// whichever comes first.
ui::TextField* KeyRenameViewController::renameTF() {
  if (!renameTF_) {
    renameTF_ = new ui::TextField(this);
    renameTF_->setTextColor(Qt::black);
    renameTF_->setPlaceholderText(platform::Strings::get("KeyManagerViewLanguage9"));
    renameTF_->setStyleSheet(
        "QLineEdit { background: transparent; border: 2px solid #d3d3d3; border-radius: 10px; }");
    // An empty 10 pixel view on the left keeps the text clear of the rounded border.
    auto* spacer = new QWidget;
    spacer->resize(10, kHeight);
    renameTF_->setLeftView(spacer);
    renameTF_->setDelegate(this);
    renameTF_->show();
  }
  return renameTF_;
}

void KeyRenameViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("KeyManagerViewLanguage8"));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  renameTF()->setText(keyUserName_);
  confirm_ = new ui::Button(this);
  confirm_->setTitle(platform::Strings::get("ConfigViewLanguage1"));
  confirm_->setTitleColor(Qt::white);
  confirm_->setCornerRadius(10);
  connect(confirm_, &ui::Button::clicked, this, [this] { clickConfirmButton(); });
  // Enter in the name field presses it.
  ui::KeyboardNavigation::setKeyRole(*confirm_, ui::KeyboardNavigation::KeyRole::Default);
}

void KeyRenameViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad has made the button.
  if (!confirm_) return;
  renameTF()->setGeometry(kSide, kFieldTop, width() - 2 * kSide, kHeight);
  confirm_->setGeometry(kSide, kButtonTop, width() - 2 * kSide, kHeight);
  // The backgrounds are images of the button's size, so they are made anew at each resize.
  const QRectF frame(QPointF(), confirm_->size());
  confirm_->setBackgroundImage(
      ui::Image(MyImage::createImageWithColor(QColor(209, 0, 104), frame)));
  confirm_->setBackgroundImage(ui::Image(MyImage::createImageWithColor(QColor(143, 41, 63), frame)),
                               ui::Button::Highlighted);
}

void KeyRenameViewController::textFieldDidEndEditing(ui::TextField* field) {
  keyUserName_ = field->text();
}

bool KeyRenameViewController::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

// A press beside the field ends the edit, which also takes over the text typed so far.
void KeyRenameViewController::mousePressEvent(QMouseEvent* event) {
  if (renameTF_ && renameTF_->isEditing()) renameTF_->resignFirstResponder();
  event->accept();
}

void KeyRenameViewController::clickConfirmButton() {
  // Must come before the block: without it a name still being typed would be lost and the old one
  // handed back.
  if (renameTF_ && renameTF_->isEditing()) renameTF_->resignFirstResponder();
  if (modifyBlock_) modifyBlock_(keyUserName_);
  // Popping comes last, so nothing here touches the screen once it has left the stack.
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace lock_keys

#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/ui/text_field.h"

class QVariantAnimation;

namespace ui {
class Button;
class Label;
class RunLoopTimer;
class View;
}  // namespace ui

namespace lock_keys {

class AddKeyView;

// Told of the popup's two bottom buttons; the owner then reads the choices from the popup.
class AddKeyViewDelegate {
 public:
  virtual ~AddKeyViewDelegate() = default;
  virtual void didClickLeftButtonWithView(AddKeyView*) {}
  virtual void didClickRightButtonWithView(AddKeyView*) {}
};

// The key list's popup over the whole window: the add-key face (authority 1–3, enrolment at
// the lock or a six-digit password) or a text with the two buttons. A short alert of its own
// refuses a password that is too short. It sends nothing and stores nothing.
class AddKeyView : public QWidget, private ui::TextFieldDelegate {
  Q_OBJECT

 public:
  static constexpr int kAlertMs = 2000;
  static constexpr int kAnimationMs = 200;
  static constexpr int kPasswordLength = 6;

  AddKeyView();
  ~AddKeyView() override;

  void setDelegate(std::weak_ptr<AddKeyViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void setLeftBtnTitle(const QString& title);
  void setRightBtnTile(const QString& title);
  void setViewType(qint64 type) { viewType_ = type; }
  qint64 viewType() const { return viewType_; }
  qint64 auth() const { return auth_; }
  qint64 additionType() const { return additionType_; }
  QString pwdString() const { return pwdString_; }
  bool isShowing() const { return showing_; }
  qreal tipsWidth() const { return tipsWidth_; }

  void showAddKeyView();
  void showTipsViewWithTips(const QString& tips);
  void hide();
  void showAlertViewTipsWithString(const QString& text);
  void hideAlertViewTips();
  bool isAlertShowing() const { return alertShowing_; }

  void clickLeftButton();
  void clickRightButton();
  // Authority buttons carry tags 10, 11, 12; addition-type buttons 20 and 21.
  void clickUserButton(int tag);
  void clickTypeButton(int tag);

  // The keyboard's will-show (its animation and final frame, window coordinates) and will-hide.
  void keyBoardWillShow(int durationMs, const QRect& endFrame);
  void keyBoardWillHide(int durationMs);

  ui::View* panel() const { return tipsBackView_; }
  ui::Button* leftButton() const { return leftBtn_; }
  ui::Button* rightButton() const { return rightBtn_; }
  ui::Button* userButton(int tag) const;
  ui::Button* typeButton(int tag) const;
  ui::TextField* passwordField() const { return pwdTF_; }
  QWidget* addKeyForm() const { return addKeyView_; }
  ui::Label* tipsLabel() const { return tipsLabel_; }
  ui::Label* addKeyTipsLabel() const { return addKeyTipsLabel_; }
  ui::Label* alertLabel() const { return alertViewLabel_; }
  QWidget* alertLayer() const { return alertBackView_; }
  ui::RunLoopTimer* tipsTimer() const { return tipsTimer_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;
  bool textFieldShouldReturn(ui::TextField* field) override;

  void buildForm();
  void layoutPanel();
  void layoutForm();
  void paintTypeButtons();
  void showAnimated();
  void observeKeyboard(bool observe);
  void endEditing();

  std::weak_ptr<AddKeyViewDelegate> delegate_;
  qint64 viewType_ = 0;
  qint64 auth_ = 0;
  qint64 additionType_ = 0;
  QString pwdString_;
  bool showing_ = false;
  bool alertShowing_ = false;
  qreal tipsWidth_ = 0;
  qreal panelHeightFactor_ = 1;
  qreal backAlpha_ = 0;

  ui::View* tipsBackView_ = nullptr;
  QWidget* contentPanel_ = nullptr;
  ui::Button* leftBtn_ = nullptr;
  ui::Button* rightBtn_ = nullptr;
  ui::Label* tipsLabel_ = nullptr;
  QWidget* addKeyView_ = nullptr;
  ui::Button* userButtons_[3] = {};
  ui::Label* userCaptions_[3] = {};
  ui::Button* typeButtons_[2] = {};
  ui::Label* typeCaptions_[2] = {};
  ui::Label* addKeyTipsLabel_ = nullptr;
  ui::TextField* pwdTF_ = nullptr;
  QWidget* alertBackView_ = nullptr;
  ui::View* aletView_ = nullptr;
  ui::Label* alertViewLabel_ = nullptr;
  ui::RunLoopTimer* tipsTimer_ = nullptr;
  QPointer<QVariantAnimation> animation_;
  QMetaObject::Connection keyboard_;
};

}  // namespace lock_keys

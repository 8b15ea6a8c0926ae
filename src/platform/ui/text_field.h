#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>

namespace ui {

class TextField;

// What a text field asks and tells its delegate, with the platform's defaults. The delegate
// usually owns the field and so outlives it.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField*) { return true; }
  virtual void textFieldDidBeginEditing(TextField*) {}
  virtual void textFieldDidEndEditing(TextField*) {}
  // A user edit replaces `length` characters at `location` with `replacement`; false refuses it.
  virtual bool shouldChangeCharactersInRange(TextField*, int /*location*/, int /*length*/,
                                             const QString& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldReturn(TextField*) { return true; }
};

// A one-line text field with the platform's delegate calls. Edits typed or pasted by the user
// pass `shouldChangeCharactersInRange` first; `setText` in code does not. `editingChanged` is
// sent after every accepted user edit.
class TextField : public QLineEdit {
  Q_OBJECT

 public:
  explicit TextField(QWidget* parent = nullptr);
  ~TextField() override;

  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  TextFieldDelegate* delegate() const { return delegate_; }
  // While the delegate judges an edit this is still the text before it, as the delegate
  // expects.
  QString text() const { return judging_ ? accepted_ : QLineEdit::text(); }
  void setText(const QString& text);
  void setPlaceholderColor(const QColor& color);
  void setTextColor(const QColor& color);
  void setSecureTextEntry(bool secure);
  bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
  // A view shown inside the field at its left (an icon), always.
  void setLeftView(QWidget* view);
  QWidget* leftView() const { return leftView_; }
  bool isEditing() const { return hasFocus(); }
  bool becomeFirstResponder();
  void resignFirstResponder();

 signals:
  void editingChanged();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Gate;
  friend class Gate;
  bool allows(const QString& before, const QString& after);

  TextFieldDelegate* delegate_ = nullptr;
  Gate* gate_;
  QString accepted_;  // the text before the edit being judged
  bool programmatic_ = false;
  bool judging_ = false;
  QPointer<QWidget> leftView_;
};

}  // namespace ui

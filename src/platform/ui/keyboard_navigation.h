#pragma once

#include <functional>

class QAbstractButton;
class QRect;
class QWidget;

namespace ui {

class Window;

// The window's keys, as a desktop user expects them. The keys stay with the thing in front
// (`front`): Tab and Shift+Tab walk the controls of it the user sees (none covered by a panel
// or a card over them) in reading order, through every row of a long list, and wrap round;
// nothing behind it takes a key. Escape closes the pop-up in front (its Cancel button, an alert as
// its Cancel action does, any other overlay as a click beside its card does), else turns a
// landscape window back upright, else goes back as the back button does. Alt+Left only goes
// back. Enter that the focused control leaves presses the default button of the thing in front
// (a pop-up's, a form's Next). Each returns whether it did something.
class KeyboardNavigation {
 public:
  // Which key of a pop-up presses a button of it.
  enum class KeyRole { None, Default, Cancel };
  static void setKeyRole(QAbstractButton& button, KeyRole role);

  static bool escape(Window& window);
  static bool goBack(Window& window);
  static bool enter(Window& window);
  // Enter in `field`, after its delegate: the focus goes on to the next text field of the
  // thing in front, or from the last one Enter presses its default button (a form's Next).
  static bool fieldReturned(QWidget& field);
  static bool moveFocus(Window& window, bool forward);
  // The thing in front that keeps the keys: the last overlay with a control in it, else the
  // last presented screen, else the root screen.
  static QWidget* front(Window& window);
  // The focus for `scope` as it comes to the front: its first text field, else its default
  // button, else, for an overlay of choices, its first control, else the scope itself (a
  // navigation's top screen), which keeps the keys from what is behind (Tab then goes to its
  // first control).
  static void focusInto(QWidget& scope);
  // The focus for `scope` back at the front as what covered it goes, where nothing of it had the
  // keys before (a pop-up no key opened: a push, a screen's own prompt): as focusInto, but on
  // its first control rather than the scope itself, so the keys stay on something to press.
  static void focusBackInto(QWidget& scope);
  // Whether Tab stops at `w`.
  static bool isStop(const QWidget& w);
  // `panel`, a part of a screen that comes up over the rest of it, gives the keys back as it
  // hides: to the control that had them as it showed, else to the control nearest to it.
  static void returnKeysWhenHidden(QWidget& panel);
  // `popUp` (a time picker, a list of choices) further holds the keys while it shows, as an
  // overlay does: the focus goes to its first control, Tab stays inside it, Escape calls
  // `cancel`, Enter presses its default button.
  static void holdKeysWhileShown(QWidget& popUp, std::function<void()> cancel);
  // The control of the thing in front nearest to `place` (window coordinates), where a control
  // that went stood: the one standing there now, else the closest.
  static QWidget* nearestStop(Window& window, const QRect& place);
  // Installs Escape and Alt+Left on `window`.
  static void install(Window& window);
};

}  // namespace ui

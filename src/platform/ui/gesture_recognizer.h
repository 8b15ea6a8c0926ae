#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ui {

// Touch gestures on a view, as the screens use them: taps (single or double), long press, pan
// and pinch. A recogniser watches its view's events; its action gets the recogniser, whose
// state and values describe the gesture. A view with a recogniser takes touches (labels and
// pictures pass them through otherwise).
class GestureRecognizer : public QObject {
  Q_OBJECT

 public:
  enum class State { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized };
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer(QWidget* view, Action action);
  ~GestureRecognizer() override;

  QWidget* view() const { return view_; }
  State state() const { return state_; }
  QPointF locationInView() const { return location_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  // This recogniser waits until `other` has failed before it recognises (a single tap waiting
  // for a double tap, for instance).
  void requireGestureRecognizerToFail(GestureRecognizer* other);

 signals:
  void failed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Feeds one event of the view to the recogniser; tells whether it used it.
  virtual bool observe(QEvent* event);
  virtual bool press(QPointF) { return false; }
  virtual bool move(QPointF) { return false; }
  virtual bool release(QPointF) { return false; }
  virtual bool doubleClick(QPointF) { return false; }
  virtual bool wheelZoom(qreal /*factor*/, QPointF) { return false; }
  void fire(State state);
  void fail();
  void setLocation(QPointF p) { location_ = p; }
  // The time of the event being observed, in ms: strokes are timed by their events, not by when
  // this process got round to them.
  qint64 eventTime() const { return eventTime_; }
  // While set, the recogniser's action waits for the other recogniser to fail.
  bool waitingForOther() const;
  void runWhenOtherFails(std::function<void()> run);

 private:
  QPointer<QWidget> view_;
  Action action_;
  State state_ = State::Possible;
  QPointF location_;
  qint64 eventTime_ = 0;
  bool enabled_ = true;
  QPointer<GestureRecognizer> mustFail_;
  std::function<void()> deferred_;
};

// One or more taps within a short time, each without moving.
class TapGestureRecognizer : public GestureRecognizer {
  Q_OBJECT

 public:
  TapGestureRecognizer(QWidget* view, Action action, int numberOfTaps = 1);

 protected:
  bool press(QPointF p) override;
  bool move(QPointF p) override;
  bool release(QPointF p) override;
  bool doubleClick(QPointF p) override;

 private:
  int taps_;
  int count_ = 0;
  QPointF start_;
  bool tracking_ = false;
  QTimer window_;  // the time allowed for the next tap
};

// A press held still for half a second.
class LongPressGestureRecognizer : public GestureRecognizer {
  Q_OBJECT

 public:
  LongPressGestureRecognizer(QWidget* view, Action action, int minimumPressMs = 500);

 protected:
  bool press(QPointF p) override;
  bool move(QPointF p) override;
  bool release(QPointF p) override;

 private:
  QTimer hold_;
  QPointF start_;
  bool began_ = false;
};

// A drag: Began once it moved past a few points, Changed while it moves, Ended on release.
class PanGestureRecognizer : public GestureRecognizer {
  Q_OBJECT

 public:
  PanGestureRecognizer(QWidget* view, Action action);
  // Movement since the pan began, in the view's points.
  QPointF translation() const { return translation_; }
  void setTranslation(QPointF t);
  // Points per second at the last move.
  QPointF velocity() const { return velocity_; }

 protected:
  bool press(QPointF p) override;
  bool move(QPointF p) override;
  bool release(QPointF p) override;

 private:
  bool pressed_ = false;
  bool began_ = false;
  QPointF start_;
  QPointF last_;
  QPointF translation_;
  QPointF velocity_;
  qint64 lastTime_ = 0;
};

// A quick stroke in one direction: recognised (Ended) once the finger has travelled far enough
// that way, mostly straight, within a short time of the press.
class SwipeGestureRecognizer : public GestureRecognizer {
  Q_OBJECT

 public:
  enum class Direction { Right, Left, Up, Down };

  SwipeGestureRecognizer(QWidget* view, Action action, Direction direction = Direction::Right);
  Direction direction() const { return direction_; }

 protected:
  bool press(QPointF p) override;
  bool move(QPointF p) override;
  bool release(QPointF p) override;

 private:
  Direction direction_;
  bool tracking_ = false;
  bool recognised_ = false;
  QPointF start_;
  qint64 pressTime_ = 0;
};

// Two-finger pinch (on a touch screen or a touchpad), or the wheel with Ctrl on a desktop.
class PinchGestureRecognizer : public GestureRecognizer {
  Q_OBJECT

 public:
  PinchGestureRecognizer(QWidget* view, Action action);
  // The scale since the pinch began; the owner may reset it to 1 after applying it.
  qreal scale() const { return scale_; }
  void setScale(qreal scale) { scale_ = scale; }

 protected:
  bool observe(QEvent* event) override;
  bool wheelZoom(qreal factor, QPointF p) override;

 private:
  qreal scale_ = 1;
  qreal startDistance_ = 0;
  QTimer wheelEnd_;
  qint64 lastWheelTime_ = 0;
};

}  // namespace ui

#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

namespace ui {

// How a view looks while it animates: opacity and a scale about its centre.
struct Look {
  qreal alpha = 1;
  qreal scale = 1;
};

// Called once when an animation ends: `finished` is false when a newer look animation of the
// same view took over or the view went away. A frame animation that is taken over jumps to its
// end and completes as finished.
using AnimationCompletion = std::function<void(bool finished)>;

// Animates a view's alpha and scale. Qt widgets have neither, and opacity effects do not nest,
// so the view is painted from a snapshot for the duration: the view itself is hidden meanwhile
// and shown again at the end unless the end alpha is 0 (then it stays hidden). Touches on the
// snapshot are swallowed, as the platform does for views in flight.
// A duration of 0 or less applies the end look at once and completes synchronously.
void animateLook(QWidget* view, Look from, Look to, int ms, AnimationCompletion completion = {});

// Moves and resizes a view to `to` (its parent's coordinates).
void animateFrame(QWidget* view, const QRect& to, int ms, AnimationCompletion completion = {});

// Stops any running look or frame animation of the view at its end state.
void finishAnimations(QWidget* view);

// The look animation a view is in, while one runs: what a test reads instead of waiting.
struct RunningLook {
  Look from;
  Look to;
  int ms = 0;
};
std::optional<RunningLook> runningLookAnimation(QWidget* view);

}  // namespace ui

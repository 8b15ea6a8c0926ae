/*
 * Shows a passing text over a window. The overlay removes and deletes itself through one path,
 * whether its timer runs out or the user taps it first.
 */
#include "short_message.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace {

constexpr int kShownMs = 1500;
constexpr int kPadding = 16;
constexpr int kMaxTextWidth = 240;

}  // namespace

void ShortMessage::show(ui::Window& window, const QString& text) {
  auto* message = new ShortMessage(window, text);
  window.addOverlay(message);
  // The message is the timer's context, so one tapped away early takes its pending timer with it.
  QTimer::singleShot(kShownMs, message, [message] { message->dismiss(); });
}

ShortMessage::ShortMessage(ui::Window& window, const QString& text) : window_(window), text_(text) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void ShortMessage::dismiss() {
  window_.removeOverlay(this);
  // Deferred because a tap gets here from the widget's own event handler, which is still running.
  deleteLater();
}

void ShortMessage::mousePressEvent(QMouseEvent* event) {
  event->accept();
  dismiss();
}

void ShortMessage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(ui::Style::systemFont(15));
  const QRect text = painter.boundingRect(QRect(0, 0, kMaxTextWidth, height()),
                                          Qt::AlignCenter | Qt::TextWordWrap, text_);
  // A text 240 wide gets a box 272 wide, 16 more on each side.
  QRect box = text.adjusted(-kPadding, -kPadding, kPadding, kPadding);
  box.moveCenter(rect().center());
  QPainterPath path;
  path.addRoundedRect(box, 8, 8);
  painter.fillPath(path, ui::Style::tipBackground());
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text_);
}

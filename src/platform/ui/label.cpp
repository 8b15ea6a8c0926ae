/*
 * Measures, wraps, shrinks and paints a piece of text. Setters store a value and ask for a
 * repaint, plus new geometry where the change alters the size the text needs. Measuring and
 * painting share layoutFor, which breaks the text into lines for a given font and width:
 * sizeThatFits runs it with the full font, paintEvent with the one displayFont picks. No layout is
 * kept between calls.
 */
#include "platform/ui/label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "platform/ui/style.h"

namespace ui {
namespace {

// With no minimum scale given a shrinking font stops at this fraction of its size.
constexpr qreal kDefaultMinimumScale = 0.35;
constexpr qreal kUnbounded = 1e6;
// A cut never splits a surrogate pair: if the last unit kept, at index 2047, is a high surrogate,
// it goes too and 2047 units remain. Elsewhere a laidOut_ shorter than text_ is the sign of a cut.
QString laidOutPart(const QString& text) {
  if (text.size() <= Label::kMaxLaidOutLength) return text;
  qsizetype keep = Label::kMaxLaidOutLength;
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep);
}

}  // namespace

Label::Label(QWidget* parent) : Label(QString(), parent) {}

Label::Label(const QString& text, QWidget* parent)
    : QWidget(parent),
      text_(text),
      laidOut_(laidOutPart(text)),
      font_(Style::systemFont(17)),
      color_(Style::textPrimary()) {
  // Labels take no touches: they reach whatever lies below, as on the phone.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Label::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  laidOut_ = laidOutPart(text);
  updateGeometry();
  update();
}

// Stored apart from QWidget's own font, which measuring and painting here do not use.
void Label::setFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}

void Label::setTextColor(const QColor& color) {
  color_ = color;
  update();
}

void Label::setAlignment(Qt::Alignment horizontal) {
  alignment_ = horizontal & Qt::AlignHorizontal_Mask;
  update();
}

void Label::setNumberOfLines(int lines) {
  lines_ = std::max(0, lines);
  updateGeometry();
  update();
}

// Shrinking happens only in painting; the size hints keep to the full font, so the geometry stays
// valid.
void Label::setAdjustsFontSizeToFitWidth(bool shrink) {
  shrink_ = shrink;
  update();
}

void Label::setMinimumScaleFactor(qreal factor) {
  minimumScale_ = factor;
  update();
}

void Label::setLineSpacing(qreal spacing) {
  lineSpacing_ = spacing;
  updateGeometry();
  update();
}

void Label::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

// Each paragraph has its own QTextLayout with positions from zero, and base turns them into
// positions in laidOut_. For "ab", a newline and "cd" the starts are 0 and 3, as the newline
// counts too.
Label::Layout Label::layoutFor(const QFont& font, qreal width) const {
  Layout out;
  const QFontMetricsF metrics(font);
  const qreal lineHeight = metrics.height();
  const QStringList paragraphs = laidOut_.split(QLatin1Char('\n'));
  int base = 0;
  for (const QString& paragraph : paragraphs) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(lines_ == 1 ? QTextOption::NoWrap
                                   : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(lines_ == 1 ? kUnbounded : width);
      out.lines.append(paragraph.mid(line.textStart(), line.textLength()));
      out.starts.append(base + line.textStart());
      out.width = std::max(out.width, line.naturalTextWidth());
    }
    layout.endLayout();
    base += paragraph.size() + 1;
  }
  // One line shows all paragraphs side by side, so the joined text is measured again.
  if (lines_ == 1 && out.lines.size() > 1) {
    out.lines = QStringList{out.lines.join(QLatin1Char(' '))};
    out.starts = {0};
    out.width = metrics.horizontalAdvance(out.lines.first());
  }
  if (lines_ > 0 && out.lines.size() > lines_) {
    out.fits = false;
    out.lines = out.lines.mid(0, lines_);
    out.starts = out.starts.mid(0, lines_);
  }
  if (out.width > width + 0.5 || laidOut_.size() < text_.size()) out.fits = false;
  out.height = std::ceil(lineHeight * out.lines.size() +
                         lineSpacing_ * std::max<qsizetype>(0, out.lines.size() - 1));
  return out;
}

// Tries whole pixel sizes downward until the text fits both width and height. From 18 with a
// factor of 0.7 the last try is 12, which is returned even if the text still does not fit;
// paintEvent then elides it. A font set in points has a pixel size of -1, so the loop does not run
// and it comes back unchanged.
QFont Label::displayFont() const {
  if (!shrink_ || text_.isEmpty() || width() <= 0) return font_;
  const qreal floor = minimumScale_ > 0 ? minimumScale_ : kDefaultMinimumScale;
  QFont font = font_;
  const int full = font_.pixelSize();
  const int smallest = std::max(1, int(std::floor(full * floor)));
  // A text cut to what a window holds fits at no size: it takes the smallest at once.
  const bool cut = laidOut_.size() < text_.size();
  for (int size = cut ? std::min(full, smallest) : full; size >= smallest; --size) {
    font.setPixelSize(size);
    const Layout layout = layoutFor(font, width());
    if (layout.fits && layout.height <= std::max(height(), 1)) return font;
  }
  return font;
}

QSize Label::sizeThatFits(QSize bound) const {
  const qreal width = bound.width() > 0 ? bound.width() : kUnbounded;
  const Layout layout = layoutFor(font_, width);
  QSizeF size(std::ceil(std::min(layout.width, width)), layout.height);
  if (text_.isEmpty()) size = QSizeF(0, 0);
  return size.toSize();
}

void Label::sizeToFit() { resize(sizeThatFits(lines_ == 1 ? QSize() : QSize(width(), 0))); }

QSize Label::sizeHint() const { return sizeThatFits(QSize()); }

int Label::heightForWidth(int width) const { return sizeThatFits(QSize(width, 0)).height(); }

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (background_.alpha() > 0) painter.fillRect(rect(), background_);
  if (text_.isEmpty()) return;
  const QFont font = displayFont();
  Layout layout = layoutFor(font, width());
  const QFontMetricsF metrics(font);
  // Only whole lines that fit the height are drawn; the last one carries the ellipsis.
  const qreal pitch = metrics.height() + lineSpacing_;
  // n lines take n * pitch - lineSpacing_, hence the added spacing: a height of 44 with 20-high
  // lines and a spacing of 4 gives 48 / 24 = 2. The 0.01 keeps a rounding error from losing a
  // line.
  const int room = std::max(1, int((height() + lineSpacing_) / pitch + 0.01));
  if (layout.lines.size() > room) {
    layout.lines = layout.lines.mid(0, room);
    layout.fits = false;
  }
  if (!layout.fits && !layout.lines.isEmpty()) {
    QString& last = layout.lines.last();
    const int index = layout.lines.size() - 1;
    // The last line is elided from all the text that remains, since its own wrapped words would
    // fit and get no ellipsis.
    QString rest = laidOut_.mid(layout.starts.value(index)).simplified();
    // A cut text shows an ellipsis even where the kept part fits.
    if (laidOut_.size() < text_.size()) rest += QChar(0x2026);
    last = metrics.elidedText(rest, Qt::ElideRight, width());
  }
  const qreal total = pitch * layout.lines.size() - lineSpacing_;
  qreal y = (height() - total) / 2;
  painter.setFont(font);
  painter.setPen(color_);
  for (const QString& line : layout.lines) {
    painter.drawText(QRectF(0, y, width(), metrics.height()), alignment_ | Qt::AlignVCenter,
                     line.trimmed());
    y += pitch;
  }
}

}  // namespace ui

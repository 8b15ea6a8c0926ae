#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace ui {

// A text label with the platform's rules: one line unless told otherwise (0 = any number),
// text centred vertically, the last line cut with an ellipsis, and a font that may shrink so
// the text fits the width. Touches pass through it, as on the phone. Of a text longer than any
// window shows only the start is laid out, so that no text costs the main thread more than a
// screenful does.
class Label : public QWidget {
  Q_OBJECT

 public:
  // More than a window holds at the smallest size a font shrinks to, in UTF-16 units.
  static constexpr qsizetype kMaxLaidOutLength = 2048;

  explicit Label(QWidget* parent = nullptr);
  explicit Label(const QString& text, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  QFont font() const { return font_; }
  void setFont(const QFont& font);
  QColor textColor() const { return color_; }
  void setTextColor(const QColor& color);
  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment horizontal);
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines);
  bool adjustsFontSizeToFitWidth() const { return shrink_; }
  void setAdjustsFontSizeToFitWidth(bool shrink);
  void setMinimumScaleFactor(qreal factor);
  // Extra room between two lines of a wrapped text, in points.
  qreal lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(qreal spacing);
  void setBackgroundColor(const QColor& color);

  // The size the text needs within `bound` (a zero or negative extent is unbounded).
  QSize sizeThatFits(QSize bound) const;
  // Resizes to the text: unbounded for one line, within the current width otherwise.
  void sizeToFit();
  // The font the text is drawn with now: smaller than `font()` when it was shrunk to fit.
  QFont displayFont() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return lines_ != 1; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layout {
    QStringList lines;
    QList<int> starts;  // where each line begins in the text
    qreal width = 0;
    qreal height = 0;
    bool fits = true;
  };
  Layout layoutFor(const QFont& font, qreal width) const;

  QString text_;
  QString laidOut_;  // the part of the text a label can show, the only part laid out
  QFont font_;
  QColor color_;
  QColor background_ = Qt::transparent;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  int lines_ = 1;
  bool shrink_ = false;
  qreal minimumScale_ = 0;
  qreal lineSpacing_ = 0;
};

}  // namespace ui

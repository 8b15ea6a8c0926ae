#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ui {

class FocusRingView;
class ImageView;
class Label;
class TableView;

// One row of a table. Custom rows put their views in `contentView()`; the standard parts
// (picture, text, detail text, accessory) are made on first use and laid out by the style.
class TableViewCell : public QWidget {
  Q_OBJECT

 public:
  enum class CellStyle { Default, Value1, Subtitle };
  enum class Accessory { None, DisclosureIndicator, Checkmark };

  explicit TableViewCell(CellStyle style = CellStyle::Default,
                         const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);

  QString reuseIdentifier() const { return reuseIdentifier_; }
  QWidget* contentView() const { return content_; }
  Label* textLabel();
  Label* detailTextLabel();
  ImageView* imageView();
  void setAccessoryType(Accessory accessory);
  Accessory accessoryType() const { return accessory_; }
  void setAccessoryView(QWidget* view);
  QWidget* accessoryView() const { return accessoryView_; }
  // Without a selection look a tapped row does not light up (it is still reported).
  void setSelectionStyleNone(bool none) { noSelectionLook_ = none; }
  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // A row drawn as a card inside its bounds has its ring round the card (`part`, corners of
  // `radius`), not round the whole row.
  void setFocusRingAround(QWidget* part, double radius);

  // Called before a reused row is handed out again.
  virtual void prepareForReuse() {}

 protected:
  // Places the standard parts; custom rows override and call it first.
  virtual void layoutSubviews();
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Right-click or the Menu key: the row's actions as a menu.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Enter and Space tap a row the keys reached; the Menu key opens its context menu.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class TableView;
  friend class RowSwipe;
  TableView* table() const;

  CellStyle style_;
  QString reuseIdentifier_;
  QWidget* content_;
  FocusRingView* ring_;
  Label* text_ = nullptr;
  Label* detail_ = nullptr;
  ImageView* image_ = nullptr;
  Accessory accessory_ = Accessory::None;
  QPointer<QWidget> accessoryView_;
  QColor background_;
  bool noSelectionLook_ = false;
  bool selected_ = false;
  bool highlighted_ = false;
  QPoint pressAt_;
  int pressOffset_ = 0;
  bool pressed_ = false;
  int separatorLeft_ = -1;  // where the row's bottom line starts; -1 for none
  QColor separatorColor_;
};

}  // namespace ui

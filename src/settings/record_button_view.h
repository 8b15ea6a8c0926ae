#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace settings {

class RecordButtonViewDelegate {
 public:
  virtual ~RecordButtonViewDelegate() = default;
  virtual void clickRecordButtonWithTag(int64_t tag, uint64_t state) = 0;
};

// A titled tri-state button: 0 off, 1 on, 2 neutral. A tap only tells the delegate, which sets
// the state.
class RecordButtonView : public QWidget {
  Q_OBJECT

 public:
  explicit RecordButtonView(QWidget* parent = nullptr);

  void setDelegate(std::weak_ptr<RecordButtonViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setTitle(const QString& title);
  const QString& title() const { return title_; }
  void setTag(int64_t tag) { tag_ = tag; }
  int64_t tag() const { return tag_; }
  // States 0–2 pick the picture; any other is kept and the picture stays.
  void modifyRecordButtonState(uint64_t state);
  uint64_t buttonState() const { return buttonState_; }
  // The picture's name for the state shown.
  const QString& imageName() const { return imageName_; }
  void clickButton();

  ui::Button* button() const { return button_; }
  ui::Label* titleLabel() const { return titleLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showImage(const QString& name);

  std::weak_ptr<RecordButtonViewDelegate> delegate_;
  QString title_;
  int64_t tag_ = 0;
  uint64_t buttonState_ = 0;
  QString imageName_;
  ui::Label* titleLabel_;
  ui::Button* button_;
};

}  // namespace settings

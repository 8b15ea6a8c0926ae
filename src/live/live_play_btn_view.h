#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace live {

// The play-again overlay over the live picture: a dark blur, a large play button and a title
// and message under it. A tap on the play button reports once and removes the overlay.
//
// Shown, the overlay lies in the reference view's parent on the reference view's edges;
// hidden, it is out of the view tree, so its owner keeps it (a unique_ptr member: the overlay
// leaves its parent when deleted first).
class LivePlayBtnView : public QWidget {
  Q_OBJECT

 public:
  LivePlayBtnView();

  // Sets the texts and the callback; the first time (and after `hidden`) adds the overlay on
  // top of `referView`, pinned to its edges. While shown only the texts and callback change.
  void show(const QString& title, const QString& message, QWidget* referView,
            std::function<void()> tapBtn);
  void hidden();
  void clickPlayBtn();

  ui::Button* playBtn();
  ui::Label* titleLabel();
  ui::Label* messageLabel();
  const std::function<void()>& tapBtnBlock() const { return tapBtnBlock_; }
  void setTapBtnBlock(std::function<void()> block) { tapBtnBlock_ = std::move(block); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setupUI();
  void layoutContent();

  ui::Button* playBtn_ = nullptr;
  ui::Label* titleLabel_ = nullptr;
  ui::Label* messageLabel_ = nullptr;
  std::function<void()> tapBtnBlock_;
  QPointer<QWidget> referView_;
};

}  // namespace live

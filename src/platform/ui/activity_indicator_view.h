#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace ui {

// A spinning activity indicator: twelve fading spokes around the view's centre. Large white
// for full-screen waits, small grey inside rows.
class ActivityIndicatorView : public QWidget {
  Q_OBJECT

 public:
  enum class IndicatorStyle { WhiteLarge, White, Gray };

  explicit ActivityIndicatorView(IndicatorStyle style = IndicatorStyle::Gray,
                                 QWidget* parent = nullptr);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  void setHidesWhenStopped(bool hides);
  void setColor(const QColor& color);
  // The spinner's own diameter: 37 points large, 20 otherwise.
  int diameter() const;
  QSize sizeHint() const override { return {diameter(), diameter()}; }
  // The step shown, 0…11; fixed while stopped.
  void setPhase(int phase);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IndicatorStyle style_;
  QColor color_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  int phase_ = 0;
  QVariantAnimation spin_;
};

}  // namespace ui

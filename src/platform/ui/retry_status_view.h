#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace ui {

class Button;

// What a list says when it could not load, over its rows or in their place: texts of the list's
// own above a button to try again, laid out anew for every width.
class RetryStatusView : public QWidget {
  Q_OBJECT

 public:
  Button* retryButton() const { return retry_; }

  bool hasHeightForWidth() const override { return true; }

 signals:
  void retryClicked();

 protected:
  static constexpr int kMargin = 12;
  static constexpr int kButtonHeight = 32;
  static constexpr int kButtonWidth = 110;

  RetryStatusView(const QString& retryTitle, const QColor& retryColor, QWidget* parent);

  void resizeEvent(QResizeEvent* event) override;
  virtual void layoutViews(int width) = 0;

 private:
  Button* retry_ = nullptr;
};

}  // namespace ui

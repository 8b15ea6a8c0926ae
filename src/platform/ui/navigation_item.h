#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ui {

// What a screen shows in the navigation bar while it is on top: a title (or a title view) and
// custom views at the left and right. The item owns the views it is given; the bar borrows
// them while its screen is on top.
class NavigationItem : public QObject {
  Q_OBJECT

 public:
  explicit NavigationItem(QObject* parent = nullptr);
  ~NavigationItem() override;

  QString title() const { return title_; }
  void setTitle(const QString& title);
  QWidget* titleView() const { return titleView_; }
  void setTitleView(QWidget* view);
  QWidget* leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(QWidget* view);
  const QList<QPointer<QWidget>>& rightBarButtonItems() const { return right_; }
  QWidget* rightBarButtonItem() const { return right_.isEmpty() ? nullptr : right_.first(); }
  void setRightBarButtonItem(QWidget* view);
  // Right items from the right edge inwards.
  void setRightBarButtonItems(const QList<QWidget*>& views);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides);

 signals:
  void changed();

 private:
  void adopt(QWidget* view);
  void drop(QWidget* view);

  QString title_;
  QPointer<QWidget> titleView_;
  QPointer<QWidget> left_;
  QList<QPointer<QWidget>> right_;
  bool hidesBackButton_ = false;
};

}  // namespace ui

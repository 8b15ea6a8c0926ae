#pragma once
// Stand-ins for the live screen's widgets until they land.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <span>

#include "devices/device_model.h"
#include "platform/ui/button.h"

namespace live {

class LiveTopView : public QWidget {
 public:
  void refreshNetTypeColorLabel(int type) { netType = type; }
  void refreshElectricQuantity(std::span<const uint8_t>) {}
  void refreshSpeedLabel(const QString& v, const QString& a) { speed = v + "    " + a; }
  bool isSendBatteryInstruction() {
    if (++count > 40) {
      count = 0;
      flag = false;
    }
    return flag;
  }
  void setIsSendBatteryInstruction(bool f) { flag = f; }
  void recoverUI() { netType = -1; }
  int netType = -1;
  QString speed;
  bool flag = true;
  static inline int count = 0;
};

class LiveVideoView : public QWidget {
 public:
  void addSubview(QWidget* view) {
    view->setParent(this);
    view->show();
  }
  void cancleZoom() {}
  void recordInitValue() {}
  void reset() {}
  void addBrightnessViewFor(QWidget*) {}
};

class LiveFuncView : public QWidget {
 public:
  void setupUI(std::function<void(ui::Button*)> block) { block_ = std::move(block); }
  void refreshUI(const devices::DeviceModelPtr&) {
    clearup_ = false;
    qDeleteAll(findChildren<ui::Button*>());
    for (int tag = 1; tag <= 5; ++tag) {
      auto* b = new ui::Button(this);
      b->setProperty("tag", tag);
      b->setGeometry((tag - 1) * 70, 0, 60, 60);
      b->show();
      connect(b, &ui::Button::clicked, [this, b] {
        if (block_) block_(b);
      });
    }
  }
  void clearupUI() {
    qDeleteAll(findChildren<ui::Button*>());
    clearup_ = true;
  }
  bool isClearup() const { return clearup_; }
  void setUserInteractionEnabled(bool e) { setAttribute(Qt::WA_TransparentForMouseEvents, !e); }
  bool isUserInteractionEnabled() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }
  ui::Button* button(int tag) {
    for (auto* b : findChildren<ui::Button*>())
      if (b->property("tag").toInt() == tag) return b;
    return nullptr;
  }
  void clickBtn(int tag) {
    if (block_) block_(button(tag));
  }

 private:
  std::function<void(ui::Button*)> block_;
  bool clearup_ = false;
};

class LiveBottomView : public QWidget {
 public:
  void setupUI(std::function<void()> b) { block = std::move(b); }
  void refresh(const devices::DeviceModelPtr&) {}
  void setUserInteractionEnabled(bool e) { interactive_ = e; }
  bool isUserInteractionEnabled() const { return interactive_; }
  bool interactive_ = true;
  std::function<void()> block;
};

class LivePlayBtnView : public QWidget {
 public:
  void show(const QString& t, const QString&, QWidget* refer, std::function<void()> tap) {
    title = t;
    tap_ = std::move(tap);
    setParent(refer->parentWidget());
    setGeometry(refer->geometry());
    QWidget::show();
    raise();
  }
  void hidden() { setParent(nullptr); }
  void clickPlayBtn() {
    if (tap_) tap_();
    hidden();
  }
  QString title;

 private:
  std::function<void()> tap_;
};

class ResolutionOptionsView : public QWidget {
 public:
  static ResolutionOptionsView* initView() { return new ResolutionOptionsView; }
  void setupUI(const QStringList& options, std::function<bool(const QString&)> cb) {
    options_ = options;
    callback = std::move(cb);
    resize(80, int(options.size() + 1) * 30);
    titleButton()->setTitle(options.last());
  }
  void show() { setHidden(false); }
  void hidden() { setHidden(true); }
  ui::Button* titleButton() {
    if (!title_) title_ = new ui::Button(this);
    return title_;
  }
  std::function<bool(const QString&)> callback;

 private:
  QStringList options_;
  ui::Button* title_ = nullptr;
};

class RecordIndicationLampView : public QWidget {
 public:
  static RecordIndicationLampView* initView() {
    auto* v = new RecordIndicationLampView;
    v->resize(80, 20);
    v->setHidden(true);
    return v;
  }
  void show() { setHidden(false); }
  void hidden() { setHidden(true); }
};

void playSound(const QString& name);
void saveToPhotos(const QImage& image);
// Presents a two-button confirmation on `presenter`.
void confirm(QWidget* presenter, const QString& title, const QString& cancel, const QString& ok,
             std::function<void()> action);
void showBanner(const QString& title, const QString& detail, std::function<void()> click);
void hideBanner(bool animated);

}  // namespace live

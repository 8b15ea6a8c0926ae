/*
 * Declares a grid header around one label, which titleLabel() hands out so that callers can set
 * its text.
 */
#pragma once

#include "platform/ui/collection_view.h"

namespace ui {
class Label;
}

namespace media_library {

// A day's header in the clip grid.
class LocalViewHeadCollectionReusableView : public ui::CollectionReusableView {
  Q_OBJECT

 public:
  static QString getString() { return QStringLiteral("LocalViewHeadCollectionReusableView"); }

  LocalViewHeadCollectionReusableView();
  ui::Label* titleLabel() const { return titleLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Created as a child of this view, which therefore owns it.
  ui::Label* titleLabel_;
};

}  // namespace media_library

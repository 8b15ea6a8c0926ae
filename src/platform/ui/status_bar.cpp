/*
 * Makes the strip transparent to the mouse, so events reach what lies beneath it.
 */
#include "platform/ui/status_bar.h"

namespace ui {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace ui

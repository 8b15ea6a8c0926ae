/*
 * Paints a given widget white through its palette and returns a black title label parented to it,
 * which the caller still has to place.
 */
#include "ui_foundation/setting_row.h"

ui::Label* makeSettingRow(QWidget* row, Qt::Alignment titleAlignment) {
  row->setAttribute(Qt::WA_StyledBackground);
  QPalette palette = row->palette();
  palette.setColor(QPalette::Window, Qt::white);
  row->setPalette(palette);
  row->setAutoFillBackground(true);

  auto* title = new ui::Label(row);
  title->setTextColor(Qt::black);
  title->setAlignment(titleAlignment);
  return title;
}

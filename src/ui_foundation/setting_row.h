#pragma once

#include <QWidget>

#include "platform/ui/label.h"

// Makes `row` a white settings row and adds its black title, aligned as the row wants it.
ui::Label* makeSettingRow(QWidget* row, Qt::Alignment titleAlignment);

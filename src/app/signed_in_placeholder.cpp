/*
 * Shows the text form of the current session in a centred label. It is read once, when the view
 * loads, so later changes to the session do not appear.
 */
#include "signed_in_placeholder.h"

#include <QVBoxLayout>

#include "account/user_login_model.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

void SignedInPlaceholder::viewDidLoad() {
  setTitle(QStringLiteral("Porchlight"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new ui::Label(account::UserLoginModel::shareManager().description(), this);
  label->setNumberOfLines(0);
  label->setAlignment(Qt::AlignHCenter);
  label->setFont(ui::Style::systemFont(17));
  label->setTextColor(ui::Style::textPrimary());
  layout->addWidget(label);
}

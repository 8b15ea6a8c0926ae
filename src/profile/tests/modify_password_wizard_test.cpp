/*
 * Walks the password wizard through its three steps, old password, new password and confirmation,
 * with no screen and no network. The tests play the screen's part: they hand in text with
 * endEditing(), press the button, act on the Action it returns and feed in the reply. A press that
 * asks for a request leaves the wizard busy until the reply is given, so the order is press, read
 * the body, reply. Tables pair each reply with the step, the tip and the closing it must lead to.
 */
#include "profile/modify_password_wizard.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace profile {
namespace {

using Action = ModifyPasswordWizard::Action;

// change() is given the replacement text alone, not the field's content. Empty text is a deletion
// and passes, and so does a single letter, digit or underscore, with "é" counting as a letter.
// Longer text is refused whatever it holds.
TEST(ModifyPasswordWizard, AKeystrokeIsADeletionOrOneWordCharacter) {
  const struct {
    QString replacement;
    bool accepted;
  } cases[] = {
      {"", true},     {"a", true},  {"7", true},  {"_", true},   {QStringLiteral("é"), true},
      {"abc", false},  // a paste, even of word characters
      {" ", false},   {"@", false}, {"-", false}, {"ab", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replacement.toStdString());
    EXPECT_EQ(ModifyPasswordWizard::change(c.replacement), c.accepted);
  }
}

// Walks to step 1 through a successful check.
ModifyPasswordWizard atNewPassword() {
  // Hands back a wizard that waits at step 1 with "oldpass1" kept as the old password and no
  // request open.
  ModifyPasswordWizard wizard;
  wizard.endEditing("oldpass1");
  EXPECT_EQ(wizard.clickRightButton(), Action::CheckOldPassword);
  wizard.checkReplied(true, QStringLiteral("success"));
  EXPECT_EQ(wizard.step(), ModifyPasswordWizard::NewPassword);
  return wizard;
}

TEST(ModifyPasswordWizard, StepZeroNeedsAnOldPasswordAndSendsItTwice) {
  ModifyPasswordWizard wizard;
  EXPECT_EQ(wizard.clickRightButton(), Action::Tip);
  EXPECT_STREQ(wizard.tipKey(), "ModifyPWDViewLanguage4");
  // An emptied field counts the same as one never edited: a tip and no request.
  wizard.endEditing("");
  EXPECT_EQ(wizard.clickRightButton(), Action::Tip);
  wizard.endEditing("oldpass1");
  EXPECT_EQ(wizard.clickRightButton(), Action::CheckOldPassword);
  const QJsonObject body = QJsonDocument::fromJson(wizard.checkBody()).object();
  // The keys are those of the real change, but both hold the old password, so the check proposes
  // no new one.
  EXPECT_EQ(body, (QJsonObject{{"password", "oldpass1"}, {"oldpassword", "oldpass1"}}));
  EXPECT_TRUE(wizard.checkBody().contains('\n'));  // pretty-printed
}

TEST(ModifyPasswordWizard, OnePressOneRequestAndASecondSuccessDoesNotSkipAStep) {
  ModifyPasswordWizard wizard;
  wizard.endEditing("oldpass1");
  EXPECT_EQ(wizard.clickRightButton(), Action::CheckOldPassword);
  // The press has opened a request, and the button stays off until checkReplied() closes it.
  EXPECT_FALSE(wizard.buttonEnabled());
  EXPECT_EQ(wizard.clickRightButton(), Action::None);  // a quick second press
  wizard.checkReplied(true, QStringLiteral("success"));
  EXPECT_TRUE(wizard.buttonEnabled());
  // No request is open any more, so this reply is ignored. If it counted, the wizard would go from
  // step 1 to step 2 with no new password entered.
  wizard.checkReplied(true, QStringLiteral("success"));  // a late duplicate
  EXPECT_EQ(wizard.step(), ModifyPasswordWizard::NewPassword);
}

TEST(ModifyPasswordWizard, CheckReplies) {
  // A reply that came moves on only with "success"; anything else stays at step 0 with one and the
  // same tip. With `answered` false there is no verdict on the password, so the wizard stays where
  // it is and gives no tip of its own.
  const struct {
    bool answered;
    std::optional<QString> message;
    int64_t step;
    const char* tip;
  } cases[] = {
      {true, QStringLiteral("success"), 1, nullptr},
      {true, QStringLiteral("oldpassword error"), 0, "ModifyPWDViewLanguage6"},
      {true, QStringLiteral("invalid token"), 0, "ModifyPWDViewLanguage6"},
      {true, std::nullopt, 0, "ModifyPWDViewLanguage6"},  // not an object with a message
      {false, std::nullopt, 0, nullptr},                  // "text/html" or no answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.value_or("<none>").toStdString());
    ModifyPasswordWizard wizard;
    wizard.endEditing("oldpass1");
    wizard.clickRightButton();
    const auto outcome = wizard.checkReplied(c.answered, c.message);
    EXPECT_EQ(wizard.step(), c.step);
    EXPECT_STREQ(outcome.tipKey, c.tip);
    // Each outcome, failures included, has to end the busy state, or the user could not try again.
    EXPECT_FALSE(wizard.busy());
  }
}

// The lengths sit on both sides of each limit: 7 fails and 8 passes, 16 passes and 17 fails. The
// text is one repeated letter, so length is all that differs.
TEST(ModifyPasswordWizard, TheNewPasswordMustBeOneTheSignInTakes) {
  const struct {
    int length;
    bool passes;
  } cases[] = {{0, false}, {7, false}, {8, true}, {16, true}, {17, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ModifyPasswordWizard wizard = atNewPassword();
    wizard.endEditing(QString(c.length, QChar('n')));
    if (c.passes) {
      // Moving on to the confirmation is a local step: the Action asks for no request.
      EXPECT_EQ(wizard.clickRightButton(), Action::Advanced);
      EXPECT_EQ(wizard.step(), ModifyPasswordWizard::Confirmation);
    } else {
      EXPECT_EQ(wizard.clickRightButton(), Action::Tip);
      EXPECT_STREQ(wizard.tipKey(), "RegisterViewLanguage27");
      EXPECT_EQ(wizard.step(), ModifyPasswordWizard::NewPassword);
    }
  }
}

TEST(ModifyPasswordWizard, AMismatchGoesBackToTheNewPasswordKeepingBothValues) {
  ModifyPasswordWizard wizard = atNewPassword();
  wizard.endEditing("newpass12");
  wizard.clickRightButton();
  // A confirmation never edited is no value and differs from any new password.
  EXPECT_EQ(wizard.clickRightButton(), Action::Tip);
  EXPECT_STREQ(wizard.tipKey(), "ModifyPWDViewLanguage10");
  // The tip comes with a follow-up, and the step has gone back from 2 to 1 without a request.
  EXPECT_TRUE(wizard.followUp());
  EXPECT_EQ(wizard.step(), ModifyPasswordWizard::NewPassword);
  EXPECT_EQ(wizard.value(ModifyPasswordWizard::NewPassword), QStringLiteral("newpass12"));
  // The kept "newpass12" is still valid, so this press goes to the confirmation again with nothing
  // retyped.
  wizard.clickRightButton();
  wizard.endEditing("newpass13");
  EXPECT_EQ(wizard.clickRightButton(), Action::Tip);
  EXPECT_EQ(wizard.value(ModifyPasswordWizard::Confirmation), QStringLiteral("newpass13"));
}

// The message picks the step to return to: a wrong old password leads to step 0, any other refusal
// to step 1. Without an answer the wizard stays at step 2, where the same press can be made again.
// Only success closes it.
TEST(ModifyPasswordWizard, ChangeReplies) {
  const struct {
    bool answered;
    std::optional<QString> message;
    int64_t step;
    const char* tip;
    bool close;
  } cases[] = {
      {true, QStringLiteral("success"), 2, "ModifyPWDViewLanguage12", true},
      {true, QStringLiteral("oldpassword error"), 0, "ModifyPWDViewLanguage6", false},
      {true, QStringLiteral("password length error"), 1, "ModifyPWDViewLanguage11", false},
      {true, std::nullopt, 1, "ModifyPWDViewLanguage11", false},
      {false, std::nullopt, 2, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.value_or("<none>").toStdString());
    ModifyPasswordWizard wizard = atNewPassword();
    wizard.endEditing("newpass12");
    wizard.clickRightButton();
    wizard.endEditing("newpass12");
    // An ASSERT, because a reply to the change means something only while that request is open.
    ASSERT_EQ(wizard.clickRightButton(), Action::Change);
    // Now the two keys differ: the password checked at step 0 and the new one. The confirmation is
    // compared locally and not sent.
    EXPECT_EQ(QJsonDocument::fromJson(wizard.changeBody()).object(),
              (QJsonObject{{"oldpassword", "oldpass1"}, {"password", "newpass12"}}));
    const auto outcome = wizard.changeReplied(c.answered, c.message);
    EXPECT_EQ(wizard.step(), c.step);
    EXPECT_STREQ(outcome.tipKey, c.tip);
    EXPECT_EQ(outcome.close, c.close);
    EXPECT_TRUE(wizard.buttonEnabled());
  }
}

}  // namespace
}  // namespace profile

// The forgotten-password wizard's steps and keystroke rules.
#include "account/forget_wizard.h"

#include <gtest/gtest.h>

namespace account {
namespace {

// A wizard in `step` with `text` in its row (stored as editing would store it).
ForgetWizard wizardAt(int64_t step, const QString& text) {
  // Indexed by step: 0 takes the account, 1 the code, 2 the first password. Each entry has to
  // satisfy its own step's rule, or the clicks below would not move the wizard on.
  const QString earlier[] = {"13800000000", "123456", "password1"};
  ForgetWizard wizard;
  // A click does not leave the account step; only a "success" reply does, so this step is taken
  // outside the loop.
  if (step > ForgetWizard::Account) {
    wizard.endEditing(earlier[0]);
    wizard.clickDone();
    wizard.codeReplied(QStringLiteral("success"));
  }
  // From the code step on, each click moves one step by itself. For step 3 the loop enters
  // "123456" at step 1 and "password1" at step 2, then stops. A click that failed to advance would
  // keep it turning forever.
  while (wizard.step() < step) {
    wizard.endEditing(earlier[wizard.step()]);
    wizard.clickDone();
  }
  // Stores the text without the keystroke rules, so a case can begin from a value that no single
  // change would give, such as seventeen characters.
  wizard.endEditing(text);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return a wizard.
  EXPECT_EQ(wizard.step(), step);
  return wizard;
}

// One change as a text field reports it: `length` characters of `before`, from `start` on, give
// way to `replacement`. A length of 0 is an insertion and an empty replacement a deletion.
// "12x456" with start 2, length 1 and "3" becomes "123456".
struct Keystroke {
  const char* name;
  int64_t step;
  const char* before;
  int start;
  int length;
  const char* replacement;
  bool accepted;
  const char* after;  // the step's value afterwards
  bool enabled;       // the button afterwards
};

TEST(ForgetWizardKeystrokes, JudgeTheResultingText) {
  const Keystroke cases[] = {
      // The account step: any change goes in, the button follows the resulting text.
      {"last digit completes a phone", 0, "13800", 5, 0, "0", true, "138000", true},
      {"paste of a whole address", 0, "", 0, 0, "a+b@porch.test", true, "a+b@porch.test", true},
      {"selection replaced by an address", 0, "12", 0, 2, "me@porch.test", true, "me@porch.test",
       true},
      {"delete of the whole selection", 0, "me@porch.test", 2, 11, "", true, "me", false},
      {"insertion in the middle", 0, "me@porch.tst", 10, 0, "e", true, "me@porch.test", true},
      // The code step: exactly six characters.
      {"sixth digit", 1, "12345", 5, 0, "6", true, "123456", true},
      {"seventh digit", 1, "123456", 6, 0, "7", true, "1234567", false},
      {"pasted code", 1, "", 0, 0, "654321", true, "654321", true},
      {"two deleted from seven", 1, "1234567", 5, 2, "", true, "12345", false},
      {"one deleted from seven", 1, "1234567", 6, 1, "", true, "123456", true},
      {"selection replaced", 1, "12x456", 2, 1, "3", true, "123456", true},
      // The password steps: one word character per change, or a deletion; 8 to 16 characters.
      {"eighth character", 2, "passwor", 7, 0, "d", true, "password", true},
      {"seventeenth character", 2, "abcdefghijklmnop", 16, 0, "q", true, "abcdefghijklmnopq",
       false},
      {"delete back to sixteen", 3, "abcdefghijklmnopq", 16, 1, "", true, "abcdefghijklmnop", true},
      {"delete a selection to seven", 3, "password12", 7, 3, "", true, "passwor", false},
      {"middle insertion to eight", 2, "pasword", 2, 0, "s", true, "password", true},
      {"selection replaced by one letter", 3, "passXXord", 4, 2, "w", true, "password", true},
      {"space refused", 2, "passwor", 7, 0, " ", false, "passwor", false},
      {"hash refused", 3, "passwor", 7, 0, "#", false, "passwor", false},
      {"paste refused", 2, "", 0, 0, "password1", false, "", false},
      {"underscore", 2, "passwo_", 7, 0, "_", true, "passwo__", true},
  };
  // Every case gets a fresh wizard, so no value or step carries over from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetWizard wizard = wizardAt(c.step, c.before);
    EXPECT_EQ(wizard.change(c.before, c.start, c.length, c.replacement), c.accepted);
    // A refused change must leave the stored value as it was, which is why `after` equals `before`
    // in those cases.
    EXPECT_EQ(wizard.value(c.step), c.after);
    // At step 3 the button follows the form of the text alone: "password" turns it on although the
    // first password was "password1". The two are compared on the click.
    EXPECT_EQ(wizard.buttonEnabled(), c.enabled);
  }
}

TEST(ForgetWizardSteps, CodeReplyMovesOnlyFromTheAccountStep) {
  ForgetWizard wizard;
  wizard.endEditing("me@porch.test");
  ASSERT_EQ(wizard.clickDone(), ForgetWizard::Action::SendCode);
  EXPECT_TRUE(wizard.busy());
  // While a request is out a further click must do nothing, or a second code would be asked for.
  EXPECT_EQ(wizard.clickDone(), ForgetWizard::Action::None);
  wizard.codeReplied(QStringLiteral("success"));
  EXPECT_EQ(wizard.step(), ForgetWizard::Code);
  // A late second "success" (a reply of an earlier visit) cannot skip the code step.
  wizard.codeReplied(QStringLiteral("success"));
  EXPECT_EQ(wizard.step(), ForgetWizard::Code);
  // The new step starts with an empty row, and the button needs six characters.
  EXPECT_FALSE(wizard.buttonEnabled());
}

// A reply without a word in it shows no tip and moves no step. The account stays in its row, so
// the button comes back on and the user can ask again.
TEST(ForgetWizardSteps, UnreadRepliesOnlyEndTheWait) {
  ForgetWizard wizard;
  wizard.endEditing("me@porch.test");
  wizard.clickDone();
  const auto outcome = wizard.codeReplied(std::nullopt);
  EXPECT_TRUE(outcome.tipKey.isEmpty());
  EXPECT_TRUE(outcome.tipText.isEmpty());
  EXPECT_EQ(wizard.step(), ForgetWizard::Account);
  EXPECT_TRUE(wizard.buttonEnabled());
}

TEST(ForgetWizardSteps, DifferentPasswordsGoBackToTheFirstWithBothKept) {
  ForgetWizard wizard = wizardAt(ForgetWizard::NewPassword, "password1");
  wizard.clickDone();
  wizard.endEditing("password2");
  EXPECT_EQ(wizard.clickDone(), ForgetWizard::Action::PasswordsDiffer);
  EXPECT_EQ(wizard.step(), ForgetWizard::NewPassword);
  EXPECT_EQ(wizard.newPwd(), "password1");
  EXPECT_EQ(wizard.confirmPwd(), "password2");
  // The first password is still in its row, so this click goes straight on to the confirmation,
  // where "password1" then replaces the kept "password2".
  wizard.clickDone();
  wizard.endEditing("password1");
  EXPECT_EQ(wizard.clickDone(), ForgetWizard::Action::ResetPassword);
  // The button stays off while the reset is under way, although both passwords match.
  EXPECT_FALSE(wizard.buttonEnabled());
  const auto other = wizard.resetReplied(QStringLiteral("param error"));
  EXPECT_TRUE(other.tipKey.isEmpty());
  EXPECT_FALSE(other.close);
  EXPECT_EQ(wizard.step(), ForgetWizard::ConfirmPassword);
}

TEST(ForgetWizardSteps, UnusableAccountKeepsTheButtonOff) {
  // Nothing entered, five digits where the keystroke cases accept six, a host without a dot, and a
  // phone number with a leading plus.
  for (const char* text : {"", "12345", "me@porch", "+8613800000000"}) {
    SCOPED_TRACE(text);
    ForgetWizard wizard;
    wizard.endEditing(text);
    EXPECT_TRUE(wizard.accountUnusable());
    EXPECT_EQ(wizard.clickDone(), ForgetWizard::Action::None);
  }
}

}  // namespace
}  // namespace account

// Registration and new passwords against the simulated cloud.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <memory>
#include <mutex>

#include "account/cloud_reply.h"
#include "account/forget_wizard.h"
#include "account/message_code.h"
#include "account/registration_requests.h"
#include "cloud_accounts.h"
#include "cloud_fixture.h"
#include "cloud_registration.h"
#include "platform/strings.h"
#include "register_refusals.h"

namespace account {
namespace {

using platform::testing::waitUntil;

// The reply's "message", or nothing for a transport failure or a body without one.
std::optional<QString> awaitMessage(const std::function<void(HttpCompletionHandler)>& start) {
  // The completion and the waiting test share this block through a shared_ptr, so a reply that
  // arrives after the wait has given up still writes to live memory. The mutex allows it to arrive
  // on another thread.
  struct Seen {
    std::mutex mutex;
    bool done = false;
    std::optional<QByteArray> data;
  };
  auto seen = std::make_shared<Seen>();
  start([seen](const auto& data, const auto&, const auto&) {
    std::lock_guard lock(seen->mutex);
    // The data is stored before done is raised, both under one lock, so a waiter that sees done
    // also sees the data.
    seen->data = data;
    seen->done = true;
  });
  EXPECT_TRUE(waitUntil([&] {
    std::lock_guard lock(seen->mutex);
    return seen->done;
  }));
  std::lock_guard lock(seen->mutex);
  return CloudStatusReply::message(seen->data);
}

// The helpers return the cloud's own word for each request, such as "success" or "code error", so
// the tests compare words and not HTTP details.
class Registration : public testing::CloudTest {
 protected:
  std::optional<QString> askCode(AccountKind kind, const QString& account) {
    return awaitMessage(
        [&](auto done) { RegistrationRequests::sendRegisterCode(kind, account, done); });
  }
  // Both password entries are the same fixed "new_pass_1", so a caller varies only the account and
  // the code. The form check is an expectation: if it fails, the request is still sent.
  std::optional<QString> registerWith(const QString& account, const QString& code) {
    RegisterModel model;
    model.username = account;
    model.accountType = TextVerification::isAvailabeAccount(account);
    model.password = "new_pass_1";
    model.code = code;
    EXPECT_EQ(RegistrationRequests::formError(model, "new_pass_1"), std::nullopt);
    const auto request = RegistrationRequests::registerRequest(model, QLocale("en_US"));
    return awaitMessage([&](auto done) { RegistrationRequests::registerAccount(request, done); });
  }
  // Posts the login itself, without the sign-in screen, so that a password can be tried without
  // touching the stored session. A refusal such as a wrong password carries a message and gives
  // false.
  bool signsIn(const std::string& account, const std::string& password) {
    const QByteArray body =
        QJsonDocument(QJsonObject{{"username", QString::fromStdString(account)},
                                  {"password", QString::fromStdString(password)}})
            .toJson();
    const auto reply = awaitMessage([&](auto done) {
      MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(api("/user/login"), body, done);
    });
    return !reply.has_value();  // a session has no "message"
  }
  // Registration codes and reset codes are asked for separately through forReset. With no code
  // sent the result is empty, which the callers' checks for six characters catch.
  std::string code(const std::string& account, bool forReset = false) {
    return world().registration().lastCode(account, forReset).value_or("");
  }
};

TEST_F(Registration, PhoneAndEmailAccountsRegisterThenSignIn) {
  // "+" is a legal e-mail character that a query decodes as a blank unless it is escaped.
  for (const char* account : {"13912345678", "first+porch@porchlight.test"}) {
    SCOPED_TRACE(account);
    const auto kind = TextVerification::isAvailabeAccount(account);
    ASSERT_NE(kind, AccountKind::Neither);
    EXPECT_EQ(askCode(kind, account), "success");
    ASSERT_EQ(code(account).size(), 6u);
    // The wrong code goes first: the registration on the next line then succeeds with the code
    // sent earlier, so one refusal does not use that code up.
    EXPECT_EQ(registerWith(account, "000000"), "code error");
    EXPECT_EQ(registerWith(account, QString::fromStdString(code(account))), "success");
    EXPECT_TRUE(signsIn(account, "new_pass_1"));
    // The account exists by now, so asking for another code is refused, with a word that depends
    // on the kind of account.
    EXPECT_EQ(askCode(kind, account), kind == AccountKind::Phone ? "phone exist" : "email exist");
  }
  const auto requests = world().cloud().requests();
  // This finds the first e-mail registration, which is the one sent with "000000". Its body has
  // the same keys as the accepted one, so either would do for the check.
  const auto sent = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
    return r.method == "POST" && r.path == "/v1/api/email/register";
  });
  ASSERT_NE(sent, requests.end());
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(sent->body)).object();
  // QJsonObject gives its keys in sorted order, so the expected list must be alphabetical.
  // Comparing the full list also catches a field added by mistake.
  EXPECT_EQ(body.keys(),
            (QStringList{"apikey", "appname", "code", "email", "language", "password"}));
  EXPECT_EQ(body.value("apikey").toString().size(), 32);
  EXPECT_FALSE(body.value("appname").toString().isEmpty());
  // registerWith passes the locale en_US, which is shortened to "en".
  EXPECT_EQ(body.value("language").toString(), "en");
}

TEST_F(Registration, EveryServerWordGivesItsTip) {
  for (const auto& c : testing::kRegisterRefusals) {
    SCOPED_TRACE(std::string(c.route) + " " + c.word);
    // Makes the simulated cloud answer this route with the word of the case, so no real refusal
    // has to be provoked.
    world().registration().setWord(c.route, c.word);
    // The method at the start of the route picks the call: PUT routes are requests for a code, the
    // others are registrations.
    const auto message = std::string(c.route).starts_with("PUT")
                             ? askCode(AccountKind::Phone, "13700000001")
                             : registerWith("13700000001", "123456");
    // This must stop the test on a mismatch, because the optional is dereferenced just below.
    ASSERT_EQ(message, c.word);
    // awaitMessage has kept only the word, so a reply body is built around it again for
    // refusalText, which reads raw bytes.
    const QByteArray reply = QJsonDocument(QJsonObject{{"message", *message}}).toJson();
    const QString tip = RegistrationRequests::refusalText(reply);
    EXPECT_EQ(tip, MessageCode::registerResponse(c.word));
    EXPECT_FALSE(tip.isEmpty());
    world().registration().setWord(c.route, "");
  }
}

TEST_F(Registration, ReplyWithoutAWordGetsAGenericTip) {
  const QString generic = platform::Strings::get("RegisterFailed");
  // Without this check a missing string would make the comparisons below match empty text with
  // empty text.
  ASSERT_FALSE(generic.isEmpty());
  // In turn: not JSON, an object without a message, an empty message, an array instead of an
  // object, and a message that is a number.
  for (const char* body :
       {"<html>busy</html>", R"({"code":1})", R"({"message":""})", "[1]", R"({"message":7})"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(RegistrationRequests::refusalText(QByteArray(body)), generic);
  }
  EXPECT_EQ(RegistrationRequests::refusalText(std::nullopt), generic);
}

// Each step repairs just the field that was refused, so the next check in the order becomes the
// first to fail. The code stays empty until last, yet it is reported only once the account and
// both passwords pass.
TEST_F(Registration, FormChecksInOrder) {
  RegisterModel model;
  EXPECT_EQ(RegistrationRequests::formError(model, {}), "RegisterViewLanguage30");
  model.username = "13912345678";
  model.accountType = AccountKind::Phone;
  model.password = "short";
  EXPECT_EQ(RegistrationRequests::formError(model, "short"), "RegisterViewLanguage27");
  model.password = "good_pass1";
  EXPECT_EQ(RegistrationRequests::formError(model, "good_pass2"), "ForgetViewLanguage14");
  EXPECT_EQ(RegistrationRequests::formError(model, "good_pass1"), "RegisterViewLanguage33");
  model.code = "123456";
  EXPECT_EQ(RegistrationRequests::formError(model, "good_pass1"), std::nullopt);
}

// Needs no cloud, hence no fixture. Traditional and simplified Chinese both give "zh", and every
// other locale tried, "C" included, gives "en".
TEST(RegistrationLanguage, ChineseLocalesSendZh) {
  for (const char* name : {"zh_CN", "zh_TW", "zh_HK"})
    EXPECT_EQ(RegistrationRequests::language(QLocale(name)), "zh") << name;
  for (const char* name : {"en_US", "de_DE", "ja_JP", "C"})
    EXPECT_EQ(RegistrationRequests::language(QLocale(name)), "en") << name;
}

class PasswordWizard : public Registration {
 protected:
  // Types `text` one character at a time at the end of the row.
  void type(ForgetWizard& wizard, const QString& text) {
    QString field = wizard.value(wizard.step());
    // Each character goes in at the current end and replaces nothing: for "ab" the calls are
    // change("", 0, 0, "a") and then change("a", 1, 0, "b"). Starting from the row's present value
    // means the text is added to what is there.
    for (const QChar c : text) {
      ASSERT_TRUE(wizard.change(field, static_cast<int>(field.size()), 0, QString(c)));
      field += c;
    }
    wizard.endEditing(field);
  }
  // Sends whatever request the button asks for and returns the reply's word, or nothing for a step
  // that only moves on. The reply is not given to the wizard; the caller does that with
  // codeReplied or resetReplied.
  std::optional<QString> tap(ForgetWizard& wizard) {
    const auto action = wizard.clickDone();
    if (action == ForgetWizard::Action::SendCode)
      return awaitMessage(
          [&](auto done) { RegistrationRequests::sendResetCode(wizard.email(), done); });
    if (action == ForgetWizard::Action::ResetPassword)
      return awaitMessage([&](auto done) {
        RegistrationRequests::resetPassword(wizard.email(), wizard.newPwd(),
                                            wizard.verificationCode(), done);
      });
    return std::nullopt;
  }
};

TEST_F(PasswordWizard, WrongCodeThenRightCodeThenSignIn) {
  for (const char* account : {"demo@porchlight.test", "13800000000"}) {
    SCOPED_TRACE(account);
    ForgetWizard wizard;
    type(wizard, account);
    ASSERT_TRUE(wizard.buttonEnabled());
    // Taps the button directly instead of through tap(), which would send the request and wait,
    // leaving no moment for a second tap before the reply.
    const auto action = wizard.clickDone();
    ASSERT_EQ(action, ForgetWizard::Action::SendCode);
    // A second tap while the code request is out sends nothing and cannot skip the code step.
    EXPECT_FALSE(wizard.buttonEnabled());
    EXPECT_EQ(wizard.clickDone(), ForgetWizard::Action::None);
    const auto sent =
        awaitMessage([&](auto done) { RegistrationRequests::sendResetCode(wizard.email(), done); });
    EXPECT_EQ(wizard.codeReplied(sent).tipKey, "RegisterViewLanguage34");
    ASSERT_EQ(wizard.step(), ForgetWizard::Code);
    const QString right = QString::fromStdString(code(account, true));
    ASSERT_EQ(right.size(), 6);

    // Picks a code certain to be wrong: "111111", unless that is the real one, in which case
    // "222222".
    type(wizard, right == "111111" ? "222222" : "111111");
    EXPECT_EQ(tap(wizard), std::nullopt);
    type(wizard, "fresh_pass9");
    EXPECT_EQ(tap(wizard), std::nullopt);
    type(wizard, "fresh_pass9");
    const auto refused = tap(wizard);
    EXPECT_EQ(refused, "code error");
    // A refused code leads back to the code step, while the new password already typed is kept.
    EXPECT_EQ(wizard.resetReplied(refused).tipKey, "ForgetViewLanguage15");
    ASSERT_EQ(wizard.step(), ForgetWizard::Code);

    // Hands over the whole row at once, so the right code replaces the wrong one; type() would
    // start from the text already in the row.
    wizard.endEditing(right);
    EXPECT_EQ(tap(wizard), std::nullopt);
    EXPECT_EQ(wizard.newPwd(), "fresh_pass9");  // kept for the second pass
    // Both password rows are still filled from the first pass, so this tap and the next need no
    // typing.
    EXPECT_EQ(tap(wizard), std::nullopt);
    const auto accepted = tap(wizard);
    EXPECT_EQ(accepted, "success");
    const auto outcome = wizard.resetReplied(accepted);
    EXPECT_EQ(outcome.tipKey, "ForgetViewLanguage16");
    EXPECT_TRUE(outcome.close);
    EXPECT_TRUE(signsIn(account, "fresh_pass9"));
    EXPECT_FALSE(signsIn(account, devsim::CloudAccounts::kDemoPassword));
  }
  const auto requests = world().cloud().requests();
  std::vector<std::string> routes;
  for (const auto& r : requests)
    if (r.path != "/v1/api/user/login") routes.push_back(r.method + " " + r.path);
  // Three requests for each account: one for the code, one reset refused and one accepted. On the
  // phone route the path stays the same and only the method tells a code request from a reset.
  EXPECT_EQ(routes, (std::vector<std::string>{
                        "PUT /v1/api/user/passwordcode/email",
                        "PUT /v1/api/user/email/reset/password",
                        "PUT /v1/api/user/email/reset/password",
                        "PUT /v1/api/phone/retrieve",
                        "POST /v1/api/phone/retrieve",
                        "POST /v1/api/phone/retrieve",
                    }));
}

TEST_F(PasswordWizard, RefusedCodeRequestShowsTheCloudsWordAndStays) {
  world().registration().setWord("PUT /phone/retrieve", "send error");
  ForgetWizard wizard;
  type(wizard, "13800000000");
  // A word the cloud gives for a refused code request is shown as it is, through tipText, where
  // the other outcomes name a string by tipKey.
  const auto outcome = wizard.codeReplied(tap(wizard));
  EXPECT_EQ(outcome.tipText, "send error");
  EXPECT_EQ(wizard.step(), ForgetWizard::Account);
  EXPECT_TRUE(wizard.buttonEnabled());
}

}  // namespace
}  // namespace account

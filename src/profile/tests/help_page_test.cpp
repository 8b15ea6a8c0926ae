/*
 * Drives the help page in a real web engine against a local help server, with the page pushed over
 * a root screen in a navigation stack. A test that needs a failing server sets its mode before
 * open(), which returns once the first load has ended and tells whether it ended as expected.
 * Links handed to the desktop browser and messages meant for the user are caught in two lists, so
 * the tests can count them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include "account/app_messages.h"
#include "help_server.h"
#include "local_world.h"
#include "platform/network_information.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "profile/web_view_controller.h"

namespace profile {
namespace {

using platform::testing::waitUntil;
using Reach = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

class HelpPage : public ::testing::Test {
 protected:
  void SetUp() override {
    network = std::make_shared<platform::FakeNetworkInformation>();
    // The fake takes the shared monitor's place before a page exists, so what a page learns about
    // the network is what the test has set.
    platform::NetworkInformation::setShared(network);
    WebViewController::setDesktopBrowser([this](const QUrl& url) { opened << url; });
    account::AppMessages::setPresenter([this](const QString& m) { messages << m; });
  }
  void TearDown() override {
    window.reset();
    // The time-out is static, so the 1500 ms of the stalled-server test would otherwise carry over
    // to later tests.
    WebViewController::setLoadTimeoutMs(60000);
    account::AppMessages::setPresenter({});
    platform::NetworkInformation::setShared(nullptr);
  }
  // The help page pushed over a root screen; waits for its first load to end.
  bool open(bool expectOk = true) {
    window = std::make_unique<ui::Window>();
    root = std::make_shared<ui::ViewController>();
    nav = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(nav);
    window->show();
    page = std::make_shared<WebViewController>();
    // Attached before the push, so that no loadEnded of this page goes unrecorded.
    ended = std::make_unique<QSignalSpy>(page.get(), &WebViewController::loadEnded);
    nav->pushViewController(page, false);
    return waitForEnd(expectOk);
  }
  // Waits for one more loadEnded than were recorded at the call, then compares the latest one's
  // flag with `ok`. An earlier end does not count, which tells a retry from the failed load before
  // it: with one end recorded, the second is awaited. Call it straight after the step that starts
  // the load, before the event loop can deliver the end.
  bool waitForEnd(bool ok) {
    const int before = int(ended->size());
    if (!ended->wait(30000) && int(ended->size()) == before) return false;
    return ended->last().at(0).toBool() == ok;
  }
  // Clicks inside the page at a CSS point until `done`: a page that has just finished may not
  // have drawn its first frame, and clicks before it find no link.
  bool clickAt(int y, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      // The focus proxy is the web view's inner widget that takes the input. It can be null, and
      // then the round only waits.
      QWidget* target = page->webView()->focusProxy();
      if (target) QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(60, y));
      if (waitUntil(done, 1000)) return true;
    }
    return false;
  }
  devsim::HelpServer& server() { return world->helpServer(); }

  // Declared first and so destroyed last: the page and the window are gone before the world that
  // holds the help server.
  devsim::LocalWorld world;
  std::shared_ptr<platform::FakeNetworkInformation> network;
  std::unique_ptr<ui::Window> window;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<WebViewController> page;
  std::unique_ptr<QSignalSpy> ended;
  QList<QUrl> opened;
  QStringList messages;
};

TEST_F(HelpPage, TheFirstPageTitlesTheScreenAndTheBarGoesAfterFull) {
  ASSERT_TRUE(open());
  EXPECT_EQ(page->title(), devsim::HelpServer::kIndexTitle);
  EXPECT_EQ(page->progress(), 1.0);
  EXPECT_EQ(page->netExceptionViewShown(), nullptr);
  // The bar may outlast the end of the load, so its hiding is awaited and not checked at once.
  ASSERT_TRUE(waitUntil([&] { return page->progressView()->isHidden(); }, 5000));
}

TEST_F(HelpPage, ALinkThenBackThenBackLeaves) {
  ASSERT_TRUE(open());
  // Forty pixels below the link's top, so that the click lands inside the link and not on its
  // edge.
  ASSERT_TRUE(clickAt(devsim::HelpServer::kSecondLinkTop + 40, [&] {
    return page->webView()->title() == devsim::HelpServer::kSecondTitle;
  }));
  EXPECT_EQ(page->title(), devsim::HelpServer::kIndexTitle);  // the first page named it
  page->clickBaseBackButton();
  ASSERT_TRUE(
      waitUntil([&] { return page->webView()->title() == devsim::HelpServer::kIndexTitle; }));
  // The first back moved within the web page's history and left the screen on the stack. The next
  // one finds no earlier page and pops to the root.
  EXPECT_EQ(nav->topViewController(), page.get());
  page->clickBaseBackButton();
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == root.get(); }));
}

TEST_F(HelpPage, OtherHostsGoToTheDesktopBrowserAndOtherSchemesNowhere) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(
      clickAt(devsim::HelpServer::kOtherHostLinkTop + 40, [&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened.first(), QUrl(devsim::HelpServer::kOtherHostUrl));
  // A link of another scheme goes nowhere.
  QTest::mouseClick(page->webView()->focusProxy(), Qt::LeftButton, {},
                    QPoint(60, devsim::HelpServer::kInsecureLinkTop + 40));
  // That nothing happens cannot be awaited, so the test gives it 600 ms. The one entry in `opened`
  // is then still the link clicked above, and the page has not moved.
  platform::testing::quietFor(600);
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(page->webView()->url().path(), "/rcode/index.html");
}

TEST_F(HelpPage, AServerThatIsDownGivesTheCoverAndATapRetries) {
  server().setMode(devsim::HelpMode::Down);
  ASSERT_TRUE(open(false));
  ASSERT_NE(page->netExceptionViewShown(), nullptr);
  EXPECT_TRUE(page->progressView()->isHidden());

  // The network reported down: the tap only says so.
  network->set(Reach::Disconnected, Medium::Unknown);
  page->tapNetExceptionView();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_NE(page->netExceptionViewShown(), nullptr);

  network->set(Reach::Unknown, Medium::Unknown);  // cannot tell: counts as up
  // The server has to be up before the click, because the click starts the new load.
  server().setMode(devsim::HelpMode::Up);
  QTest::mouseClick(page->netExceptionViewShown(), Qt::LeftButton);
  ASSERT_TRUE(waitForEnd(true));
  EXPECT_EQ(page->netExceptionViewShown(), nullptr);
  EXPECT_EQ(page->title(), devsim::HelpServer::kIndexTitle);
}

// "Tap to try again" by keys: Tab reaches the cover, Enter retries, and the keys stay on the
// page that comes in its place.
TEST_F(HelpPage, TheCoverIsAStopThatEnterRetries) {
  server().setMode(devsim::HelpMode::Down);
  ASSERT_TRUE(open(false));
  // The test needs real keyboard focus, and a widget has that only in an active window.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* cover = page->netExceptionViewShown();
  ASSERT_NE(cover, nullptr);
  // Other widgets may come before the cover in the Tab order, so up to three presses are tried.
  // The loop ends as soon as the cover has the focus.
  for (int i = 0; i < 3 && !cover->hasFocus(); ++i)
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
  ASSERT_TRUE(cover->hasFocus());
  server().setMode(devsim::HelpMode::Up);
  QTest::keyClick(window->windowHandle(), Qt::Key_Return);
  ASSERT_TRUE(waitForEnd(true));
  EXPECT_EQ(page->netExceptionViewShown(), nullptr);
  // The cover that had the focus is gone by now. The focus must have moved to a visible widget
  // inside the web view, or further keys would reach nothing the user can see.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(focus->isVisible());
  EXPECT_TRUE(page->webView()->isAncestorOf(focus)) << focus->metaObject()->className();
}

TEST_F(HelpPage, AServerErrorGivesTheCover) {
  server().setMode(devsim::HelpMode::Error);
  ASSERT_TRUE(open(false));
  EXPECT_NE(page->netExceptionViewShown(), nullptr);
}

TEST_F(HelpPage, AStalledServerGivesTheCoverAtTheTimeOut) {
  // Set before open() makes the page. At 1500 ms it runs out long before the 30 seconds of
  // waitForEnd(), so it is the page's own time-out that ends the load.
  WebViewController::setLoadTimeoutMs(1500);
  server().setMode(devsim::HelpMode::Stall);
  ASSERT_TRUE(open(false));
  EXPECT_NE(page->netExceptionViewShown(), nullptr);
  EXPECT_TRUE(page->progressView()->isHidden());
}

TEST_F(HelpPage, WithNoRouteBeyondLoopbackALoadedPageStaysUncovered) {
  // The tests' own network has only loopback; the monitor may say anything.
  network->set(Reach::Disconnected, Medium::Unknown);
  ASSERT_TRUE(open());
  // The load's result decides about the cover: the monitor says disconnected, yet a page that
  // loaded stays visible.
  EXPECT_EQ(page->netExceptionViewShown(), nullptr);
}

}  // namespace
}  // namespace profile

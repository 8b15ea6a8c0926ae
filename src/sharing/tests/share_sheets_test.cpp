// The share sheets and their WeChat hand-over, the icon sheet, and the form and list pieces.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <mutex>

#include "account/my_http_manneger.h"
#include "account/we_chat_api.h"
#include "onboarding/qr_code_generator.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/testing/file_mode.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "sharing/share_alert_view.h"
#include "sharing/share_collection_view_cell.h"
#include "sharing/share_collection_view_helper.h"
#include "sharing/share_dynamic_table_view_cell.h"
#include "sharing/share_square_view_controller.h"
#include "sharing/share_view.h"
#include "ui_foundation/title_and_enter_view.h"
#include "ui_foundation/title_and_switch_view.h"

namespace sharing {
namespace {

using platform::testing::waitUntil;

// The WeChat library as the tests see it: every request handed over, kept.
class WeChatRecorder : public account::WeChatApi {
 public:
  bool isWXAppInstalled() const override { return true; }
  bool sendAuthReq(const QString&, const QString&) override { return false; }
  bool handleOpenURL(const QUrl&, account::WXApiDelegate*) override { return false; }
  // Keeps a copy, so the picture's bytes can still be read after the sheet that sent them is gone.
  // Returning true reports the hand-over as accepted.
  bool sendReq(const account::SendMessageToWXReq& req) override {
    sent.push_back(req);
    return true;
  }
  std::vector<account::SendMessageToWXReq> sent;
};

// The debug lines written meanwhile.
class LogLines {
 public:
  // The sink captures this object, so the destructor has to take it out again; otherwise the next
  // log line would write into a destroyed vector. The lock lets lines be written on one thread
  // while the test reads on another.
  LogLines() {
    platform::setLogSink([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogLines() { platform::setLogSink({}); }
  // Keeps the lines that begin with the prefix and cuts off the tail from ", function:" on, so
  // "titleAndSwitchView.tag:2, function:..." becomes "titleAndSwitchView.tag:2". Without that
  // tail, find gives npos and the whole line is kept.
  std::vector<std::string> starting(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(0, l.find(", function:")));
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Counts the removal calls and notes whether the sheet was still on the key window at the moment
// of the call, which cannot be told afterwards. It holds a plain pointer, so the sheet must
// outlive the calls.
class SheetDelegate : public ShareAlertViewDelegate {
 public:
  explicit SheetDelegate(ShareAlertView* sheet) : sheet_(sheet) {}
  void shareAlertViewRemoveFromSubView() override {
    ++removals;
    onWindowThen = ui::Window::keyWindow()->hasOverlay(sheet_);
  }
  int removals = 0;
  bool onWindowThen = false;

 private:
  ShareAlertView* sheet_;
};

class ShareSheets : public ::testing::Test {
 protected:
  // The window has to be the key window, because SheetDelegate asks that one for its overlays. Its
  // size of 375 by 667 is what the panel geometry is worked out from. The %41 in the link would
  // come back as "A" if the link were decoded on its way into the code.
  void SetUp() override {
    account::WeChatApi::setShared(wechat);
    window.resize(375, 667);
    window.makeKeyAndVisible();
    model.uuid = "PLBELL00000000000001";
    model.url = "https://cloud.porchlight.test/video/PLBELL00000000000001.m3u8?t=1&x=%41";
  }
  // The shared instance outlives the fixture, so the browser version is put back before another
  // test can reach this recorder.
  void TearDown() override {
    account::WeChatApi::setShared(std::make_shared<account::BrowserWeChatApi>());
  }

  // Reads the code back from the picture, so the tests compare content and not pixels. The
  // "(none)" makes an unreadable or missing picture stand out in a failed comparison.
  static QString read(const QImage& image) {
    return onboarding::QRCodeGenerator::readQRCodeFromImage(image).value_or("(none)");
  }
  // Encodes as the sheet is expected to, so that the bytes sent can be compared one to one. The
  // buffer writes straight into `bytes`, which is therefore declared first.
  static QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }

  std::shared_ptr<WeChatRecorder> wechat = std::make_shared<WeChatRecorder>();
  ui::Window window;
  devices::DeviceDetailsModel model;
};

TEST_F(ShareSheets, TheTogglesShowTheDeviceAndTheVideoCodes) {
  ShareAlertView sheet;
  EXPECT_EQ(sheet.qrLabel()->text(), "QRCode");
  EXPECT_TRUE(sheet.shareImage().isNull());
  EXPECT_TRUE(sheet.shareDevBtn()->isSelected());
  EXPECT_EQ(sheet.qrCodeImageView()->size(), QSize(150, 150));

  sheet.generateQRCodeWithModel(model);
  const QString base64 = account::MyHttpManneger::base64EncoderWithString(model.uuid);
  // The device code carries the id in base64: 20 characters make six groups of three and a rest of
  // two, so 7 x 4 = 28 characters with one "=" at the end.
  EXPECT_EQ(base64, "UExCRUxMMDAwMDAwMDAwMDAwMDE=");
  EXPECT_EQ(read(sheet.shareImage()), base64);
  EXPECT_EQ(base64.size(), 28);
  EXPECT_EQ(sheet.qrLabel()->text(), platform::Strings::get("ShareDeviceTitle"));

  sheet.clickButton(sheet.shareVideoBtn());
  EXPECT_EQ(read(sheet.shareImage()), model.url) << "the link as it is";
  EXPECT_EQ(sheet.qrLabel()->text(), platform::Strings::get("ShareVideoTitle"));
  EXPECT_TRUE(sheet.shareVideoBtn()->isSelected());
  EXPECT_FALSE(sheet.shareDevBtn()->isSelected());

  // A new record while the video code shows is kept, and shown once the device toggle is tapped.
  devices::DeviceDetailsModel other;
  other.uuid = "PLBELL00000000000002";
  // Holds on to the picture shown now, to prove that the new record does not replace it while the
  // video toggle is selected.
  const QImage before = sheet.shareImage();
  sheet.generateQRCodeWithModel(other);
  EXPECT_EQ(sheet.shareImage(), before);
  EXPECT_EQ(sheet.qrLabel()->text(), platform::Strings::get("ShareVideoTitle"));
  sheet.clickButton(sheet.shareDevBtn());
  EXPECT_EQ(read(sheet.shareImage()),
            account::MyHttpManneger::base64EncoderWithString("PLBELL00000000000002"));
}

TEST_F(ShareSheets, EachEntrySendsThePictureToItsSceneAndHidesTheSheet) {
  struct Case {
    int index;
    int scene;  // -1: nothing sent
  };
  // The three entries map to the scene of the same number. 3 and -1 lie outside them and send
  // nothing, yet the delegate is still told and the sheet still closes.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, -1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.index);
    // The recorder is shared by the whole loop, so a request from the case before would otherwise
    // be counted again.
    wechat->sent.clear();
    ShareAlertView sheet;
    auto delegate = std::make_shared<SheetDelegate>(&sheet);
    sheet.setDelegate(delegate);
    sheet.generateQRCodeWithModel(model);
    sheet.showCompletion({});
    ASSERT_TRUE(window.hasOverlay(&sheet));
    sheet.clickShareButtonWithIndex(c.index);
    // The delegate has been called by the time the click returns, while the sheet leaves the
    // window only after its fade, hence the wait further down.
    EXPECT_EQ(delegate->removals, 1);
    EXPECT_TRUE(delegate->onWindowThen) << "told before the sheet fades";
    ASSERT_TRUE(waitUntil([&] { return !window.hasOverlay(&sheet); }));
    if (c.scene < 0) {
      EXPECT_TRUE(wechat->sent.empty());
      continue;
    }
    ASSERT_EQ(wechat->sent.size(), 1u);
    const account::SendMessageToWXReq& req = wechat->sent[0];
    EXPECT_EQ(req.scene, c.scene);
    EXPECT_FALSE(req.bText);
    EXPECT_EQ(req.message.thumbData, req.message.mediaObject.imageData) << "the same bytes";
    EXPECT_EQ(req.message.mediaObject.imageData, png(sheet.shareImage()));
  }
}

TEST_F(ShareSheets, ATapOnAnEntryCellSharesAndNoPictureSendsNothing) {
  ShareAlertView sheet;
  sheet.showCompletion({});
  ASSERT_EQ(sheet.shareCollectionView()->numberOfItems(0), 3);
  // No code made yet: the entry only closes the sheet.
  auto* cell = sheet.shareCollectionView()->cellForItem({0, 1});
  ASSERT_TRUE(cell);
  QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(50, 80));
  EXPECT_TRUE(wechat->sent.empty());
  ASSERT_TRUE(waitUntil([&] { return !window.hasOverlay(&sheet); }));

  sheet.generateQRCodeWithModel(model);
  sheet.showCompletion({});
  cell = sheet.shareCollectionView()->cellForItem({0, 2});
  QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(50, 30));  // on the icon, under the cover
  ASSERT_EQ(wechat->sent.size(), 1u);
  // The third entry, index 2, goes to the favourites, in line with the scene number in the test
  // above.
  EXPECT_EQ(wechat->sent[0].scene, account::WXSceneFavorite);
  const auto* entry = static_cast<ShareCollectionViewCell*>(cell);
  EXPECT_EQ(entry->iconLabel()->text(), platform::Strings::get("ShareToFavorites"));
}

TEST_F(ShareSheets, TheShowCallbackComesOnlyWhenTheShowEnds) {
  ShareAlertView sheet;
  int called = 0;
  sheet.showCompletion([&] { ++called; });
  ASSERT_TRUE(waitUntil([&] { return called == 1; }));
  // The panel is 207 high and sits on the bottom edge, so its top is at 667 - 207 = 460.
  EXPECT_EQ(sheet.pullUpView()->geometry(), QRect(0, 667 - 207, 375, 207));
  sheet.hiddenView();
  ASSERT_TRUE(waitUntil([&] { return !window.hasOverlay(&sheet); }));
  sheet.showCompletion([&] { ++called; });
  sheet.hiddenView();  // before the show has ended
  ASSERT_TRUE(waitUntil([&] { return !window.hasOverlay(&sheet); }));
  // A callback that does not come gives no signal, so the test waits well past the time the show
  // would have taken. The count must still be the 1 from the first show.
  platform::testing::quietFor(1000);  // three times the 0.3 s show
  EXPECT_EQ(called, 1);
  // A tap on the backdrop hides it too.
  sheet.showCompletion({});
  // The point lies above the panel, whose top is at 460, so the backdrop gets the click. isShow
  // turns false at once, without waiting for the fade.
  QTest::mouseClick(sheet.backdrop(), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_FALSE(sheet.isShow());
}

TEST_F(ShareSheets, TheBrowserWeChatPutsTheSamePngInTheAlbumAndOnTheClipboard) {
  ShareAlertView sheet;
  sheet.generateQRCodeWithModel(model);
  const QByteArray bytes = png(sheet.shareImage());
  account::SendMessageToWXReq req;
  req.message.thumbData = bytes;
  req.message.mediaObject.imageData = bytes;
  req.scene = account::WXSceneTimeline;
  account::BrowserWeChatApi browser;
  const QDir album(account::BrowserWeChatApi::albumPath());
  // Clears the album so that files from earlier runs do not count. Whatever could not be removed
  // is listed in `before` and taken off again below. The folder is gone at this point, so sendReq
  // has to create it, and its mode is checked as well.
  QDir(album).removeRecursively();
  const QStringList before = album.entryList(QDir::Files);
  ASSERT_TRUE(browser.sendReq(req));
  ASSERT_TRUE(browser.sendReq(req));
  QStringList added = album.entryList(QDir::Files);
  for (const QString& old : before) added.removeAll(old);
  ASSERT_EQ(added.size(), 2) << "each send a file of its own";
  for (const QString& name : added) {
    QFile file(album.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_TRUE(name.endsWith(".png"));
    // 0600 lets only the owner read and write the file. The folder's 0700 below adds the right to
    // enter it, again for the owner alone.
    EXPECT_EQ(platform::testing::modeOf(file.fileName()), 0600u) << "the user's alone";
  }
  EXPECT_EQ(platform::testing::modeOf(album.path()), 0700u);
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(clip);
  // The clipboard holds the PNG bytes themselves under their type, so what is pasted equals the
  // saved files.
  EXPECT_EQ(clip->data("image/png"), bytes);
  // A request without picture data is refused instead of leaving an empty file.
  account::SendMessageToWXReq empty;
  EXPECT_FALSE(browser.sendReq(empty));
}

class IconSheetDelegate : public ShareViewDelegate {
 public:
  void clickShareButtonWithShareType(int type) override { chosen.push_back(type); }
  void clickShareViewCancelButton() override { ++cancels; }
  std::vector<int> chosen;
  int cancels = 0;
};

TEST_F(ShareSheets, TheIconSheetOnlyReports) {
  QWidget host;
  host.resize(375, 400);
  // Declared after the host and so destroyed before it. In the other order the host would try to
  // delete a child that lives on the stack.
  ShareView sheet;
  sheet.setParent(&host);
  sheet.setGeometry(host.rect());
  host.show();
  auto delegate = std::make_shared<IconSheetDelegate>();
  ShareView unheard;  // no delegate: nothing to tell, nothing breaks
  unheard.clickCancelButton();
  sheet.setDelegate(delegate);
  ASSERT_EQ(sheet.iconDataSource().size(), 3u);
  EXPECT_EQ(sheet.iconDataSource()[2].iconTitle, platform::Strings::get("DeviceLanguage9"));
  QTest::mouseClick(sheet.shareCollectionView()->cellForItem({0, 2}), Qt::LeftButton, {},
                    QPoint(50, 50));
  QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
  QTest::mouseClick(sheet.backdrop(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(delegate->chosen, std::vector<int>{2});
  // Both the cancel button and the backdrop were clicked, but only one cancel is reported: a tap
  // on the backdrop is not passed on.
  EXPECT_EQ(delegate->cancels, 1);
  EXPECT_EQ(sheet.parentWidget(), &host) << "the owner removes it";
  EXPECT_TRUE(sheet.isVisible());
}

TEST_F(ShareSheets, TheFormsOnlyWriteTheirTags) {
  LogLines log;
  auto square = std::make_shared<ShareSquareViewController>();
  auto friendForm = std::make_shared<ShareFriendViewController>();
  // Each form is made the window's root once so that its view loads, since the rows and buttons
  // used below belong to the view. The square form then has to be put back as root to receive
  // clicks.
  for (const auto& form : {std::static_pointer_cast<ui::ViewController>(square),
                           std::static_pointer_cast<ui::ViewController>(friendForm)}) {
    window.setRootViewController(std::make_shared<ui::NavigationController>(form));
    ASSERT_TRUE(waitUntil([&] { return form->isViewLoaded(); }));
  }
  window.setRootViewController(std::make_shared<ui::NavigationController>(square));
  ASSERT_TRUE(waitUntil([&] { return square->isVisible(); }));
  QTest::keyClicks(square->titleAndEnterView()->textField(), "Porch");
  QTest::mouseClick(square->switchRow(2)->switchButton(), Qt::LeftButton, {},
                    square->switchRow(2)->switchButton()->rect().center());
  // The second click turns the switch back. Each change writes a line whichever way it goes, so
  // tag 2 is expected twice before tag 1.
  QTest::mouseClick(square->switchRow(2)->switchButton(), Qt::LeftButton, {},
                    square->switchRow(2)->switchButton()->rect().center());
  QTest::mouseClick(square->switchRow(1)->switchButton(), Qt::LeftButton, {},
                    square->switchRow(1)->switchButton()->rect().center());
  square->confirmButton()->click();
  EXPECT_EQ(log.starting("titleAndSwitchView.tag"),
            (std::vector<std::string>{"titleAndSwitchView.tag:2", "titleAndSwitchView.tag:2",
                                      "titleAndSwitchView.tag:1"}));
  EXPECT_EQ(log.starting("clickConfirmShareButton"),
            std::vector<std::string>{"clickConfirmShareButton.tag:0"});
  EXPECT_EQ(square->titleAndEnterView()->textField()->text(), "Porch") << "kept on screen";
  EXPECT_EQ(square->switchRow(2)->titleLabel()->text(), platform::Strings::get("DeviceLanguage16"));
  EXPECT_EQ(square->switchRow(1)->titleLabel()->text(), platform::Strings::get("DeviceLanguage15"));

  window.setRootViewController(std::make_shared<ui::NavigationController>(friendForm));
  ASSERT_TRUE(waitUntil([&] { return friendForm->isVisible(); }));
  for (int tag : {1, 2, 3})
    QTest::mouseClick(friendForm->switchRow(tag)->switchButton(), Qt::LeftButton, {},
                      friendForm->switchRow(tag)->switchButton()->rect().center());
  friendForm->confirmButton()->click();
  const auto tags = log.starting("titleAndSwitchView.tag");
  // The log still holds the three lines from the square form, so only the last three belong to
  // this one.
  EXPECT_EQ(std::vector<std::string>(tags.end() - 3, tags.end()),
            (std::vector<std::string>{"titleAndSwitchView.tag:1", "titleAndSwitchView.tag:2",
                                      "titleAndSwitchView.tag:3"}));
  EXPECT_LT(friendForm->switchRow(1)->y(), friendForm->switchRow(2)->y());
  // This form writes its line without a tag, unlike the square form. back() is used because the
  // square form's line comes before it in the same log.
  EXPECT_EQ(log.starting("clickConfirmShareButton").back(), "clickConfirmShareButton");
}

TEST_F(ShareSheets, TheListPiecesShowTheirSampleContent) {
  LogLines log;
  ShareCollectionViewHelper strip;
  strip.resize(375, 130);
  strip.show();
  EXPECT_EQ(strip.titleLabel()->text(), platform::Strings::get("ShareTargetsTitle"));
  ui::CollectionView* items = strip.collectionView();
  EXPECT_EQ(items->numberOfItems(0), 10);
  // Ten items in 1000 pixels are 100 each, and the height equals the viewport's, so there is
  // nothing to scroll downwards.
  EXPECT_EQ(items->contentSize(), QSize(1000, items->viewport()->height())) << "sideways only";
  // Item 7 spans 700 to 800 and lies outside the first 375 pixels. Scrolled to 500, the strip
  // shows 500 to 875, and the wait gives the cell time to be made.
  items->setContentOffset(QPoint(500, 0));
  ASSERT_TRUE(waitUntil([&] { return items->cellForItem({0, 7}) != nullptr; }));
  QTest::mouseClick(items->cellForItem({0, 7}), Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(log.starting("didSelectItemAtIndexPath"),
            std::vector<std::string>{"didSelectItemAtIndexPath:7"});
  EXPECT_EQ(static_cast<ShareCollectionViewCell*>(items->cellForItem({0, 7}))->iconLabel()->text(),
            "iconTitle");

  ShareDynamicTableViewCell row;
  row.resize(375, 100);
  EXPECT_EQ(row.timeLabel()->text(), platform::Strings::get("ShareSampleDate"));
  QStringList lines;
  for (auto* label : row.contentView()->findChildren<ui::Label*>())
    if (label != row.timeLabel()) lines << label->text();
  EXPECT_EQ(lines, (QStringList{"title0", "title1", "title2"}));
  row.timeLabel()->setText("2026");
  // Three lines and the time label make four, so setting the time reuses its label and adds none.
  EXPECT_EQ(row.contentView()->findChildren<ui::Label*>().size(), 4);
}

}  // namespace
}  // namespace sharing

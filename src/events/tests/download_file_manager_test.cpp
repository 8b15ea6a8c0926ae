/*
 * Drives the download manager against simulated devices, over a direct P2P link or through a
 * relay, and checks the reports it makes and the files it leaves. A test sets switches that shape
 * how the device answers, starts a download, then compares the requests the device saw, the
 * partial file and the stored clip with the source. Interrupted transfers keep a partial whose
 * size becomes the offset of the next request. Retry timers are held by the fixture and fired by
 * the test, so their delays are recorded without being waited for.
 */
#include <random>

#include "download_fixture.h"
#include "link/access_data.h"
#include "platform/testing/file_mode.h"

namespace events::testing {
namespace {

using platform::testing::modeOf;
using platform::testing::waitUntil;

// Runs its tests over both roads: true is P2P and false is the relay.
class DownloadRoads : public DownloadFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DownloadRoads, AWholeClipArrivesOnceAndReplacesThePartial) {
  setSwitches({.p2p = GetParam()});
  download(0);
  EXPECT_EQ(reports_->succeeded(), 1u);
  EXPECT_EQ(reports_->successes.front(), clipName());
  ASSERT_EQ(requests().size(), 1u);
  // An offset of 0 asks for the clip from its first byte, as there is no partial yet.
  EXPECT_EQ(requests()[0].recSize, 0u);
  EXPECT_EQ(requests()[0].beginTime, event_->starttime);
  EXPECT_EQ(requests()[0].endTime, event_->endtime);
  EXPECT_EQ(storedClipHash(), sourceHash());
  // The partial must be gone once the clip is stored, or a later download could try to resume from
  // it.
  EXPECT_FALSE(ClipFiles::getRECVideoPathWithFileName(clipName() + ".quorvel"));
  EXPECT_EQ(reports_->lastReceived, clip_.size());
  EXPECT_EQ(manager_->state(), DownloadFileManager::State::Done);
}

TEST_P(DownloadRoads, AClipCutAtFortyPercentResumesAfterThePartial) {
  // That is 81920 bytes. Since the cut falls on a block's end, the partial reaches exactly this
  // size, and the test can wait for equality.
  const int64_t cut = 80 * 1024;  // whole blocks of 1 KiB
  setSwitches({.p2p = GetParam(), .cutAfter = cut});
  ASSERT_TRUE(manager_->getVideoWithModel(event_));
  ASSERT_TRUE(waitUntil([&] { return partialSize() == uint64_t(cut); }));
  // The cut is lifted before asking again, so the second transfer can run to its end.
  setSwitches({.p2p = GetParam()});
  download(0);  // asked again: the running transfer ends first
  ASSERT_EQ(reports_->succeeded(), 1u);
  EXPECT_EQ(reports_->failed(), 0u);
  ASSERT_EQ(requests().size(), 2u);
  // The second request must start where the partial ends, at 81920. The hash then shows that the
  // two pieces join without a gap or an overlap.
  EXPECT_EQ(requests()[1].recSize, uint64_t(cut));
  EXPECT_EQ(storedClipHash(), sourceHash());
}

// Another user of the machine reads neither the partial nor the clip, nor lists the folder.
TEST_F(DownloadFixture, ThePartialTheClipAndTheirFolderAreTheUsersAlone) {
  // The folder is removed first so that its mode comes from this download and not from an earlier
  // test that made it.
  QDir(ClipFiles::folder()).removeRecursively();
  const int64_t cut = 40 * 1024;
  setSwitches({.cutAfter = cut});
  ASSERT_TRUE(manager_->getVideoWithModel(event_));
  // The cut holds the transfer at a known point, which leaves time to read the mode of the partial
  // before it becomes the clip.
  ASSERT_TRUE(waitUntil([&] { return partialSize() == uint64_t(cut); }));
  EXPECT_EQ(modeOf(ClipFiles::folder()), 0700u);
  EXPECT_EQ(modeOf(ClipFiles::folder() + "/" + clipName() + ".quorvel"), 0600u);
  setSwitches({});
  download(0);
  ASSERT_EQ(reports_->succeeded(), 1u);
  EXPECT_EQ(modeOf(ClipFiles::folder() + "/" + clipName() + ".mp4"), 0600u);
}

INSTANTIATE_TEST_SUITE_P(P2PAndRelay, DownloadRoads, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "P2P" : "Relay"; });

TEST_F(DownloadFixture, AP2PPartialIsFinishedOverTheRelay) {
  setSwitches({.p2p = true, .cutAfter = 50 * 1024});
  ASSERT_TRUE(manager_->getVideoWithModel(event_));
  ASSERT_TRUE(waitUntil([&] { return partialSize() == 50 * 1024; }));
  setSwitches({.p2p = false});
  download(0);
  // The offset of 51200 carries over to the other road, so a partial does not depend on the link
  // that began it.
  EXPECT_EQ(requests().back().recSize, 50u * 1024);
  EXPECT_EQ(storedClipHash(), sourceHash());
}

TEST_F(DownloadFixture, ADeviceIgnoringTheOffsetFailsOnceThenTheClipComesFromZero) {
  setSwitches({.p2p = true, .cutAfter = 30 * 1024});
  ASSERT_TRUE(manager_->getVideoWithModel(event_));
  ASSERT_TRUE(waitUntil([&] { return partialSize() == 30 * 1024; }));
  // The device now sends from the first byte although it is asked to go on at 30720. Appending
  // that to the partial would give a file 30 KiB too long.
  setSwitches({.p2p = true, .ignoreRecSize = true});
  download(0);
  EXPECT_EQ(reports_->failed(), 1u) << "the partial would grow past the clip";
  EXPECT_FALSE(ClipFiles::getLocalVideoPathWithFileName(clipName()));
  download(1);
  EXPECT_EQ(reports_->succeeded(), 1u);
  // An offset of 0 shows that the failure also discarded the partial; had it been kept, the same
  // mismatch would come back at each new attempt.
  EXPECT_EQ(requests().back().recSize, 0u);
  EXPECT_EQ(storedClipHash(), sourceHash());
}

TEST_F(DownloadFixture, CancelEndsReaderLinkAndRelayAndAsksNoMore) {
  // The delay between blocks keeps the transfer running long enough for the cancel to meet it in
  // the middle.
  setSwitches({.p2p = true, .blockDelayMs = 20});
  ASSERT_TRUE(manager_->getVideoWithModel(event_));
  ASSERT_TRUE(waitUntil([&] { return partialSize() > 4096; }));
  EXPECT_EQ(manager_->cancleDownload(), 0);
  // The cancel is carried out on queued work, so the state is read only after that work is done.
  manager_->drain();
  EXPECT_EQ(manager_->state(), DownloadFileManager::State::Idle);
  EXPECT_FALSE(manager_->currentClipName());
  ASSERT_TRUE(
      waitUntil([] { return !devlink::ConnectSeverManager::shareManager()->isconnected(); }));
  // The relay's -4 of the cancel reconnects nothing and the partial stops growing.
  const uint64_t kept = partialSize();
  const auto asked = world_->relay().received(kUid).size();
  // A wait that is meant to run out: for 600 ms neither may the partial grow nor a retry be
  // planned.
  EXPECT_FALSE(waitUntil([&] { return partialSize() != kept || pendingRetries() > 0; }, 600));
  EXPECT_EQ(world_->relay().received(kUid).size(), asked);
  EXPECT_EQ(requests().size(), 1u);
  // A cancelled download is neither a success nor a failure, so no report is made.
  EXPECT_EQ(reports_->ended(), 0u);
}

TEST_F(DownloadFixture, AFlappingRelayFailsAfterThreeTries) {
  setSwitches({.dropRelayOnRequest = true});
  ASSERT_TRUE(manager_->getVideoWithModel(event_));
  for (int attempt = 1; attempt <= 3; ++attempt) {
    // Exactly one retry may be pending at a time. Firing it leads to one more request, so the
    // device has seen 2, 3 and then 4.
    ASSERT_TRUE(waitUntil([&] { return pendingRetries() == 1; })) << attempt;
    fireRetries();
    ASSERT_TRUE(waitUntil([&] { return requests().size() == size_t(attempt + 1); })) << attempt;
  }
  ASSERT_TRUE(waitUntil([&] { return reports_->failed() == 1; }));
  // The delay doubles from one try to the next, and after the third the failure is final, with no
  // timer left over.
  EXPECT_EQ(retryDelays_, (std::vector<int>{1000, 2000, 4000}));
  EXPECT_EQ(pendingRetries(), 0u);
}

TEST_F(DownloadFixture, ALostRelayAfterSuccessFetchesNothingAgain) {
  setSwitches({.p2p = false});
  download(0);
  // The link is cut from the relay's side after the clip is complete, which must not look like an
  // interrupted transfer.
  ASSERT_TRUE(world_->relay().drop(kUid));
  ASSERT_TRUE(
      waitUntil([] { return !devlink::ConnectSeverManager::shareManager()->isconnected(); }));
  EXPECT_FALSE(waitUntil([&] { return pendingRetries() > 0 || requests().size() > 1; }, 600));
  EXPECT_EQ(reports_->ended(), 1u);
}

TEST_F(DownloadFixture, AnEndWithoutTheClipIsAFailureWhateverWasStored) {
  // A clip stored earlier does not turn a transfer that made nothing into a success.
  ASSERT_TRUE(ClipFiles::getDownloadFilePathWithFileName(clipName()));
  QFile old(ClipFiles::folder() + "/" + clipName() + ".mp4");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old clip");
  old.close();
  setSwitches({.p2p = false, .flag = 0xA2});
  download(0);
  EXPECT_EQ(reports_->failed(), 1u);
  EXPECT_EQ(reports_->succeeded(), 0u);
  // The earlier file also has to survive the failed transfer unchanged.
  EXPECT_EQ(storedClipHash(), sha256("old clip"));
}

// One way for the device to misbehave and the outcome expected. The type is the ending of the
// stored clip and is read only for cases that succeed.
struct FaultCase {
  const char* name;
  devsim::ClipSwitches switches;
  bool succeeds;
  const char* type;
};

class DownloadFaults : public DownloadFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadFaults, EndInOneReport) {
  setSwitches(GetParam().switches);
  download(0);
  // Whatever the fault, the screen hears of the end exactly once; a second report would fail here
  // just as a missing one would.
  EXPECT_EQ(reports_->ended(), 1u);
  EXPECT_EQ(reports_->succeeded(), GetParam().succeeds ? 1u : 0u);
  if (GetParam().succeeds) {
    EXPECT_EQ(storedClipHash(GetParam().type), sourceHash());
  } else {
    EXPECT_FALSE(ClipFiles::getLocalVideoPathWithFileName(clipName()));
    // What was kept is the clip's beginning.
    QFile partial(ClipFiles::folder() + "/" + clipName() + ".quorvel");
    // Keeping no partial is fine too. If one is kept it must be a true beginning of the clip,
    // because a later download would continue right after it.
    if (partial.open(QIODevice::ReadOnly)) {
      const QByteArray kept = partial.readAll();
      EXPECT_EQ(kept, QByteArray::fromStdString(clip_.substr(0, size_t(kept.size()))));
    }
  }
}

// The deltas change what the blocks claim about their length or the file's size, not the clip
// itself. A claim that does not fit has to end in failure, while a different container or larger
// blocks must still succeed.
INSTANTIATE_TEST_SUITE_P(
    Switches, DownloadFaults,
    ::testing::Values(
        FaultCase{"P2PMov", {.p2p = true, .flag = 0xA4}, true, "mov"},
        FaultCase{"RelayMov", {.p2p = false, .flag = 0xA4}, true, "mov"},
        FaultCase{"P2PMessagesOver1400Bytes", {.p2p = true, .blockBytes = 6000}, true, "mp4"},
        FaultCase{"P2PLenTooLong", {.p2p = true, .lenDelta = 100}, false, ""},
        FaultCase{"P2PLenNegative", {.p2p = true, .lenDelta = -100000}, false, ""},
        FaultCase{"P2PFileSizeTooLarge", {.p2p = true, .fileSizeDelta = 10}, false, ""},
        FaultCase{"RelayFileSizeTooSmall", {.p2p = false, .fileSizeDelta = -10}, false, ""},
        FaultCase{
            "RelayEndsEarly", {.p2p = false, .cutAfter = 10 * 1024, .endAtCut = true}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A transfer that ends by the device's count yet leaves nothing a player reads is a failure, and
// leaves no file behind.
struct UnplayableCase {
  const char* name;
  bool p2p;
  enum { ClaimsNoSize, SendsNothing, SendsJunk } clip;
  // GoogleTest finds this by its name and prints the case's label; otherwise it would dump the
  // bytes of the struct.
  friend void PrintTo(const UnplayableCase& c, std::ostream* out) { *out << c.name; }
};

class UnplayableDownloads : public DownloadFixture,
                            public ::testing::WithParamInterface<UnplayableCase> {};

TEST_P(UnplayableDownloads, FailAndLeaveNoFile) {
  const auto& c = GetParam();
  devsim::ClipSwitches switches{.p2p = c.p2p};
  if (c.clip == UnplayableCase::ClaimsNoSize) {
    // Subtracting the clip's whole size makes the claimed size 0, so a count of received bytes
    // could look complete at once.
    switches.fileSizeDelta = -static_cast<int64_t>(clip_.size());  // every block says file_size 0
  } else if (c.clip == UnplayableCase::SendsNothing) {
    world_->clips().setClip(kUid, 0, {{}, false});
  } else {
    // The fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string junk(64 * 1024, '\0');
    for (auto& byte : junk) byte = static_cast<char>(random());
    world_->clips().setClip(kUid, 0, {junk, false});
  }
  setSwitches(switches);
  download(0);
  EXPECT_EQ(reports_->failed(), 1u);
  EXPECT_EQ(reports_->succeeded(), 0u);
  EXPECT_EQ(manager_->state(), DownloadFileManager::State::Failed);
  EXPECT_FALSE(ClipFiles::getLocalVideoPathWithFileName(clipName()));
  // The partial has to go as well: resuming after junk would spoil the next download.
  EXPECT_FALSE(ClipFiles::getRECVideoPathWithFileName(clipName() + ".quorvel"));
}

INSTANTIATE_TEST_SUITE_P(
    Clips, UnplayableDownloads,
    ::testing::Values(UnplayableCase{"RelayBlocksClaimNoSize", false, UnplayableCase::ClaimsNoSize},
                      UnplayableCase{"P2PBlocksClaimNoSize", true, UnplayableCase::ClaimsNoSize},
                      UnplayableCase{"RelaySendsNothing", false, UnplayableCase::SendsNothing},
                      UnplayableCase{"P2PSendsNothing", true, UnplayableCase::SendsNothing},
                      UnplayableCase{"P2PSendsBytesNoPlayerReads", true,
                                     UnplayableCase::SendsJunk}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadFixture, AnEventWithoutAClipNameOrDeviceStartsNothing) {
  // Both events are refused before anything is sent: the first names a device that is not
  // registered, the second has a uid made of path parts.
  EXPECT_FALSE(manager_->getVideoWithModel(makeEvent(1, "PLNOTINREGISTRY0001")));
  EXPECT_FALSE(manager_->getVideoWithModel(makeEvent(1, "../../x")));
  EXPECT_TRUE(requests().empty());
}

TEST_F(DownloadFixture, ALostP2PLinkFailsTheDownload) {
  setSwitches({.p2p = true, .blockDelayMs = 20});
  ASSERT_TRUE(manager_->getVideoWithModel(event_));
  ASSERT_TRUE(waitUntil([&] { return partialSize() > 4096; }));
  // Dropping everything leaves a link that is silent rather than closed, so the loss has to be
  // noticed by waiting. That is why the limit below is a full minute.
  world_->p2pDevice(kUid)->faults().set({.drop = 1.0});
  ASSERT_TRUE(waitUntil([&] { return reports_->failed() == 1; }, 60000));
  // The faults stay set on the simulated device, so they are cleared before the test ends.
  world_->p2pDevice(kUid)->faults().set({});
  EXPECT_EQ(reports_->succeeded(), 0u);
}

}  // namespace
}  // namespace events::testing

namespace events::testing {
namespace {

TEST_F(DownloadFixture, HandingBackWhileConnectingLeavesNoSessionBehind) {
  ASSERT_TRUE(manager_->getVideoWithModel(event_));
  manager_->resetConnectManager();  // the relay session may still be registering
  manager_->drain();
  // The session the download opened ends in whatever phase the hand-back found it (the relay
  // may have registered it just before), and the relay then lets it go.
  const auto session = devlink::AccessData::getInstance().current();
  // The session is held here so that its end can be watched, and so that it can be compared with
  // the current one further down.
  ASSERT_TRUE(session);
  EXPECT_TRUE(platform::testing::waitUntil([&] { return session->finished(); }));
  // The relay refuses to send once it holds no connection for the device, so a failed send shows
  // that it has let the session go.
  EXPECT_TRUE(platform::testing::waitUntil(
      [&] { return !world_->relay().sendMessage(kUid, devlink::CommandCodeRelayNotice); }));
  EXPECT_EQ(devlink::AccessData::getInstance().current(), session) << "none opened since";
  EXPECT_EQ(reports_->ended(), 0u);
  EXPECT_EQ(pendingRetries(), 0u);
}

}  // namespace
}  // namespace events::testing

namespace events::testing {
namespace {

// A download for the event of another device while the relay still holds the first: the
// session is closed and the second device is connected on its -4, or, when that report went to
// another screen holding the link meanwhile, once the switch's time-out fires.
class DownloadSwitch : public DownloadFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DownloadSwitch, TheSecondDevicesClipComes) {
  const bool reportLost = GetParam();
  constexpr const char* kOther = devsim::CloudDevices::kSharedDoorbell;
  auto other = std::make_shared<devices::DeviceModel>();
  other->uuid = kOther;
  other->deviceAccessToken = QString::fromStdString(world_->devices().find(kOther)->token());
  // The manager starts downloads only for devices it can look up, so the second one is registered
  // with its token first.
  devices::GlobalDeviceModelsManager::shareManager().addDeviceModel(other);
  const std::string& otherClip = shortClip();
  world_->clips().setClip(kOther, 0, {otherClip, false});
  world_->clips().setSwitches(kOther, {.p2p = false});
  // Requests for this device are counted from here, since earlier runs in the same process may
  // have left some behind.
  const size_t otherAskedBefore = world_->clips().requests(kOther).size();
  auto link = devlink::ConnectSeverManager::shareManager();

  setSwitches({.p2p = false});
  download(0);
  ASSERT_TRUE(link->isconnected());
  ASSERT_EQ(link->connectUID(), kUid);
  // With no delegate, the report of the closed session reaches nobody, as if another screen had
  // taken the link.
  if (reportLost) link->setDelegate({});
  auto otherEvent = makeEvent(1797067300, kOther);
  ASSERT_TRUE(manager_->getVideoWithModel(otherEvent));
  // The only pending timer is the time-out of the switch, as the recorded delay confirms.
  ASSERT_TRUE(waitUntil([&] { return pendingRetries() == 1; }));
  EXPECT_EQ(retryDelays_, std::vector<int>{DownloadFileManager::kSwitchTimeoutMs});
  if (reportLost) {
    ASSERT_TRUE(waitUntil([&] { return !link->isconnected(); }));
    // Taking the link back does not by itself finish the switch, since the report is already gone.
    // The manager stays in Switching until the time-out is fired.
    manager_->setConnectMananger();
    manager_->drain();
    EXPECT_EQ(manager_->state(), DownloadFileManager::State::Switching);
    EXPECT_EQ(fireRetries(), 1u);
  }
  // Two ends are expected: the first device's clip and then the second's.
  ASSERT_TRUE(waitUntil([&] { return reports_->ended() == 2; }));
  EXPECT_EQ(reports_->succeeded(), 2u);
  EXPECT_EQ(reports_->successes.back(), *otherEvent->clipName());
  EXPECT_EQ(link->connectUID(), kOther);
  QFile stored(ClipFiles::folder() + "/" + *otherEvent->clipName() + ".mp4");
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(sha256(stored.readAll()), sha256(QByteArray::fromStdString(otherClip)));
  // A time-out firing after the switch is over asks nothing more.
  fireRetries();
  manager_->drain();
  // One request more than before the test: neither the report nor the late time-out may ask for
  // the same clip twice.
  EXPECT_EQ(world_->clips().requests(kOther).size(), otherAskedBefore + 1);
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(reports_->ended(), 2u);
}

// Names the two runs by what happens to the closed session's report: lost on the way or heard by
// the manager.
INSTANTIATE_TEST_SUITE_P(ReportOfTheClosedSession, DownloadSwitch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Lost" : "Heard"; });

}  // namespace
}  // namespace events::testing

/*
 * Runs the device file client against a simulated card server over loopback: counting, listing,
 * downloading and deleting files, and the faults a device can show. The fixture fills a temporary
 * card folder, serves it on a free port and writes that port to the configuration the client
 * reads. A call's result code is checked together with what it left behind: output arguments,
 * local files and the lines the server received. Faults such as pacing, silence, stalls or a
 * replaced reply are set on the server before the call. The last test uses a whole simulated world
 * instead of the fixture.
 */
#include "link/tcp_client_singleton.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/json_node.h"
#include "link/json_output.h"
#include "link/json_parser.h"
#include "platform/config.h"
#include "platform/testing/wait.h"
#include "sd_card_server.h"
#include "world.h"

namespace tcp_client_singleton_test {

namespace fs = std::filesystem;
using devlink::file_list;
using devlink::TcpClientSingleton;
using Result = TcpClientSingleton::Result;

const std::string kHost = "127.0.0.1";
// Ends the calls that succeed, apart from the list, whose close line has no line end and is
// spelled out where it is tested.
const std::string kCloseLine = "{\"cmd\":\"close\"}\r\n";

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string pattern(size_t size) {
  std::string s(size, '\0');
  // 251 is prime, so the bytes run through 251 different values before they repeat: 0, 131, 11 and
  // so on. As that period divides no power of two, a block of 4096 bytes lost or doubled would
  // shift the pattern by 80 and be noticed.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 131 % 251);
  return s;
}

void usePort(uint16_t port) {
  // Reads the current values first, so that just the port changes.
  auto values = platform::Config::get();
  values.sdCardPort = port;
  platform::Config::set(values);
}

class SdCardClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    card = fs::path(home.path().toStdString()) / "card";
    local = fs::path(home.path().toStdString()) / "local";
    fs::create_directories(card);
    fs::create_directories(local);
    // Three sizes for three paths: a file that needs many reads, one small enough to arrive with
    // the reply line, and one without bytes.
    put("clip_a.mp4", pattern(100000));
    put("clip_b.mp4", "tiny");
    put("empty.jpg", "");
    server = std::make_unique<devsim::SdCardServer>(card.string());
    // Port 0 asks for a free port; start() returns the one it got.
    usePort(server->start(kHost, 0));
  }

  void put(const std::string& name, const std::string& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a request can read it.
    std::ofstream(card / name, std::ios::binary) << bytes;
  }
  // The close line arrives after the call has returned.
  bool receivedEndsWith(const std::string& last) {
    return platform::testing::waitUntil([&] {
      const auto r = server->received();
      // The check for empty comes first, because back() on an empty vector is undefined.
      return !r.empty() && r.back() == last;
    });
  }
  std::vector<std::string> localFiles() const {
    std::vector<std::string> names;
    // The order of a directory listing is not specified, so tests compare this with one name at
    // most or with none.
    for (const auto& e : fs::directory_iterator(local)) names.push_back(e.path().filename());
    return names;
  }
  int32_t count(int32_t& files, std::string& total, std::string& free) {
    return client.getFileNumber(kHost, "user", "pass", files, total, free);
  }
  // For tests that care about the result code alone; the outputs are thrown away.
  int32_t count() {
    int32_t files = -1;
    std::string total, free;
    return count(files, total, free);
  }
  int32_t download(const std::string& name, std::vector<int32_t>* progress = nullptr) {
    return client.downloadFile(kHost, "user", "pass", name, (local / name).string(),
                               [progress](int32_t p) {
                                 // A null progress is allowed and means that the caller does not
                                 // want the reports.
                                 if (progress) progress->push_back(p);
                               });
  }

  QTemporaryDir home;
  fs::path card, local;
  std::unique_ptr<devsim::SdCardServer> server;
  TcpClientSingleton client;
};

TEST_F(SdCardClient, FileNumberGivesCountAndCardBytesThenCloses) {
  // The total is beyond 32 bits, which the text output carries without loss.
  server->setCardBytes(64000000000, 12345);
  int32_t files = -1;
  std::string total, free;
  EXPECT_EQ(count(files, total, free), Result::Success);
  EXPECT_EQ(files, 3);
  EXPECT_EQ(total, "64000000000");
  EXPECT_EQ(free, "12345");
  EXPECT_TRUE(receivedEndsWith(kCloseLine));
  // The request is the first line the server gets; nothing such as a greeting goes ahead of it.
  EXPECT_EQ(server->received().front(),
            "{\"cmd\":\"request_get_file_number\",\"verification\":\"user/pass\"}\r\n");
}

TEST_F(SdCardClient, ListsEmptyAndLongCardsAndClosesWithoutLineEnd) {
  file_list list;
  EXPECT_EQ(client.getFileList(kHost, "user", "pass", list), Result::Success);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.names, (std::vector<std::string>{"clip_a.mp4", "clip_b.mp4", "empty.jpg"}));
  EXPECT_EQ(list.sizes, (std::vector<std::string>{"100000", "4", "0"}));
  EXPECT_TRUE(receivedEndsWith("{\"cmd\":\"close\"}"));

  for (const auto& e : fs::directory_iterator(card)) fs::remove(e.path());
  // Uses the same list again on purpose: its three entries from the first call have to be cleared,
  // not added to.
  EXPECT_EQ(client.getFileList(kHost, "user", "pass", list), Result::Success);
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(list.names.empty());

  constexpr int kMany = 3000;
  // Counting from 100000 keeps the number at six digits, so order by name equals order by number
  // and the last entry is recording_102999.mp4.
  for (int i = 0; i < kMany; ++i) put("recording_" + std::to_string(100000 + i) + ".mp4", "x");
  EXPECT_EQ(client.getFileList(kHost, "user", "pass", list), Result::Success);
  ASSERT_EQ(list.count, kMany);
  ASSERT_EQ(list.names.size(), static_cast<size_t>(kMany));
  EXPECT_EQ(list.names.back(), "recording_" + std::to_string(100000 + kMany - 1) + ".mp4");
  EXPECT_EQ(list.sizes.back(), "1");
}

TEST_F(SdCardClient, RepliesSplitOverManyReadsAreJoined) {
  // Makes the server send in small pieces, so a reply line or a list reaches the client over
  // several reads and must be put together before it is parsed.
  server->setPacing(7, 1);
  EXPECT_EQ(count(), Result::Success);
  file_list list;
  EXPECT_EQ(client.getFileList(kHost, "user", "pass", list), Result::Success);
  EXPECT_EQ(list.count, 3);
  // A different pacing for the file itself, whose bytes have to join up without a gap where the
  // pieces meet.
  server->setPacing(997, 0);
  EXPECT_EQ(download("clip_a.mp4"), Result::Success);
  EXPECT_EQ(contents(local / "clip_a.mp4"), pattern(100000));
}

TEST_F(SdCardClient, DownloadWritesTheFileAndReportsProgress) {
  std::vector<int32_t> progress;
  EXPECT_EQ(download("clip_a.mp4", &progress), Result::Success);
  EXPECT_EQ(contents(local / "clip_a.mp4"), pattern(100000));
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), 0);
  // Equal values in a row are allowed; going back is not.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // 100 is not reported even when the file is complete, so a caller must take the end from the
  // result code.
  EXPECT_LT(progress.back(), 100);
  EXPECT_TRUE(receivedEndsWith(kCloseLine));
  // The finished file stands alone in the folder, with no partial or temporary file beside it.
  EXPECT_EQ(localFiles(), std::vector<std::string>{"clip_a.mp4"});

  progress.clear();  // the whole file in the read that carries the reply
  EXPECT_EQ(download("clip_b.mp4", &progress), Result::Success);
  EXPECT_EQ(contents(local / "clip_b.mp4"), "tiny");
  // Nothing is left to read after the reply, so the opening 0 is the one report.
  EXPECT_EQ(progress, std::vector<int32_t>{0});

  // With a size of 0 there are no bytes to write, yet the local file must still be created.
  EXPECT_EQ(download("empty.jpg"), Result::Success);
  EXPECT_TRUE(fs::exists(local / "empty.jpg"));
  EXPECT_EQ(fs::file_size(local / "empty.jpg"), 0u);
}

TEST_F(SdCardClient, DownloadKeepsOnlyTheAnnouncedBytes) {
  // Announces 5 bytes, while the replies below carry 16 after the line end.
  const std::string head =
      "{\"cmd\":\"response_download_file\",\"result\":\"success\",\"file_size\":5}\r\n";
  // Once with the surplus arriving together with the file and once in pieces, since the cut has to
  // hold in both cases. The second round writes over the file of the first.
  for (size_t pace : {0u, 2u}) {
    SCOPED_TRACE(pace);
    server->setPacing(pace, 0);
    server->setReplyOverride(head + "abcdeEXTRA BYTES");
    EXPECT_EQ(download("clip_b.mp4"), Result::Success);
    EXPECT_EQ(contents(local / "clip_b.mp4"), "abcde");
  }
}

TEST_F(SdCardClient, StoppedDownloadIsCancelledAndLeavesNoFile) {
  // The server stops partway through the 100000 bytes, so the download cannot finish before it is
  // cancelled.
  server->setStallAfter(30000);
  // Written by the download's thread and read by the stopper, hence atomic. Starting at -1 and
  // waiting for more than 0 skips the opening report, so the stop comes when file bytes have
  // arrived.
  std::atomic<int32_t> seen{-1};
  std::thread stopper([&] {
    // EXPECT instead of ASSERT, so that stopDownload() is still called when the wait fails and the
    // download below does not stay blocked.
    EXPECT_TRUE(platform::testing::waitOffMain([&] { return seen.load() > 0; }));
    client.stopDownload();
  });
  const int32_t result =
      client.downloadFile(kHost, "user", "pass", "clip_a.mp4", (local / "clip_a.mp4").string(),
                          [&](int32_t p) { seen = p; });
  stopper.join();
  EXPECT_EQ(result, Result::Cancelled);
  EXPECT_GT(seen.load(), 0);
  // The part already written has to be removed.
  EXPECT_TRUE(localFiles().empty());
}

TEST_F(SdCardClient, DeleteRemovesTheFileOrReportsTheRefusal) {
  EXPECT_EQ(client.deleteFile(kHost, "user", "pass", "clip_b.mp4"), Result::Success);
  EXPECT_FALSE(fs::exists(card / "clip_b.mp4"));
  EXPECT_TRUE(receivedEndsWith(kCloseLine));

  // The same name a second time: the file is gone from the card, so the device refuses.
  EXPECT_EQ(client.deleteFile(kHost, "user", "pass", "clip_b.mp4"), Result::Refused);
  // No close line after a refusal.
  ASSERT_TRUE(platform::testing::waitUntil([&] { return server->openConnections() == 0; }));
  // Checked after the connection has closed, when a close line would already have been received;
  // looking earlier could pass too soon.
  EXPECT_NE(server->received().back(), kCloseLine);
}

TEST_F(SdCardClient, NamesAndCredentialsTravelEscaped) {
  // Holds a quote, a backslash, a control byte and a two-byte UTF-8 character. The space after
  // \x01 also ends that escape, so the following bytes are not drawn into it.
  const std::string odd = "we\"ird\\name\x01 \xC3\xA9.mp4";
  put(odd, "odd bytes");
  server->setCredentials("us\"er", "pa/ss\\");
  EXPECT_EQ(client.downloadFile(kHost, "us\"er", "pa/ss\\", odd, (local / "odd").string(), nullptr),
            Result::Success);
  EXPECT_EQ(contents(local / "odd"), "odd bytes");
  json_node* request = nullptr;
  // The raw request line must parse as JSON, which an unescaped quote or control byte would
  // prevent.
  ASSERT_EQ(json_parse_document(&request, server->received().front().c_str()), JSON_RESULT_OK);
  json_free_value(&request);

  file_list list;
  EXPECT_EQ(client.getFileList(kHost, "us\"er", "pa/ss\\", list), Result::Success);
  EXPECT_NE(std::find(list.names.begin(), list.names.end(), odd), list.names.end());
  // The server now expects the odd credentials, so the usual pair is turned down; this shows that
  // the escaped ones were really compared.
  EXPECT_EQ(client.getFileList(kHost, "user", "pass", list), Result::Refused);
}

TEST_F(SdCardClient, OversizedArgumentsAreRefusedBeforeConnecting) {
  // One character over the limit, the shortest length that has to be refused.
  const std::string longCredential(TcpClientSingleton::kMaxCredentialLength + 1, 'c');
  const std::string longName(TcpClientSingleton::kMaxFileNameLength + 1, 'n');
  // The explicit length keeps the zero byte and what follows; without it the string would be just
  // "a".
  const std::string withZero("a\0b", 3);
  int32_t files = 0;
  std::string total, free;
  file_list list;
  EXPECT_EQ(client.getFileNumber(kHost, longCredential, "p", files, total, free),
            Result::BadArgument);
  EXPECT_EQ(client.getFileList(kHost, "u", longCredential, list), Result::BadArgument);
  EXPECT_EQ(client.deleteFile(kHost, "u", "p", longName), Result::BadArgument);
  EXPECT_EQ(client.downloadFile(kHost, "u", "p", withZero, (local / "x").string(), nullptr),
            Result::BadArgument);
  EXPECT_EQ(client.deleteFile(kHost, withZero, "p", "name"), Result::BadArgument);
  // A call that goes out after them: its connection is accepted after any of theirs.
  ASSERT_EQ(count(files, total, free), Result::Success);
  // Waits until the connection has ended, so that the close line is counted too.
  ASSERT_TRUE(platform::testing::waitUntil([&] { return server->openConnections() == 0; }));
  EXPECT_EQ(server->received().size(), 2u) << "only its request and close line";
}

TEST_F(SdCardClient, RefusedConnectionGivesConnectFailed) {
  // Started and stopped again to get a port on which nothing listens; the fixture's own server
  // stays untouched.
  devsim::SdCardServer closed(card.string());
  const uint16_t port = closed.start(kHost, 0);
  closed.stop();
  usePort(port);
  file_list list;
  EXPECT_EQ(count(), Result::ConnectFailed);
  EXPECT_EQ(client.getFileList(kHost, "u", "p", list), Result::ConnectFailed);
  EXPECT_EQ(client.deleteFile(kHost, "u", "p", "clip_b.mp4"), Result::ConnectFailed);
  EXPECT_EQ(download("clip_b.mp4"), Result::ConnectFailed);
  // A download that never connects must not leave an empty local file.
  EXPECT_TRUE(localFiles().empty());
}

TEST_F(SdCardClient, SilentOrHangingUpDeviceGivesTransferFailed) {
  // Each call to a silent device waits this long, and there are several, so the limit is cut to
  // 300 ms.
  client.setSilenceLimit(std::chrono::milliseconds(300));
  struct Case {
    const char* fault;
    std::function<void()> set;
  } cases[] = {
      {"silent", [&] { server->setSilent(true); }},
      {"hangs up", [&] { server->setHangUpBeforeReply(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Both faults are cleared before one is set, so each round tests a single one.
    server->setSilent(false);
    server->setHangUpBeforeReply(false);
    c.set();
    file_list list;
    EXPECT_EQ(count(), Result::TransferFailed);
    EXPECT_EQ(client.getFileList(kHost, "user", "pass", list), Result::TransferFailed);
    EXPECT_EQ(client.deleteFile(kHost, "user", "pass", "clip_b.mp4"), Result::TransferFailed);
    EXPECT_EQ(download("clip_a.mp4"), Result::TransferFailed);
  }
  server->setSilent(false);
  server->setHangUpBeforeReply(false);
  // Unlike the cases above, the reply has arrived and part of the file is written when the silence
  // begins, so the partial file has to be removed as well.
  server->setStallAfter(5000);  // falls silent in the middle of the file
  EXPECT_EQ(download("clip_a.mp4"), Result::TransferFailed);
  EXPECT_TRUE(localFiles().empty());
}

TEST_F(SdCardClient, FaultyRepliesGiveBadReplyOrRefused) {
  // Open-ended: each row supplies the value of result and the rest of the object.
  const std::string count_ = "{\"cmd\":\"response_get_file_number\",\"result\":";
  // A result other than "success" is a refusal, but an empty one is a bad reply. The count may be
  // a number or a text of digits and must fit 0 to 2147483647, so -1, 2147483648 and "7x" fail.
  // The reply must also be an object that names the response belonging to the request.
  struct Case {
    std::string reply;
    int32_t result;
  } cases[] = {
      {count_ + "\"success\",\"file_number\":\"7\"}\r\n", Result::Success},
      {count_ + "\"busy\",\"file_number\":7}\r\n", Result::Refused},
      {count_ + "\"success\"}\r\n", Result::BadReply},
      {count_ + "\"success\",\"file_number\":[7]}\r\n", Result::BadReply},
      {count_ + "\"success\",\"file_number\":{}}\r\n", Result::BadReply},
      {count_ + "\"success\",\"file_number\":true}\r\n", Result::BadReply},
      {count_ + "\"success\",\"file_number\":-1}\r\n", Result::BadReply},
      {count_ + "\"success\",\"file_number\":2147483648}\r\n", Result::BadReply},
      {count_ + "\"success\",\"file_number\":\"7x\"}\r\n", Result::BadReply},
      {count_ + "\"\",\"file_number\":7}\r\n", Result::BadReply},
      {"{\"cmd\":\"response_delete_file\",\"result\":\"success\",\"file_number\":7}\r\n",
       Result::BadReply},
      {"{\"result\":\"success\",\"file_number\":7}\r\n", Result::BadReply},
      {"[\"response_get_file_number\"]}\r\n", Result::BadReply},
      {"not json at all}\r\n", Result::BadReply},
      {std::string(300, ' ') + "}\r\n", Result::BadReply},  // no line end within 200 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    server->setReplyOverride(c.reply);
    EXPECT_EQ(count(), c.result);
  }
  // Names the right response and reports success but lacks file_size, which a delete reply needs
  // as well.
  server->setReplyOverride("{\"cmd\":\"response_delete_file\",\"result\":\"success\"}\r\n");
  EXPECT_EQ(client.deleteFile(kHost, "u", "p", "clip_b.mp4"), Result::BadReply);
  // A negative size, an object, a text with a letter in it and a number too large even for 64
  // bits. The bytes after the line must not reach a local file.
  for (const char* size : {"-5", "{}", "\"12a\"", "99999999999999999999"}) {
    SCOPED_TRACE(size);
    server->setReplyOverride(
        std::string("{\"cmd\":\"response_download_file\",\"result\":\"success\","
                    "\"file_size\":") +
        size + "}\r\nabc");
    EXPECT_EQ(download("clip_b.mp4"), Result::BadReply);
  }
  EXPECT_TRUE(localFiles().empty());
}

TEST_F(SdCardClient, ListCountsTheElementsItReads) {
  const std::string head = "{\"cmd\":\"response_get_file_list\",\"result\":\"success\",";
  // The count is that of the objects in the array, whatever file_number says: the first row
  // announces 3 and gives 2, the second announces 1 and gives 3. A missing name or size becomes an
  // empty string, which keeps names and sizes in step, and elements that are no objects are
  // skipped, as 7 and "x" are in the last row.
  struct Case {
    std::string body;
    int32_t count;
    std::vector<std::string> names, sizes;
  } cases[] = {
      {"\"file_number\":3,\"file_list\":[{\"file_name\":\"a\",\"file_size\":1},"
       "{\"file_name\":\"b\",\"file_size\":\"2\"}]}",
       2,
       {"a", "b"},
       {"1", "2"}},
      {"\"file_list\":[{\"file_name\":\"a\"},{\"file_size\":9},{\"file_name\":\"c\",\"x\":0}],"
       "\"file_number\":1}",
       3,
       {"a", "", "c"},
       {"", "9", ""}},
      {"\"file_number\":0,\"file_list\":[7,\"x\",{\"file_name\":\"\\u00e9\"}]}",
       1,
       {"\xC3\xA9"},
       {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server->setReplyOverride(head + c.body + "\r\n");
    file_list list;
    EXPECT_EQ(client.getFileList(kHost, "u", "p", list), Result::Success);
    EXPECT_EQ(list.count, c.count);
    EXPECT_EQ(list.names, c.names);
    EXPECT_EQ(list.sizes, c.sizes);
  }
}

TEST_F(SdCardClient, LocalFileProblemsLeaveNothingBehind) {
  // The parent folders do not exist, so the local file cannot be created.
  EXPECT_EQ(
      client.downloadFile(kHost, "u", "p", "clip_a.mp4", (local / "no/such/dir").string(), nullptr),
      Result::LocalFileUnopenable);

  // A file size limit makes the local writes fail part-way.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  // With the signal ignored above, a write past the limit returns an error instead of ending the
  // process.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Lowers the soft limit alone, so it can be raised again without special rights. 10000 bytes is
  // a tenth of the file, so the failure comes in the middle.
  small.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t result = download("clip_a.mp4");
  // Put back before the checks, because the limit holds for the whole process and would affect
  // later writes too.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, Result::LocalWriteFailed);
  EXPECT_TRUE(localFiles().empty());
}

TEST(SdCardWorld, WorldServesASeededCardOnItsConfiguredPort) {
  // Declared before world, so the folder is removed after the world that uses it is gone.
  QTemporaryDir dir;
  devsim::World::Options options;
  options.caFile = dir.filePath("ca.pem").toStdString();
  options.sdCardFolder = dir.filePath("card").toStdString();
  devsim::World world(options);
  world.start();
  // Comes after start(), as the check below compares the configured port with the one the running
  // server has.
  world.applyToConfig();
  EXPECT_EQ(platform::Config::get().sdCardPort, world.sdCard().port());
  TcpClientSingleton client;
  file_list list;
  EXPECT_EQ(client.getFileList("127.0.0.1", "u", "p", list), Result::Success);
  // The test puts no files there itself; the three entries come from the world.
  EXPECT_EQ(list.count, 3);
}

}  // namespace tcp_client_singleton_test

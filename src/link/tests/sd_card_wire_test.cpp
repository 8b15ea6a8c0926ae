// The device file client against the protocol's own lines: each request and close line is
// written here by hand, and the device is a plain socket of the test that answers with reply
// lines written by hand, so nothing of the client's own code stands on the other side.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>

#include "link/tcp_client_singleton.h"
#include "platform/config.h"
#include "tcp_peer.h"

namespace devlink {
namespace {

using Result = TcpClientSingleton::Result;

class SdCardWire : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto values = platform::Config::get();
    // The client's calls take a host but no port, so the configuration has to name the peer's port
    // before the first call.
    values.sdCardPort = peer.port();
    platform::Config::set(values);
  }

  QTemporaryDir dir;
  linktest::TcpPeer peer;
  TcpClientSingleton client;
};

TEST_F(SdCardWire, EachRequestIsItsLineAndEachReplyIsRead) {
  // The rows' lambdas write to these by reference and share them, so a row's check is valid right
  // after its own call and before the next row runs.
  int32_t fileNumber = -1;
  std::string total, free;
  file_list list;
  std::vector<int32_t> progress;
  const std::string localPath = dir.filePath("clip.mp4").toStdString();
  struct Row {
    const char* name;
    std::function<int32_t()> call;
    std::string request;
    std::string reply;
    int32_t result;
    std::string after;  // what the client sends after the reply before it hangs up
    std::function<void()> check;
  };
  const Row rows[] = {
      {"file count",
       [&] {
         return client.getFileNumber("127.0.0.1", "admin", "secret", fileNumber, total, free);
       },
       "{\"cmd\":\"request_get_file_number\",\"verification\":\"admin/secret\"}\r\n",
       "{\"cmd\":\"response_get_file_number\",\"result\":\"success\",\"file_number\":\"3\","
       "\"SDtotalBytes\":\"31914983424\",\"SDfreeBytes\":\"1073741824\"}\r\n",
       Result::Success, "{\"cmd\":\"close\"}\r\n",
       [&] {
         // The count arrived as the text "3" and is turned into a number, while the card sizes are
         // handed on as text: 31914983424 would not fit into 32 bits.
         EXPECT_EQ(fileNumber, 3);
         EXPECT_EQ(total, "31914983424");
         EXPECT_EQ(free, "1073741824");
       }},
      {"file count as a number",
       [&] {
         // Same request, but the count comes as a bare 7 and both card sizes are missing; the call
         // succeeds all the same.
         return client.getFileNumber("127.0.0.1", "admin", "secret", fileNumber, total, free);
       },
       "{\"cmd\":\"request_get_file_number\",\"verification\":\"admin/secret\"}\r\n",
       "{\"cmd\":\"response_get_file_number\",\"result\":\"success\",\"file_number\":7}\r\n",
       Result::Success, "{\"cmd\":\"close\"}\r\n", [&] { EXPECT_EQ(fileNumber, 7); }},
      {"file list", [&] { return client.getFileList("127.0.0.1", "admin", "secret", list); },
       "{\"cmd\":\"request_get_file_list\",\"verification\":\"admin/secret\"}\r\n",
       "{\"cmd\":\"response_get_file_list\",\"result\":\"success\",\"file_number\":\"2\","
       "\"file_list\":[{\"file_name\":\"20261212_080000.mp4\",\"file_size\":\"1048576\"},"
       "{\"file_name\":\"20261212_090000.mp4\",\"file_size\":\"2048\"}]}\r\n",
       Result::Success, "{\"cmd\":\"close\"}",
       [&] {
         // A list is closed by a line without a line end, unlike the other requests, which is why
         // the expected text above has no \r\n.
         EXPECT_EQ(list.count, 2);
         EXPECT_EQ(list.names,
                   (std::vector<std::string>{"20261212_080000.mp4", "20261212_090000.mp4"}));
         EXPECT_EQ(list.sizes, (std::vector<std::string>{"1048576", "2048"}));
       }},
      {"download",
       [&] {
         // The reply below carries the ten file bytes in the same write as the reply line, so
         // bytes read together with the line must end up in the file.
         return client.downloadFile("127.0.0.1", "admin", "secret", "20261212_080000.mp4",
                                    localPath, [&](int32_t p) { progress.push_back(p); });
       },
       "{\"cmd\":\"request_download_file\",\"verification\":\"admin/secret\","
       "\"file_name\":\"20261212_080000.mp4\"}\r\n",
       "{\"cmd\":\"response_download_file\",\"result\":\"success\",\"file_size\":\"10\"}\r\n"
       "0123456789",
       Result::Success, "{\"cmd\":\"close\"}\r\n",
       [&] {
         std::ifstream in(localPath, std::ios::binary);
         EXPECT_EQ((std::string(std::istreambuf_iterator<char>(in), {})), "0123456789");
         // A single report of 0 and no 100: the end of a download is told by the return value.
         EXPECT_EQ(progress, (std::vector<int32_t>{0}));
       }},
      {"delete",
       [&] { return client.deleteFile("127.0.0.1", "admin", "secret", "20261212_080000.mp4"); },
       "{\"cmd\":\"request_delete_file\",\"verification\":\"admin/secret\","
       "\"file_name\":\"20261212_080000.mp4\"}\r\n",
       "{\"cmd\":\"response_delete_file\",\"result\":\"success\",\"file_size\":\"0\"}\r\n",
       Result::Success, "{\"cmd\":\"close\"}\r\n", [] {}},
      {"refused",
       [&] { return client.deleteFile("127.0.0.1", "admin", "secret", "20261212_080000.mp4"); },
       "{\"cmd\":\"request_delete_file\",\"verification\":\"admin/secret\","
       "\"file_name\":\"20261212_080000.mp4\"}\r\n",
       "{\"cmd\":\"response_delete_file\",\"result\":\"fail\",\"file_size\":\"0\"}\r\n",
       Result::Refused, "", [] {}},
      {"another response", [&] { return client.getFileList("127.0.0.1", "admin", "secret", list); },
       "{\"cmd\":\"request_get_file_list\",\"verification\":\"admin/secret\"}\r\n",
       "{\"cmd\":\"response_get_file_number\",\"result\":\"success\",\"file_number\":\"0\"}\r\n",
       Result::BadReply, "", [] {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The call blocks until the device has answered, so it runs on a thread of its own while this
    // one plays the device.
    auto result = std::async(std::launch::async, row.call);
    // If this fails and the test returns early, the future's destructor still waits for the call
    // to end.
    ASSERT_TRUE(peer.accept());
    EXPECT_EQ(peer.readThrough("\r\n"), row.request);
    peer.write(row.reply);
    // Reads until the client hangs up. After a refusal or an unfit reply the expected text is
    // empty: the client leaves without a close line.
    EXPECT_EQ(peer.readToEnd(), row.after);
    EXPECT_EQ(result.get(), row.result);
    // Comes after get(), which makes what the call wrote on its thread visible here.
    row.check();
    // Lets go of this connection so that the next row starts with a fresh accept().
    peer.hangUp();
  }
}

}  // namespace
}  // namespace devlink

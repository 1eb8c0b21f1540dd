// An upload whose answer a bad network loses, then sent again, is stored once: the
// reference server with its demo data behind a proxy that drops that one answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>

#include "demo_server.h"
#include "loopback_proxy.h"

namespace kestrum::e2e {
namespace {

namespace fs = std::filesystem;

struct HttpAnswer {
  int status = 0;  // 0: the connection closed without an answer
  std::string body;
};

// One request on a connection of its own, read to the server's close.
HttpAnswer http(int port, const std::string& method, const std::string& target,
                const std::string& body = "") {
  HttpAnswer answer;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Twenty seconds without a byte make recv fail, which ends the read loop as a close would, so a
  // silent server cannot hang the test.
  timeval limit{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return answer;
  }
  // The loop below reads until the connection ends, so the server is asked to close after its
  // answer. Content-Length is sent even when it is 0.
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                        "Connection: close\r\nContent-type: application/octet-stream\r\n" +
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  // send may take just part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
  // turns a closed connection into an error instead of a SIGPIPE that would end the process.
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  const size_t head_end = bytes.find("\r\n\r\n");
  if (bytes.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) return answer;
  // "HTTP/1.1 " is nine characters long, so in "HTTP/1.1 200 OK" the code is at 9 to 11.
  answer.status = std::stoi(bytes.substr(9, 3));
  answer.body = bytes.substr(head_end + 4);
  return answer;
}

// Keeps the feed's order and any repeats: the test counts the entries and expects the new photo
// first.
std::vector<std::string> photo_addresses(const std::string& feed) {
  std::vector<std::string> out;
  static const std::regex kAddress("<picURL>([^<]*)</picURL>");
  for (std::sregex_iterator it(feed.begin(), feed.end(), kAddress), end; it != end; ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UploadRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it must be writable.
    char pattern[] = "/tmp/kestrum-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    server_ = std::make_unique<DemoServer>(KESTRUM_SERVER_PROGRAM, dir_ + "/server", log_path());
    ASSERT_TRUE(server_->start()) << server_->error();
    port_ = server_->port();
  }
  void TearDown() override {
    server_->stop();
    if (!HasFailure()) {
      fs::remove_all(dir_);
    } else {
      std::cerr << "kept the logs in " << dir_ << "\n";
    }
  }
  std::string log_path() const { return dir_ + "/server.log"; }
  // Asks the server directly, past the proxy, so these reads do not depend on the armed drop.
  std::vector<std::string> gallery(int project) {
    return photo_addresses(
        http(port_, "GET", "/kestrum/galleryrecord.php?projectid=" + std::to_string(project) + "&1")
            .body);
  }
  // The address must begin with base_url: as many characters as that has are cut off, which leaves
  // the path to request.
  std::string photo(const std::string& address) {
    return http(port_, "GET", address.substr(server_->base_url().size())).body;
  }

  std::string dir_;
  std::unique_ptr<DemoServer> server_;
  int port_ = 0;
};

TEST_F(UploadRetryTest, AnUploadWhoseAnswerWasLostIsStoredOnceWhenSentAgain) {
  // A picture the demo stores elsewhere, sent as a new activity photo of project 1.
  const auto elsewhere = gallery(2);
  ASSERT_FALSE(elsewhere.empty());
  const std::string jpeg = photo(elsewhere.front());
  ASSERT_GT(jpeg.size(), 100u);
  const size_t before = gallery(1).size();

  LoopbackProxy proxy(port_);
  ASSERT_NE(proxy.port(), 0);
  const std::string upload =
      "/kestrum/upload-multipart-v2.php?cd=123&pd=1&user_id=photos&project_id=1";
  proxy.drop_next_answer("POST /kestrum/upload-multipart-v2.php");
  // The file name holds the send time, so the second send names it anew.
  const HttpAnswer lost =
      http(proxy.port(), "POST", upload + "&barName=1_Booth_12_ann_IMG2025251412.jpg", jpeg);
  // Status 0 alone could be a failed connect; a dropped count of 1 shows that the server did
  // answer.
  EXPECT_EQ(lost.status, 0) << lost.body;
  EXPECT_EQ(proxy.dropped(), 1);
  // Stored although its answer never arrived.
  EXPECT_EQ(gallery(1).size(), before + 1);

  // The same bytes go under a name ending in 1413 instead of 1412; the proxy has used up its drop
  // and lets this answer through.
  const HttpAnswer again =
      http(proxy.port(), "POST", upload + "&barName=1_Booth_12_ann_IMG2025251413.jpg", jpeg);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, "status=yes");

  const auto tiles = gallery(1);
  ASSERT_EQ(tiles.size(), before + 1);
  EXPECT_EQ(photo(tiles.front()), jpeg);
  // The log shows that the second send was recognised, which the unchanged count alone would not
  // prove.
  EXPECT_NE(read_file(log_path()).find("upload retry recognised: user photos project 1 digest "),
            std::string::npos)
      << read_file(log_path());
}

}  // namespace
}  // namespace kestrum::e2e

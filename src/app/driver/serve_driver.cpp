/*
 * Connects the driver session to its streams: input lines go through the line loop to the session,
 * and answers leave through a small buffer over a raw file descriptor. take_stdout_for_protocol
 * has to run before anything prints, and the descriptor it returns is then passed to serve_driver.
 */
#include "app/driver/serve_driver.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <streambuf>

#include "app/driver/driver_line_loop.h"
#include "app/driver/driver_session.h"

namespace kestrum {

namespace {

// An unbuffered-on-flush stream to a file descriptor.
class FdOutBuf final : public std::streambuf {
 public:
  explicit FdOutBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type ch) override {
    // Flushing first empties the buffer, so there is room for `ch` below.
    if (!flush_buffer()) return traits_type::eof();
    // An eof argument asks for the flush alone.
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override { return flush_buffer() ? 0 : -1; }

 private:
  bool flush_buffer() {
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t n = ::write(fd_, p, static_cast<size_t>(pptr() - p));
      // A signal interrupted the write before any byte went out, so it is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      // A write may take only part of the data; the loop sends the rest.
      p += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
  }

  int fd_;
  char buffer_[4096];
};

}  // namespace

int take_stdout_for_protocol() {
  const int copy = ::dup(STDOUT_FILENO);
  if (copy < 0) return -1;
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(copy);
    return -1;
  }
  return copy;
}

int serve_driver(const DriverTarget& target, std::istream& in, int out_fd) {
  FdOutBuf buffer(out_fd);
  std::ostream out(&buffer);
  DriverSession session(target);
  run_line_loop(in, out, [&](std::string_view line) {
    // The line is handled before quit_requested() is read, so a quit takes effect with its own
    // answer.
    std::string answer = session.handle_line(line);
    return LineHandled{std::move(answer), session.quit_requested()};
  });
  return 0;
}

}  // namespace kestrum

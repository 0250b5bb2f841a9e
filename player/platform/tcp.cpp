/*
 * Implements a TCP client over a non-blocking socket, with a read buffer and a stored time-out.
 * open turns a service name or decimal port into a number and hands it to openPort, which resolves
 * the host and tries each address in turn under one shared deadline. send, fill, and through fill
 * receive and readLine, start a fresh deadline from the stored time-out and call poll through
 * waitFor whenever the socket would block. receive and readLine share buffer_ and offset_, so
 * bytes read ahead for one call are delivered by the next.
 */
#include "platform/tcp.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vespra::platform {
namespace {

// A monotonic clock, so changes to the wall clock neither stretch nor cut short a deadline.
int64_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until fd is ready for events or the deadline passes; 1 ready, 0 timed out, -1 error.
int waitFor(int fd, short events, int64_t deadline) {
  for (;;) {
    const int64_t left = deadline - nowMs();
    if (left <= 0) return 0;
    pollfd p{fd, events, 0};
    // poll takes an int of milliseconds, so longer waits are clamped to the largest int.
    const int r = ::poll(&p, 1, static_cast<int>(left > 0x7fffffff ? 0x7fffffff : left));
    if (r > 0) return 1;
    if (r == 0) return 0;
    // On EINTR the remaining time is computed again before polling once more.
    if (errno != EINTR) return -1;
  }
}

// A decimal port number, or -1.
int portNumber(const std::string& service) {
  // Six or more digits can never be 65535 or less; rejecting them up front also keeps port from
  // overflowing.
  if (service.empty() || service.size() > 5) return -1;
  int port = 0;
  for (char c : service) {
    if (c < '0' || c > '9') return -1;
    port = port * 10 + (c - '0');
  }
  // For example, "70000" gives -1 and open then looks it up as a service name.
  return port <= 65535 ? port : -1;
}

}  // namespace

int TcpStream::open(const std::string& host, const std::string& service, int timeoutMs) {
  int port = portNumber(service);
  if (port < 0) {
    servent result{};
    servent* found = nullptr;
    char scratch[4096];
    if (service.empty() || service.find('\0') != std::string::npos ||
        ::getservbyname_r(service.c_str(), "tcp", &result, scratch, sizeof scratch, &found) != 0 || !found)
      return kUnknownService;
    // s_port is in network byte order.
    port = ntohs(static_cast<uint16_t>(found->s_port));
  }
  return openPort(host, port, timeoutMs);
}

int TcpStream::openPort(const std::string& host, int port, int timeoutMs) {
  // Reopening drops any earlier connection together with its buffered bytes and flags.
  close();
  endOfStream_ = false;
  lastError_ = 0;
  buffer_.clear();
  offset_ = 0;
  timeoutMs_ = timeoutMs;
  if (port < 0 || port > 65535 || host.empty() || host.find('\0') != std::string::npos) return kUnknownHost;
  // One deadline covers the connection attempts to all addresses; each address gets only what is
  // left.
  const int64_t deadline = nowMs() + timeoutMs;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port text is always decimal, so no service lookup is needed.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string portText = std::to_string(port);
  if (::getaddrinfo(host.c_str(), portText.c_str(), &hints, &list) != 0 || !list) return kUnknownHost;

  // error ends up holding the failure from the latest address tried, which is returned when none
  // connects.
  int error = ECONNREFUSED;
  for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
    // Non-blocking, so connect returns EINPROGRESS at once and its wait can be bounded by the
    // deadline.
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      const int ready = waitFor(fd, POLLOUT, deadline);
      socklen_t len = sizeof error;
      // A writable socket only means the connect attempt finished; SO_ERROR tells whether it
      // succeeded.
      if (ready == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
        r = 0;
      else if (ready == 0)
        error = ETIMEDOUT;
      else if (ready < 0)
        error = errno;
    } else if (r != 0) {
      error = errno;
    }
    if (r == 0)
      fd_ = fd;
    else
      ::close(fd);
    // Once the deadline has passed, no further address is tried.
    if (nowMs() >= deadline) break;
  }
  ::freeaddrinfo(list);
  return fd_ >= 0 ? 0 : error;
}

void TcpStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int TcpStream::send(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  // One deadline covers the whole message, not each chunk; on ETIMEDOUT part of the bytes may
  // already have been sent.
  const int64_t deadline = nowMs() + timeoutMs_;
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a reset peer into EPIPE instead of SIGPIPE.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    const int ready = waitFor(fd_, POLLOUT, deadline);
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
  }
  return 0;
}

NetRead TcpStream::fill() {
  if (fd_ < 0) return NetRead::kFailed;
  // The buffer is reset only when every byte has been consumed, so a partly read line survives a
  // refill.
  if (offset_ > 0 && offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  }
  const int64_t deadline = nowMs() + timeoutMs_;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      // Returns after the first chunk that arrives, without waiting for more.
      return NetRead::kData;
    }
    if (n == 0) return NetRead::kClosed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      lastError_ = errno;
      return NetRead::kFailed;
    }
    const int ready = waitFor(fd_, POLLIN, deadline);
    if (ready == 0) return NetRead::kTimedOut;
    if (ready < 0) {
      lastError_ = errno;
      return NetRead::kFailed;
    }
  }
}

NetRead TcpStream::receive(size_t n, std::string* out) {
  out->clear();
  if (n == 0) return NetRead::kData;
  // The socket is read only when nothing is buffered; for example, with 10 bytes buffered and n =
  // 100, receive returns those 10 without waiting.
  if (offset_ == buffer_.size()) {
    const NetRead r = fill();
    if (r != NetRead::kData) {
      if (r == NetRead::kClosed) endOfStream_ = true;
      return r;
    }
  }
  const size_t take = std::min(n, buffer_.size() - offset_);
  out->assign(buffer_, offset_, take);
  offset_ += take;
  return NetRead::kData;
}

NetRead TcpStream::readLine(std::string* line, size_t maxBytes) {
  line->clear();
  // scanned lets each round search only the bytes appended since the last search.
  size_t scanned = offset_;
  for (;;) {
    const size_t lf = buffer_.find('\n', scanned);
    if (lf != std::string::npos) {
      // The limit counts the bytes before the line feed, carriage returns included; for example,
      // maxBytes 4 and "abcde\n" give 5 > 4 and fail, and offset_ moves past the line so the next
      // call reads the following one.
      if (lf - offset_ > maxBytes) {
        offset_ = lf + 1;
        lastError_ = EMSGSIZE;
        return NetRead::kFailed;
      }
      for (size_t i = offset_; i < lf; ++i)
        if (buffer_[i] != '\r') line->push_back(buffer_[i]);
      offset_ = lf + 1;
      return NetRead::kData;
    }
    // No line feed yet and more than maxBytes unread: the whole buffer is dropped.
    if (buffer_.size() - offset_ > maxBytes) {
      buffer_.clear();
      offset_ = 0;
      lastError_ = EMSGSIZE;
      return NetRead::kFailed;
    }
    scanned = buffer_.size();
    if (offset_ > 0) {  // keep the unread part only, so a long wait does not keep old bytes
      buffer_.erase(0, offset_);
      // scanned shifts by the same amount, so it still points at the first byte not yet searched.
      scanned -= offset_;
      offset_ = 0;
    }
    const NetRead r = fill();
    if (r == NetRead::kData) continue;
    if (r == NetRead::kClosed) {
      // Nothing unread: a clean end of stream. Otherwise the leftover bytes are returned as the
      // last line, and the next call reports kClosed.
      if (offset_ == buffer_.size()) {
        endOfStream_ = true;
        return NetRead::kClosed;
      }
      for (size_t i = offset_; i < buffer_.size(); ++i)
        if (buffer_[i] != '\r') line->push_back(buffer_[i]);
      offset_ = buffer_.size();
      return NetRead::kData;
    }
    return r;  // timed out or failed: the partial line stays buffered
  }
}

}  // namespace vespra::platform

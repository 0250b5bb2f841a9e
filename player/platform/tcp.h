// TCP client streams: name resolution, a connect bounded by a time-out, and reads and writes that wait
// at most the time-out and never raise SIGPIPE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vespra::platform {

// How a read ended.
enum class NetRead {
  kData,      // bytes (or a line) were delivered
  kClosed,    // the peer closed the connection cleanly and nothing is left
  kTimedOut,  // no data within the time-out
  kFailed,    // a socket error (a reset connection) or a line longer than allowed
};

class TcpStream {
 public:
  TcpStream() = default;
  ~TcpStream() { close(); }
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Connects to host at the service (a name from the services database for "tcp", or a decimal port
  // number), trying each address the name resolves to until one answers, all within timeoutMs.
  // 0, or an error number: an errno value, or kUnknownService / kUnknownHost.
  int open(const std::string& host, const std::string& service, int timeoutMs);
  int openPort(const std::string& host, int port, int timeoutMs);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int timeoutMs() const { return timeoutMs_; }

  // Sends every byte; 0 or an errno value (a peer that reset gives ECONNRESET or EPIPE, no signal).
  int send(std::string_view bytes);
  // Up to n bytes into *out: what is buffered, else what arrives within the time-out.
  NetRead receive(size_t n, std::string* out);
  // The bytes up to the next line feed, without it and without any carriage return. A peer's close
  // ends the last line; with nothing left it sets the end-of-stream flag. A line longer than maxBytes
  // fails (its bytes are dropped).
  NetRead readLine(std::string* line, size_t maxBytes = 16u << 20);
  bool endOfStream() const { return endOfStream_; }
  int lastError() const { return lastError_; }  // errno of the latest kFailed

  static constexpr int kUnknownService = 1001;
  static constexpr int kUnknownHost = 1002;

 private:
  // Waits for data and appends it to buffer_.
  NetRead fill();

  int fd_ = -1;
  int timeoutMs_ = 30000;
  bool endOfStream_ = false;
  int lastError_ = 0;
  std::string buffer_;
  size_t offset_ = 0;  // next unread byte of buffer_
};

}  // namespace vespra::platform

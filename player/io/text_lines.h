// Text lines of a file as the file class reads them: a line ends at LF, CR LF or a lone CR, and the
// line end is not part of the line; text after the last line end is one more line.
#pragma once
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace vespra::io {

class LineReader {
 public:
  explicit LineReader(platform::OpenFile& file) : file_(file) {}

  // Forgets what is buffered; the next read starts at pos.
  void restart(uint64_t pos) {
    bufferStart_ = pos;
    buffer_.clear();
    offset_ = 0;
  }
  uint64_t position() const { return bufferStart_ + offset_; }
  bool hasBuffered() const { return offset_ < buffer_.size(); }

  // The next line into *line; *got false (and *line empty) at the end of the file. An OS error number
  // on failure.
  int readLine(std::string* line, bool* got);

 private:
  int fill(size_t* got);

  platform::OpenFile& file_;
  uint64_t bufferStart_ = 0;  // file position of buffer_[0]
  std::string buffer_;
  size_t offset_ = 0;         // next unread byte in buffer_
};

// The number of lines LineReader would read from the file at path (an OS path).
int countLines(const std::string& path, int64_t* lines);

}  // namespace vespra::io

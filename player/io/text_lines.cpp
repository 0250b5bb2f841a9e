/*
 * Reads a file line by line in 64 KiB chunks, taking CR, LF or CRLF as one line end, and counts
 * lines by the same rule in a single pass. LineReader keeps the chunk, the offset within it and
 * the file position where the chunk starts; fill moves that position past the chunk just used
 * before reading.
 */
#include "io/text_lines.h"

#include <cstring>

namespace vespra::io {
namespace {

constexpr size_t kChunk = 64 * 1024;

}  // namespace

int LineReader::fill(size_t* got) {
  bufferStart_ += buffer_.size();
  buffer_.resize(kChunk);
  offset_ = 0;
  const int r = file_.readAt(bufferStart_, buffer_.data(), kChunk, got);
  // On an error the buffer is left empty, so the next fill adds nothing to bufferStart_ and
  // retries the same position.
  buffer_.resize(r ? 0 : *got);
  return r;
}

int LineReader::readLine(std::string* line, bool* got) {
  line->clear();
  *got = false;
  for (;;) {
    if (offset_ == buffer_.size()) {
      size_t n = 0;
      if (const int r = fill(&n)) return r;
      if (n == 0) return 0;  // the end: a partial line was already marked got
    }
    const char* start = buffer_.data() + offset_;
    const size_t left = buffer_.size() - offset_;
    const void* cr = std::memchr(start, '\r', left);
    const void* lf = std::memchr(start, '\n', left);
    // Whichever of CR or LF comes first ends the line.
    const char* end = static_cast<const char*>(cr && (!lf || cr < lf) ? cr : lf);
    *got = true;
    if (!end) {
      line->append(start, left);
      offset_ = buffer_.size();
      continue;
    }
    line->append(start, static_cast<size_t>(end - start));
    offset_ += static_cast<size_t>(end - start) + 1;
    if (*end == '\r') {
      // A CR at the very end of the chunk needs the next chunk loaded to see whether an LF
      // follows, so a CRLF split across two chunks stays one line end.
      if (offset_ == buffer_.size()) {
        size_t n = 0;
        (void)fill(&n);  // the line is whole either way; a failure shows again on the next read
      }
      if (offset_ < buffer_.size() && buffer_[offset_] == '\n') ++offset_;
    }
    return 0;
  }
}

int countLines(const std::string& path, int64_t* lines) {
  *lines = 0;
  platform::OpenFile file;
  if (const int r = file.open(path, platform::OpenFile::Access::Read)) return r;
  std::string buffer(kChunk, '\0');
  uint64_t pos = 0;
  bool afterCr = false, openLine = false;
  for (;;) {
    size_t n = 0;
    if (const int r = file.readAt(pos, buffer.data(), kChunk, &n)) return r;
    if (n == 0) break;
    pos += n;
    for (size_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        // An LF right after a CR adds no line: 'a\r\nb' counts 1 at the CR, and the unterminated
        // 'b' is added by openLine after the loop, giving 2.
        if (!afterCr) ++*lines;
        openLine = false;
      } else if (c == '\r') {
        ++*lines;
        openLine = false;
      } else {
        openLine = true;
      }
      afterCr = c == '\r';
    }
  }
  if (openLine) ++*lines;
  return 0;
}

}  // namespace vespra::io

/*
 * Turns a program image into its stored form and back, and reads and writes the length-prefixed
 * records inside it. pack keeps the header bytes as they are and deflates the rest with zlib. It
 * then writes the body length, the stream XORed with kScrambleByte, and a byte-sum checksum of the
 * unscrambled stream. unpack checks that sum and the declared length before inflating through
 * inflateBounded, which grows its output in steps. RecordReader fails for good: after one short
 * read every later read returns 0 or empty. Integers are copied with memcpy in host byte order.
 */
#include "core/vsx_format.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace vespra::vsx {
namespace {

// Deflate cannot expand data by more than about 1032 to 1; a declared length beyond that (plus room
// for tiny streams) cannot be honest, and is refused before anything is allocated for it.
constexpr uint64_t kMaxExpansion = 1032;
constexpr uint64_t kExpansionSlack = 4096;

// Output grows in steps so that a lying stream costs no more memory than it really produces.
constexpr size_t kInflateStep = 256 * 1024;

void putI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
int32_t getI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// zlib's uncompress into a buffer of `capacity` bytes, without allocating the capacity up front.
bool inflateBounded(std::span<const uint8_t> in, uint64_t capacity, std::vector<uint8_t>& out) {
  // Zeroed allocator fields make zlib use its default allocator.
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  size_t produced = 0;
  while (rc == Z_OK) {
    if (produced == out.size()) {
      // With the output full at capacity the loop stops while rc is still Z_OK, so the call
      // returns false.
      if (out.size() >= capacity) break;  // the stream wants more room than the declared length gives
      out.resize(static_cast<size_t>(std::min<uint64_t>(capacity, out.size() + kInflateStep)));
    }
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(out.size() - produced);
    rc = inflate(&zs, Z_NO_FLUSH);
    produced = out.size() - zs.avail_out;
    // Z_BUF_ERROR with room left means inflate could not progress because the input ran out, so
    // the result is false.
    if (rc == Z_BUF_ERROR && zs.avail_out != 0) break;  // input ended before the stream did
    // Z_BUF_ERROR with no room left only means the output filled, so the loop grows it and goes
    // on.
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  inflateEnd(&zs);
  out.resize(produced);
  return rc == Z_STREAM_END;
}

}  // namespace

uint32_t versionOf(std::string_view magic) {
  if (magic.size() < kMagicBytes) return 0;
  // The version digits sit in bytes 4 to 7 of the magic: "1.25" gives 1000 + 200 + 50 = 1250, "2"
  // gives 2000, and text without digits gives 0.
  const std::string_view text = magic.substr(4, 4);
  uint32_t whole = 0, fraction = 0, scale = 1000;
  size_t i = 0;
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    whole = whole * 10 + static_cast<uint32_t>(text[i++] - '0');
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      scale /= 10;
      fraction += static_cast<uint32_t>(text[i++] - '0') * scale;
      digits = true;
    }
  }
  return digits ? whole * 1000 + fraction : 0;
}

uint32_t checksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  // The sum wraps modulo 2^32.
  for (uint8_t b : bytes) sum += b;
  return sum;
}

std::vector<uint8_t> pack(std::span<const uint8_t> image) {
  // An image shorter than its header, or a failed compress, gives an empty vector.
  if (image.size() < kImageHeaderBytes) return {};
  const auto body = image.subspan(kImageHeaderBytes);
  uLongf streamBytes = compressBound(static_cast<uLong>(body.size()));
  std::vector<uint8_t> stream(streamBytes);
  if (compress(stream.data(), &streamBytes, body.data(), static_cast<uLong>(body.size())) != Z_OK) return {};
  stream.resize(streamBytes);
  const uint32_t sum = checksum(stream);

  // Layout: header, 4-byte body length, scrambled stream, 4-byte checksum.
  std::vector<uint8_t> out(kImageHeaderBytes + 4 + stream.size() + 4);
  std::memcpy(out.data(), image.data(), kImageHeaderBytes);
  putI32(out.data() + kImageHeaderBytes, static_cast<int32_t>(body.size()));
  uint8_t* p = out.data() + kImageHeaderBytes + 4;
  for (uint8_t b : stream) *p++ = b ^ kScrambleByte;
  putI32(p, static_cast<int32_t>(sum));
  return out;
}

bool unpack(std::span<const uint8_t> packed, std::vector<uint8_t>& image) {
  image.clear();
  if (packed.size() < kPackedOverhead) return false;
  const int32_t declared = getI32(packed.data() + kImageHeaderBytes);
  const size_t n = packed.size() - kPackedOverhead;
  const uint32_t stored = static_cast<uint32_t>(getI32(packed.data() + packed.size() - 4));

  std::vector<uint8_t> stream(packed.begin() + kImageHeaderBytes + 4, packed.begin() + kImageHeaderBytes + 4 + n);
  for (uint8_t& b : stream) b ^= kScrambleByte;
  // The sum is taken after unscrambling, matching pack, which summed the stream before scrambling
  // it.
  if (checksum(stream) != stored) return false;

  if (declared < 0) return false;
  // A 100-byte stream allows a declared length of up to 100 × 1032 + 4096 = 107296.
  if (static_cast<uint64_t>(declared) > n * kMaxExpansion + kExpansionSlack) return false;
  // The buffer zlib is given: 1.01 x length + 12, the factor as a single-precision float.
  const double capacity = std::round(static_cast<double>(1.01f) * declared + 12.0);

  std::vector<uint8_t> body;
  // A declared length of 1000 gives a capacity of 1022, so the stream may inflate a little past
  // the declared length and still succeed; the image takes the size actually inflated.
  if (!inflateBounded(stream, static_cast<uint64_t>(capacity), body)) return false;
  image.reserve(kImageHeaderBytes + body.size());
  image.assign(packed.begin(), packed.begin() + kImageHeaderBytes);
  image.insert(image.end(), body.begin(), body.end());
  return true;
}

int32_t RecordReader::readI32() {
  // Moving pos_ to the end leaves remaining() at 0, so later reads fail as well.
  if (failed_ || remaining() < 4) {
    failed_ = true;
    pos_ = bytes_.size();
    return 0;
  }
  const int32_t v = getI32(bytes_.data() + pos_);
  pos_ += 4;
  return v;
}

std::string RecordReader::readBytes(uint32_t n) {
  if (failed_ || remaining() < n) {
    failed_ = true;
    pos_ = bytes_.size();
    return {};
  }
  std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
  pos_ += n;
  return s;
}

std::string RecordReader::readString() {
  const int32_t count = readI32();
  // A negative count marks the reader as failed and leaves the position just after the count.
  if (count < 0) {
    failed_ = true;
    return {};
  }
  // A zero count returns empty without reading any bytes.
  if (count == 0) return {};
  return readBytes(static_cast<uint32_t>(count));
}

void RecordWriter::writeI32(int32_t v) {
  const size_t at = bytes_.size();
  bytes_.resize(at + 4);
  putI32(bytes_.data() + at, v);
}

void RecordWriter::writeString(std::string_view s) {
  // The length is stored as a 32-bit signed count, which readString reads back.
  writeI32(static_cast<int32_t>(s.size()));
  writeBytes(s);
}

void RecordWriter::writeBytes(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
void RecordWriter::writeBytes(std::span<const uint8_t> s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }

void RecordWriter::patchI32(size_t offset, int32_t v) {
  // An offset whose four bytes are not all inside the written data leaves the data unchanged.
  if (offset + 4 <= bytes_.size()) putI32(bytes_.data() + offset, v);
}

}  // namespace vespra::vsx

// The VSX executable format: packing and unpacking of the file, and the little-endian record reader and
// writer shared by the loader, the assembler and the disassembler.
//
// On disk: 8 magic bytes, the program kind, the body length, the zlib stream of the body with every byte
// XORed with kScrambleByte, and an additive checksum over the unscrambled stream. The unpacked image is
// the 12 header bytes (magic and kind) followed by the body.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vespra::vsx {

// The one-byte XOR value shared with every producer of .vsx files.
constexpr uint8_t kScrambleByte = 0x5A;

constexpr std::string_view kMagic = "VSXv1.02";  // "VSXv" + the format version this player reads
constexpr std::string_view kMagicLetters = "VSXv";
constexpr uint32_t kMagicBytes = 8;
constexpr uint32_t kImageHeaderBytes = 12;       // magic + program kind
constexpr uint32_t kPackedOverhead = 20;         // magic, kind, body length, checksum

// Record tags of the unpacked body.
constexpr int32_t kTagEnd = 0;
constexpr int32_t kTagClass = 1;

// Program kinds.
constexpr int32_t kKindConsole = 1;
constexpr int32_t kKindApp = 2;

constexpr uint32_t kMethodEntryBytes = 24;

// The version written in characters 5 to 8 of a magic, in thousandths ("1.02" -> 1020). Text that does
// not begin with a number reads as 0; a number is read as far as it goes ("1.0x" -> 1000).
uint32_t versionOf(std::string_view magic);

// Sum of the bytes modulo 2^32.
uint32_t checksum(std::span<const uint8_t> bytes);

// Packs an unpacked image (12 header bytes + body) into the file form. Empty on a zlib failure or an
// image shorter than its header.
std::vector<uint8_t> pack(std::span<const uint8_t> image);

// Unpacks the file form into the image. False, leaving image empty, when the file is too short, the
// declared length is impossible, the checksum differs or zlib reports an error.
bool unpack(std::span<const uint8_t> packed, std::vector<uint8_t>& image);

// Reads records from an image. Every read past the end marks the reader failed and answers 0 or empty;
// callers check ok() once they are done.
class RecordReader {
 public:
  explicit RecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  int32_t readI32();
  uint32_t readU32() { return static_cast<uint32_t>(readI32()); }
  std::string readString();  // int32 count then the bytes; a negative count is a failure
  std::string readBytes(uint32_t n);

  bool ok() const { return !failed_; }
  void fail() { failed_ = true; }
  size_t position() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool atEnd() const { return pos_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
};

class RecordWriter {
 public:
  void writeI32(int32_t v);
  void writeU32(uint32_t v) { writeI32(static_cast<int32_t>(v)); }
  void writeString(std::string_view s);  // count then bytes
  void writeBytes(std::string_view s);
  void writeBytes(std::span<const uint8_t> s);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  size_t size() const { return bytes_.size(); }
  // Overwrites an int32 written earlier (forward references).
  void patchI32(size_t offset, int32_t v);

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace vespra::vsx

// Byte strings of the exported routine families, seen from C++: making them from views, reading
// them, and taking over those handed in by value.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vespra::io {

// A new byte string holding the bytes; null only when memory runs out.
char* makeByteString(std::string_view bytes);
void freeByteString(char* text);
// The bytes of a byte string (empty for null).
std::string_view byteStringView(const char* text);
// The text of a zero-terminated string (empty for null).
inline std::string_view zView(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// A byte string argument passed by value: the routine owns it and frees it on the way out.
class TakenByteString {
 public:
  explicit TakenByteString(char* text) : text_(text) {}
  ~TakenByteString() { freeByteString(text_); }
  TakenByteString(const TakenByteString&) = delete;
  TakenByteString& operator=(const TakenByteString&) = delete;
  std::string_view view() const { return byteStringView(text_); }
  // Text up to the first zero byte, as the plain routines read their text arguments.
  std::string_view text() const {
    const std::string_view v = view();
    return v.substr(0, v.find('\0'));
  }

 private:
  char* text_;
};

// The buffer behind the results of a family's z routines: valid until the next z call of that family.
class ZBuffer {
 public:
  const char* hold(std::string_view text) {
    buffer_.assign(text.data(), text.size());
    return buffer_.c_str();
  }

 private:
  std::string buffer_;
};

}  // namespace vespra::io

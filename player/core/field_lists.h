// Field lists (each field followed by a one-character delimiter) and comma-separated records.
//
// Splitting a text at every delimiter gives its pieces: one more than the number of delimiters, so
// "a|b|c|" has the pieces "a", "b", "c" and "". Piece numbers count from 1; functions that cannot
// honour their piece numbers return the text unchanged (getField returns the empty text).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vespra::text {

int32_t fieldCount(std::string_view s, char delimiter);  // the number of delimiters

std::string_view getField(std::string_view s, int64_t piece, char delimiter);
std::string_view getFields(std::string_view s, int64_t first, int64_t last, char delimiter);
std::string deleteFields(std::string_view s, int64_t first, int64_t last, char delimiter);
// nullopt when the result would be longer than the text functions build.
std::optional<std::string> insertEmptyFields(std::string_view s, int64_t piece, int64_t count,
                                             char delimiter);
std::string setField(std::string_view s, int64_t piece, std::string_view value, char delimiter);
std::string setFields(std::string_view s, std::string_view values, int64_t first, char delimiter);

// Comma-separated fields: leading spaces skipped; a field starting with a double quote runs to the
// next double quote; any other to the next comma, without trailing spaces.
// Reads the field that starts at offset at into field; answers where the next field starts, or
// npos after the last one.
size_t nextCsvField(std::string_view s, size_t at, std::string_view& field);
std::string_view csvField(std::string_view s, int64_t field);  // negative counts from the end
// The value of the first "key=value" field whose key matches (spaces trimmed, case ignored).
std::string_view tagValue(std::string_view s, std::string_view key);

}  // namespace vespra::text

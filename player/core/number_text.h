// How numbers become text and text becomes numbers, wherever the run time prints or reads one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vespra {

// Significant digits used for floats and for integers.
constexpr int kFloatDigits = 7;
constexpr int kIntegerDigits = 10;

// The number rounded to `digits` significant digits (ties to even on the exact binary value), written
// without a leading blank, without trailing zeros after the point and without a "0" before it
// (".5", "-.25"); beyond the digits that fit it switches to exponent form ("1E+7", "1.5E-7").
// Zero is "0"; NaN is "NaN"; infinities are "Inf" and "-Inf".
std::string numberToText(double x, int digits = kFloatDigits);

// An integer as plain decimal digits with a "-" for negatives ("-2147483648").
std::string intToText(int32_t v);

// Reads a number from the start of a text and never fails:
//  - leading spaces, tabs and line feeds are skipped;
//  - "&H"/"&h" hexadecimal, "&B"/"&b" binary, "&O"/"&o"/"&Q"/"&q" octal, and "&" followed by anything
//    else octal (that character is not consumed), read as a whole number;
//  - otherwise an optional sign, decimal digits with at most one ".", and an optional exponent
//    ("E", "e", "D" or "d", an optional sign and digits; the exponent saturates at 9999).
// Reading stops at the first character that does not fit; nothing readable gives 0.
double textToNumber(std::string_view text);

}  // namespace vespra

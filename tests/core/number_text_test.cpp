// Number-to-text and text-to-number rules.
#include <gtest/gtest.h>

#include <cmath>

#include "core/number_text.h"

namespace vespra {
namespace {

// Each case follows the seven-digit rule. 12345678 rounds to 1.234568 and, needing eight digits,
// takes an exponent. 99999995 rounds up to 1E+8 with trailing zeros dropped. Fractions lose their
// leading zero, and negative zero prints as 0.
TEST(NumberText, SevenSignificantDigits) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0.5, ".5"},           {-0.25, "-.25"},          {1.5, "1.5"},
      {1234567, "1234567"},  {1000000, "1000000"},     {10000000, "1E+7"},
      {12345678, "1.234568E+7"}, {0.0000001, ".0000001"}, {0.00000015, "1.5E-7"},
      {0, "0"},              {-0.0, "0"},              {-3, "-3"},
      {0.1f, ".1"},          {99999995, "1E+8"},       {123.456, "123.456"},
      {1e-30, "1E-30"},      {-1.5e20, "-1.5E+20"},    {0.0012345678, "1.234568E-3"}, {0.00125, ".00125"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberToText(c.x), c.text) << c.x;
  EXPECT_EQ(numberToText(std::nan("")), "NaN");
  EXPECT_EQ(numberToText(-INFINITY), "-Inf");
}

TEST(NumberText, IntegersPrintInFull) {
  EXPECT_EQ(intToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(intToText(INT32_MAX), "2147483647");
  EXPECT_EQ(intToText(0), "0");
  // With kIntegerDigits the double -2147483648 prints all ten digits instead of the seven-digit
  // form.
  EXPECT_EQ(numberToText(-2147483648.0, kIntegerDigits), "-2147483648");
}

// After &, H means hexadecimal, B binary, and O, Q or nothing octal, so &9 reads 0. Parsing stops
// at the first byte that does not fit, and +7d1 shows d accepted as an exponent marker.
TEST(NumberText, TextToNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"&HFF", 255},     {"&hff", 255},       {"&B101", 5},     {"&17", 15},       {"&O17", 15},
      {"&q17", 15},      {"&9", 0},           {"&", 0},         {"1.5E2xyz", 150}, {"  -.5", -0.5},
      {"abc", 0},        {"", 0},             {"-", 0},         {"\n\t 12.5.3", 12.5}, {"+7d1", 70},
      {"1e-2", 0.01},    {"2.5e", 2.5},       {"1E+3", 1000},   {"&HFFFFFFFF", 4294967295.0},
      {"\r5", 0},  // only spaces, tabs and line feeds are skipped
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(textToNumber(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(textToNumber("1e99999999")));  // the exponent saturates, no error
  EXPECT_EQ(textToNumber("1e-99999999"), 0.0);
}

}  // namespace
}  // namespace vespra

/*
 * Converts numbers to and from text. numberToText lets snprintf's "%e" do the rounding, then pulls
 * out the digit string and its power of ten, strips trailing zeros and chooses plain or exponent
 * form. textToNumber parses "&" radix prefixes itself. For decimals it builds a normalised copy
 * and hands it to strtod, so rounding follows the C library.
 */
#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vespra {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Value of c as a digit of `base`, or -1.
int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  // A digit at or above the base is rejected; for example, '8' in base 8 gives -1 and ends the
  // scan.
  return v < base ? v : -1;
}

}  // namespace

std::string intToText(int32_t v) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string numberToText(double x, int digits) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Inf" : "Inf";
  // Both +0 and -0 end here, so neither gets a sign or reaches the digit extraction.
  if (x == 0) return "0";
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;

  std::string out;
  if (x < 0) out.push_back('-');

  // "%.*e" rounds correctly to `digits` significant digits: d.ddddde±X.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(x));
  std::string d;  // the digits, then stripped of trailing zeros
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (isDigit(*p)) d.push_back(*p);
  const int sciExp = (*p == 'e') ? std::atoi(p + 1) : 0;
  // For example, 1234.5 at 7 digits prints "1.234500e+03", giving d "1234500" and e = 3 - 6 = -3.
  // Stripping two zeros gives "12345" with e -1, and the branch where n > k writes "1234.5".
  int e = sciExp - (digits - 1);  // |x| = d × 10^e
  while (d.size() > 1 && d.back() == '0') {
    d.pop_back();
    ++e;
  }
  const int n = static_cast<int>(d.size());

  auto exponentForm = [&] {
    out.push_back(d[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(d, 1, std::string::npos);
    }
    out.append(e > 0 ? "E+" : "E-");
    out.append(std::to_string(std::abs(n - 1 + e)));
  };

  if (e == 0) {
    out += d;
  } else if (e > 0) {
    // For example, 1e7 at 7 digits strips to d "1" with e 7. Since 1 + 7 > 7, it takes exponent
    // form, giving "1E+7".
    if (n + e <= digits) {
      out += d;
      out.append(static_cast<size_t>(e), '0');
    } else {
      exponentForm();
    }
  } else {
    const int k = -e;
    if (k > digits) {
      exponentForm();
    } else if (n > k) {
      out.append(d, 0, static_cast<size_t>(n - k));
      out.push_back('.');
      out.append(d, static_cast<size_t>(n - k), std::string::npos);
    } else {
      // For example, 0.25 strips to "25" with e -2. Here k equals n, so this writes "." with no
      // padding zeros, giving ".25".
      out.push_back('.');
      out.append(static_cast<size_t>(k - n), '0');
      out += d;
    }
  }
  return out;
}

double textToNumber(std::string_view text) {
  size_t i = 0;
  const size_t len = text.size();
  while (i < len && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;

  if (i < len && text[i] == '&') {
    ++i;
    int base = 8;
    if (i < len) {
      switch (text[i]) {
        case 'H': case 'h': base = 16; ++i; break;
        case 'B': case 'b': base = 2; ++i; break;
        case 'O': case 'o': case 'Q': case 'q': base = 8; ++i; break;
        default: break;
      }
    }
    double value = 0;
    // Accumulates into a double so that long digit runs do not overflow. No sign is read after
    // "&".
    for (int v; i < len && (v = digitValue(text[i], base)) >= 0; ++i) value = value * base + v;
    return value;
  }

  // Collect a normalised copy ("-123.45e+67") and let strtod round it correctly.
  std::string num;
  if (i < len && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') num.push_back('-');
    ++i;
  }
  bool anyDigit = false, point = false;
  for (; i < len; ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      num.push_back(c);
      anyDigit = true;
    } else if (c == '.' && !point) {
      num.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return 0;
  if (i < len && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool negative = false;
    if (i < len && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    int exponent = 0;
    // Saturating keeps the int from overflowing; strtod then turns an exponent that large into
    // infinity or zero.
    for (; i < len && isDigit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 9999);
    num.push_back('e');
    if (negative) num.push_back('-');
    num += std::to_string(exponent);
  }
  const double v = std::strtod(num.c_str(), nullptr);
  // The comparison is also true for -0.0, so input such as "-0" answers +0.
  return v == 0 ? 0.0 : v;  // no negative zero
}

}  // namespace vespra

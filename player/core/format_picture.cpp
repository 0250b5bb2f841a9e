#include "core/format_picture.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/number_text.h"

namespace vespra {

namespace {

enum class Kind { Literal, Digit, Point, Group, Percent, Exponent };

struct Token {
  Kind kind;
  std::string text;         // Literal: the text; Digit: "0" or "#"; Exponent: the letter
  bool alwaysSign = false;  // Exponent: "E+" writes "+" for positive exponents
  int minDigits = 0;        // Exponent: the number of zeros after the sign
};

// Splits a mask into its sections at ";" outside quotes and escapes.
std::vector<std::string_view> sections(std::string_view mask) {
  std::vector<std::string_view> out;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c == '"') quoted = !quoted;
    else if (c == '\\' && !quoted) ++i;
    else if (c == ';' && !quoted) {
      out.push_back(mask.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(mask.substr(start));
  return out;
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  auto literal = [&](std::string_view text) {
    if (!tokens.empty() && tokens.back().kind == Kind::Literal)
      tokens.back().text.append(text);
    else
      tokens.push_back({Kind::Literal, std::string(text)});
  };
  bool pointSeen = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      const size_t close = s.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? s.size() : close;
      literal(s.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '\\') {
      if (i + 1 < s.size()) literal(s.substr(++i, 1));
    } else if (c == '0' || c == '#') {
      tokens.push_back({Kind::Digit, std::string(1, c)});
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
      tokens.push_back({Kind::Point, "."});
    } else if (c == ',') {
      tokens.push_back({Kind::Group, ","});
    } else if (c == '%') {
      tokens.push_back({Kind::Percent, "%"});
    } else if ((c == 'E' || c == 'e') && i + 2 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') &&
               s[i + 2] == '0') {
      Token t{Kind::Exponent, std::string(1, c)};
      t.alwaysSign = s[i + 1] == '+';
      i += 2;
      while (i < s.size() && s[i] == '0') {
        ++t.minDigits;
        ++i;
      }
      --i;
      tokens.push_back(t);
    } else {
      literal(s.substr(i, 1));
    }
  }
  return tokens;
}

// A non-negative decimal: digits with the point after the first intLength of them (intLength may
// be negative or beyond the digits: zeros are implied).
struct Decimal {
  std::string digits;
  int intLength = 0;

  // Rounds half away from zero to `decimals` places after the point.
  void roundTo(int decimals) {
    const long keep = static_cast<long>(intLength) + decimals;
    if (keep >= static_cast<long>(digits.size())) return;
    if (keep < 0) {
      digits.clear();
      return;
    }
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (!up) return;
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i > 0) {
      ++digits[i - 1];
    } else {
      digits.insert(digits.begin(), '1');
      ++intLength;
    }
  }
  std::string integerDigits() const {  // without leading zeros
    std::string out;
    for (int i = 0; i < intLength; ++i) out.push_back(i < static_cast<int>(digits.size()) ? digits[i] : '0');
    const size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? std::string() : out.substr(first);
  }
  std::string decimalDigits(int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
      const long at = static_cast<long>(intLength) + i;
      out.push_back(at >= 0 && at < static_cast<long>(digits.size()) ? digits[static_cast<size_t>(at)] : '0');
    }
    return out;
  }
  bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }
};

// |value| to the seven significant digits a single-precision number holds.
Decimal decimalOf(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", std::fabs(value));
  Decimal d;
  d.digits.push_back(buf[0]);
  d.digits.append(buf + 2, 6);
  d.intLength = std::atoi(buf + 9) + 1;
  if (d.isZero()) d.intLength = 1;
  return d;
}

std::string grouped(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Writes a non-negative value through one section; nonZero tells whether digits other than zeros
// remain after rounding (the caller then adds a sign to a negative number).
std::string formatSection(double value, std::string_view section, bool& nonZero) {
  const std::vector<Token> tokens = tokenize(section);
  int intSlots = 0, decSlots = 0, percents = 0;
  int firstZero = -1;  // index of the first "0" among the integer placeholders
  bool point = false, grouping = false;
  const Token* exponent = nullptr;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Kind::Digit:
        if (exponent) break;
        if (point) {
          ++decSlots;
        } else {
          if (t.text == "0" && firstZero < 0) firstZero = intSlots;
          ++intSlots;
        }
        break;
      case Kind::Point: point = true; break;
      case Kind::Group: if (!point && intSlots > 0) grouping = true; break;
      case Kind::Percent: ++percents; break;
      case Kind::Exponent: if (!exponent) exponent = &t; break;
      default: break;
    }
  }

  Decimal d = decimalOf(value);
  if (!d.isZero()) d.intLength += 2 * percents;
  int exponentValue = 0;
  if (exponent) {
    const int wanted = intSlots > 0 ? intSlots : 1;
    if (!d.isZero()) {
      exponentValue = d.intLength - wanted;
      d.intLength = wanted;
    }
    d.roundTo(decSlots);
    if (d.intLength > wanted) {  // rounding carried into a new digit
      d.intLength = wanted;
      ++exponentValue;
    }
  } else {
    d.roundTo(decSlots);
  }
  nonZero = !d.isZero();

  // Integer digits: at least as many as the placeholders from the first "0" on.
  std::string intDigits = d.integerDigits();
  const int minInt = firstZero < 0 ? 0 : intSlots - firstZero;
  if (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(0, minInt - intDigits.size(), '0');
  if (grouping) intDigits = grouped(intDigits);

  // Decimal digits: trailing zeros under "#" placeholders are dropped.
  std::string decDigits = d.decimalDigits(decSlots);
  {
    std::vector<char> slotKinds;
    bool afterPoint = false;
    for (const Token& t : tokens) {
      if (t.kind == Kind::Point) afterPoint = true;
      if (t.kind == Kind::Exponent) break;
      if (afterPoint && t.kind == Kind::Digit) slotKinds.push_back(t.text[0]);
    }
    while (!decDigits.empty() && decDigits.back() == '0' && slotKinds[decDigits.size() - 1] == '#')
      decDigits.pop_back();
  }

  std::string out;
  int intSlot = 0, decSlot = 0;
  const int spare = static_cast<int>(intDigits.size()) - intSlots;  // digits beyond the placeholders
  size_t intPos = 0;
  bool afterPoint = false, inExponent = false;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Kind::Literal: out += t.text; break;
      case Kind::Percent: out += '%'; break;
      case Kind::Group: break;
      case Kind::Point:
        afterPoint = true;
        if (!decDigits.empty()) out += '.';
        break;
      case Kind::Digit:
        if (inExponent) {
          out += t.text;  // placeholders after the exponent are plain text
        } else if (!afterPoint) {
          if (grouping) {
            if (intSlot == 0) out += intDigits;
          } else {
            // Right-aligned: the first placeholder takes every spare digit, blanks stay empty.
            const int take = intSlot == 0 ? spare + 1 : (intSlot + spare >= 0 ? 1 : 0);
            for (int k = 0; k < take && intPos < intDigits.size(); ++k) out += intDigits[intPos++];
          }
          ++intSlot;
        } else {
          if (decSlot < static_cast<int>(decDigits.size())) out += decDigits[decSlot];
          ++decSlot;
        }
        break;
      case Kind::Exponent:
        if (&t != exponent) break;
        inExponent = true;
        out += t.text;
        if (exponentValue < 0) out += '-';
        else if (t.alwaysSign) out += '+';
        {
          std::string digits = std::to_string(exponentValue < 0 ? -exponentValue : exponentValue);
          if (static_cast<int>(digits.size()) < t.minDigits) digits.insert(0, t.minDigits - digits.size(), '0');
          out += digits;
        }
        break;
    }
  }
  return out;
}

}  // namespace

std::string formatPicture(double value, std::string_view mask) {
  if (mask.empty() || !std::isfinite(value)) return numberToText(value);
  const std::vector<std::string_view> parts = sections(mask);
  bool nonZero = false;
  if (value < 0 && parts.size() >= 2 && !parts[1].empty()) return formatSection(-value, parts[1], nonZero);
  if (value == 0 && parts.size() >= 3 && !parts[2].empty()) return formatSection(0, parts[2], nonZero);
  const std::string out = formatSection(std::fabs(value), parts[0], nonZero);
  return value < 0 && nonZero ? "-" + out : out;
}

}  // namespace vespra

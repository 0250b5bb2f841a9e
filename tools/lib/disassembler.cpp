/*
 * Turns an unpacked .vsx image into assembly text. parse reads the header, the source names, the
 * class records and the code through vsx::RecordReader, and returns nullopt for anything the
 * structured form cannot carry exactly; disassembleImage then lists either the Program or, through
 * listRaw, the body as plain words. On the structured path CodeLister decodes the code once in its
 * constructor, recording where each line starts and which offsets branches reach. listProgram must
 * call addTarget for script method handlers before list runs, so every label a .method line names
 * is also printed in the code. Class names print only where ClassNames resolves them back to the
 * same id.
 */
#include "disassembler.h"

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "core/class_table.h"
#include "core/opcodes.h"
#include "core/vsx_format.h"
#include "vsx_names.h"

namespace vespra::tools {
namespace {

// One class record as parse reads it; entries[i] holds the six raw words of the method table entry
// whose signature is signatures[i].
struct ClassRec {
  int32_t number = 0;
  std::string name;
  uint32_t instanceSize = 0;
  int32_t parent = 0;
  std::vector<std::string> signatures;
  std::vector<std::array<uint32_t, 6>> entries;
};

// Every field of a structurally readable image, in file order; code keeps the code section's raw
// bytes.
struct Program {
  std::string magic;
  int32_t kind = 0;
  std::string name;
  std::vector<std::string> sources;
  std::vector<ClassRec> classes;
  uint32_t globals = 0;
  std::string code;
};

// Splits a method name list into signatures; nullopt unless every signature ends with its NUL.
std::optional<std::vector<std::string>> splitNames(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < list.size()) {
    // A last piece without its NUL rejects the whole list rather than yielding a cut signature.
    // For example "a()\0b()\0" gives {"a()", "b()"}, "a()\0b" gives nullopt, and an empty list
    // gives no names.
    const size_t end = list.find('\0', start);
    if (end == std::string::npos) return std::nullopt;
    names.emplace_back(list, start, end - start);
    start = end + 1;
  }
  return names;
}

// The structured reading of an image, or nullopt when only raw words can say it exactly.
std::optional<Program> parse(std::span<const uint8_t> image) {
  vsx::RecordReader r(image);
  Program p;
  p.magic = r.readBytes(vsx::kMagicBytes);
  p.kind = r.readI32();
  p.name = r.readString();
  const int32_t count = r.readI32();
  // A count above a quarter of the remaining bytes is rejected before the loop, so a damaged count
  // cannot drive a huge run of reads.
  if (!r.ok() || count < 0 || static_cast<size_t>(count) > r.remaining() / 4) return std::nullopt;
  for (int32_t i = 0; i < count; ++i) p.sources.push_back(r.readString());
  // Records are read until kTagEnd; a failed read also stops the loop and is caught by the ok()
  // check after the code.
  for (int32_t tag = r.readI32(); r.ok() && tag != vsx::kTagEnd; tag = r.readI32()) {
    // Any tag other than a class record sends the image to the raw listing.
    if (tag != vsx::kTagClass) return std::nullopt;
    ClassRec c;
    c.number = r.readI32();
    c.name = r.readString();
    c.instanceSize = r.readU32();
    c.parent = r.readI32();
    const std::string names = r.readString();
    const std::string table = r.readString();
    if (!r.ok() || table.size() % vsx::kMethodEntryBytes) return std::nullopt;
    auto sigs = splitNames(names);
    // The name list must give exactly one signature per whole table entry, so the two stay
    // parallel by index.
    if (!sigs || sigs->size() != table.size() / vsx::kMethodEntryBytes) return std::nullopt;
    c.signatures = std::move(*sigs);
    for (size_t i = 0; i < c.signatures.size(); ++i) {
      std::array<uint32_t, 6> w;
      // Each entry's bytes are copied into six words in host byte order.
      std::memcpy(w.data(), table.data() + i * vsx::kMethodEntryBytes, vsx::kMethodEntryBytes);
      c.entries.push_back(w);
    }
    p.classes.push_back(std::move(c));
  }
  p.globals = r.readU32();
  p.code = r.readString();
  // Bytes left after the code also force the raw listing, since the structured form would drop
  // them.
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return p;
}

// Reads four bytes at `at` in host byte order; every caller checks first that they exist.
uint32_t wordAt(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// Always eight hex digits, e.g. 255 gives "0x000000ff".
std::string hexWord(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08" PRIx32, v);
  return buf;
}

// Nine significant digits identify any float, and the text is kept only when strtof gives back the
// same bits; NaN, infinities and any mismatch print as a hex word. For example, 1.0f prints "1",
// becomes "1.0" and parses back equal.
std::string floatText(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  if (std::isfinite(f)) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    std::string text = buf;
    // Digits without a point or exponent get ".0", so "3" becomes "3.0".
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    const float back = std::strtof(text.c_str(), nullptr);
    uint32_t backBits;
    std::memcpy(&backBits, &back, 4);
    if (backBits == bits) return text;
  }
  return hexWord(bits);
}

// One line of the code listing.
struct Item {
  size_t offset = 0;
  size_t length = 0;
  const OpcodeInfo* op = nullptr;  // null: raw data
};

// Holds references to the code, the names and the classes, so all three must outlive it;
// listProgram keeps them as locals around its lister.
class CodeLister {
 public:
  CodeLister(const std::string& code, const ClassNames& names, const std::vector<ClassRec>& classes)
      : code_(code), names_(names), classes_(classes) {
    decode();
  }

  // Marks method handlers as label targets (before listing classes).
  void addTarget(size_t offset) { targets_.insert(offset); }
  // A label can stand only before the first byte of a line or at the very end of the code, where
  // list prints a trailing label.
  bool isLabelable(size_t offset) const { return starts_.count(offset) || offset == code_.size(); }
  std::string label(size_t offset) const {
    char buf[24];
    // "L" and at least four hex digits, e.g. offset 26 gives "L001a".
    std::snprintf(buf, sizeof buf, "L%04zx", offset);
    return buf;
  }

  void list(std::ostream& out) const {
    for (const Item& item : items_) {
      if (targets_.count(item.offset)) out << label(item.offset) << ":\n";
      out << "  " << text(item) << "\n";
    }
    if (targets_.count(code_.size())) out << label(code_.size()) << ":\n";
  }

 private:
  // A linear sweep from offset 0 splits the code into items. An unknown opcode word, or one whose
  // instruction does not fit, becomes a four-byte data line, and a tail of fewer than four bytes
  // becomes one byte line, so each byte lands in exactly one item. Branch targets are then
  // gathered from the decoded instructions.
  void decode() {
    size_t at = 0;
    while (at < code_.size()) {
      Item item{at, 0, nullptr};
      if (code_.size() - at < 4) {
        item.length = code_.size() - at;
      } else {
        const OpcodeInfo* op = opcodeInfo(wordAt(code_, at));
        item.length = 4;
        if (op && fits(*op, at)) {
          item.op = op;
          item.length = length(*op, at);
        }
      }
      starts_.insert(at);
      items_.push_back(item);
      at += item.length;
    }
    for (const Item& item : items_) {
      if (!item.op) continue;
      for (int i = 0; i < item.op->operandCount(); ++i)
        if (item.op->operands[i] == OperandKind::kTarget) targets_.insert(target(item, i));
    }
    // Only targets that land where a line begins can be labels.
    for (auto it = targets_.begin(); it != targets_.end();)
      it = isLabelable(*it) ? std::next(it) : targets_.erase(it);
  }

  size_t length(const OpcodeInfo& op, size_t at) const {
    // Inline text takes twelve bytes plus the padded length kept in its third word; other
    // instructions have a fixed size.
    if (op.hasInlineText()) return 12 + wordAt(code_, at + 8);
    return op.bytes();
  }

  // Whether the instruction at `at` is complete and, for a literal, in the form the assembler writes.
  bool fits(const OpcodeInfo& op, size_t at) const {
    const size_t room = code_.size() - at;
    if (!op.hasInlineText()) return room >= op.bytes();
    if (room < 12) return false;
    const uint32_t n = wordAt(code_, at + 4), padded = wordAt(code_, at + 8);
    // Rounding in 64 bits keeps n near UINT32_MAX from wrapping to a small value that could match.
    if (padded != ((static_cast<uint64_t>(n) + 3) & ~uint64_t{3}) || padded > room - 12) return false;
    for (size_t i = at + 12 + n; i < at + 12 + padded; ++i)
      if (code_[i] != 0) return false;
    return true;
  }

  // Branches count from the end of their instruction. For example, an item at 16 of length 8 with
  // operand -24 reaches 0; with -32 the result is negative and becomes SIZE_MAX, which isLabelable
  // rejects.
  size_t target(const Item& item, int operand) const {
    const int32_t rel = static_cast<int32_t>(wordAt(code_, item.offset + 4 + 4 * static_cast<size_t>(operand)));
    const int64_t t = static_cast<int64_t>(item.offset + item.length) + rel;
    return t < 0 ? SIZE_MAX : static_cast<size_t>(t);
  }

  std::string text(const Item& item) const {
    if (!item.op) {
      // An undecoded four-byte word prints as one hex .word; a shorter tail prints its bytes in
      // decimal.
      if (item.length == 4) return ".word " + hexWord(wordAt(code_, item.offset));
      std::string s = ".byte";
      for (size_t i = 0; i < item.length; ++i) s += (i ? ", " : " ") + std::to_string(static_cast<uint8_t>(code_[item.offset + i]));
      return s;
    }
    std::string s(item.op->mnemonic);
    if (item.op->hasInlineText())
      return s + " " + quoted(std::string_view(code_).substr(item.offset + 12, wordAt(code_, item.offset + 4)));
    std::string comment;
    for (int i = 0; i < item.op->operandCount(); ++i) {
      const uint32_t w = wordAt(code_, item.offset + 4 + 4 * static_cast<size_t>(i));
      s += i ? ", " : " ";
      switch (item.op->operands[i]) {
        case OperandKind::kTarget: {
          const size_t t = target(item, i);
          // A target prints as a label only if it survived the filter in decode; otherwise the
          // signed offset prints.
          s += targets_.count(t) ? label(t) : std::to_string(static_cast<int32_t>(w));
          break;
        }
        case OperandKind::kClass: {
          const std::string name = names_.nameOf(static_cast<ClassId>(w));
          s += name.empty() ? std::to_string(static_cast<int32_t>(w)) : name;
          break;
        }
        case OperandKind::kFunction: {
          const std::string name = globalFunctionName(static_cast<int32_t>(w));
          s += name.empty() ? std::to_string(static_cast<int32_t>(w)) : name;
          break;
        }
        case OperandKind::kFloat:
          s += floatText(w);
          break;
        case OperandKind::kMethod: {
          // After a class operand (static calls) the method is named by its signature when that
          // names it back; otherwise the index, with the signature in a comment when there is one.
          const std::vector<std::string>* table = nullptr;
          if (i > 0 && item.op->operands[i - 1] == OperandKind::kClass)
            table = methodTable(static_cast<ClassId>(wordAt(code_, item.offset + 4 * static_cast<size_t>(i))));
          const int32_t index = static_cast<int32_t>(w);
          const std::string name = table ? signatureName(*table, index) : std::string();
          s += name.empty() ? std::to_string(index) : name;
          // When the index is in range but has no printable name, the full signature follows as a
          // comment.
          if (name.empty() && table && index >= 0 && static_cast<size_t>(index) < table->size())
            comment = (*table)[static_cast<size_t>(index)];
          break;
        }
        default:
          s += std::to_string(static_cast<int32_t>(w));
      }
    }
    if (!comment.empty()) s += "  ; " + comment;
    return s;
  }

  // The method signatures of a class of the file or a built-in class, or null.
  const std::vector<std::string>* methodTable(ClassId cls) const {
    // Script classes map by position in the file, so id 60 gives classes_[1].
    if (cls >= kFirstScriptClass) {
      const size_t c = static_cast<size_t>(cls - kFirstScriptClass);
      return c < classes_.size() ? &classes_[c].signatures : nullptr;
    }
    return builtinMethodNames(cls);
  }

  const std::string& code_;
  const ClassNames& names_;
  const std::vector<ClassRec>& classes_;
  std::vector<Item> items_;
  // First offsets of all items, used by isLabelable.
  std::set<size_t> starts_;
  std::set<size_t> targets_;
};

void listHeader(std::ostream& out, std::string_view magic, int32_t kind) {
  out << "; Vespra executable listing (vsxdis); vsxasm turns it back into the same file.\n";
  // The magic is written only when it differs from the standard one; the kind prints by name for
  // the two known values, else as a number.
  if (magic != vsx::kMagic) out << ".magic " << quoted(magic) << "\n";
  if (kind == vsx::kKindConsole) out << ".kind console\n";
  else if (kind == vsx::kKindApp) out << ".kind app\n";
  else out << ".kind " << kind << "\n";
}

// Reads the kind from bytes 8 to 11 and lists the body after the header as .word lines of eight
// words, then any one to three leftover bytes. A 37-byte body gives a line of eight words, a line
// of one word and a one-value .byte line.
std::string listRaw(std::span<const uint8_t> image) {
  std::ostringstream out;
  int32_t kind;
  std::memcpy(&kind, image.data() + 8, 4);
  listHeader(out, std::string_view(reinterpret_cast<const char*>(image.data()), vsx::kMagicBytes), kind);
  out << "; the body is not in the form the structured listing can describe\n.body\n";
  const auto body = image.subspan(vsx::kImageHeaderBytes);
  size_t i = 0;
  for (; i + 4 <= body.size(); i += 4) {
    if (i % 32 == 0) out << (i ? "\n" : "") << ".word ";
    else out << ", ";
    uint32_t w;
    std::memcpy(&w, body.data() + i, 4);
    out << hexWord(w);
  }
  if (i) out << "\n";
  if (i < body.size()) {
    out << ".byte";
    for (size_t j = i; j < body.size(); ++j) out << (j == i ? " " : ", ") << static_cast<int>(body[j]);
    out << "\n";
  }
  return out.str();
}

// True for 0 or 1, the only values the named method forms can show.
bool flag(uint32_t w) { return w == 0 || w == 1; }

std::string listProgram(const Program& p) {
  std::ostringstream out;
  listHeader(out, p.magic, p.kind);
  out << ".name " << quoted(p.name) << "\n";
  for (const std::string& s : p.sources) out << ".source " << quoted(s) << "\n";
  out << ".globals " << p.globals << "\n";

  // Names of every class in the file for code operands; a repeated name resolves to its last
  // definition, so earlier ids with that name print as numbers.
  ClassNames all;
  for (const ClassRec& c : p.classes) all.add(c.name);
  CodeLister code(p.code, all, p.classes);
  // Handler offsets must become targets before list runs, or the .method labels would point at
  // labels never printed.
  for (const ClassRec& c : p.classes)
    for (const auto& w : c.entries)
      if (w[4] == kHandlerScript && code.isLabelable(w[5])) code.addTarget(w[5]);

  // Grows one class at a time, so a parent prints by name only if that name already resolves to it
  // at that point.
  ClassNames scope;
  for (size_t ci = 0; ci < p.classes.size(); ++ci) {
    const ClassRec& c = p.classes[ci];
    const std::string parentName = scope.nameOf(c.parent);
    // Names that are not plain, and the name "number", print quoted.
    out << "\n.class " << (isPlainName(c.name) && c.name != "number" ? c.name : quoted(c.name)) << " "
        << (parentName.empty() ? std::to_string(c.parent) : parentName) << " " << c.instanceSize;
    // The number prints only when it differs from the one implied by position, e.g. the third
    // class is taken to be 61.
    if (c.number != static_cast<int32_t>(kFirstScriptClass + ci)) out << " number " << c.number;
    out << "\n";
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const auto& w = c.entries[i];
      out << "  .method " << quoted(c.signatures[i]) << " ";
      // Only entries that fit this pattern print as native or as a label; any other entry prints
      // all six words.
      const bool plain = w[0] == 3 && flag(w[1]) && w[2] == 0 && flag(w[3]);
      if (plain && w[4] == kHandlerNative && w[5] == 0) {
        out << "native";
      } else if (plain && w[4] == kHandlerScript && code.isLabelable(w[5])) {
        out << code.label(w[5]);
      } else {
        out << "words";
        for (uint32_t v : w) out << " " << v;
        out << "\n";
        continue;
      }
      if (w[3]) out << " latent";
      if (w[1]) out << " overload";
      out << "\n";
    }
    out << ".endclass\n";
    scope.add(c.name);
  }
  out << "\n.code\n";
  code.list(out);
  return out.str();
}

}  // namespace

// Images shorter than the header list as an empty string.
std::string disassembleImage(std::span<const uint8_t> image) {
  if (image.size() < vsx::kImageHeaderBytes) return {};
  if (const auto p = parse(image)) return listProgram(*p);
  return listRaw(image);
}

bool disassemble(std::span<const uint8_t> vsxBytes, std::string& listing, std::string& error) {
  std::vector<uint8_t> image;
  if (!vsx::unpack(vsxBytes, image)) {
    error = "the file is not a well-formed .vsx executable (length, checksum or compressed data)";
    return false;
  }
  // Once unpacking works, listing cannot fail, since disassembleImage falls back to raw words.
  listing = disassembleImage(image);
  return true;
}

}  // namespace vespra::tools

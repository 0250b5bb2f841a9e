/*
 * Turns assembly text into a program image. run splits the source into lines; statement tokenizes
 * each one, takes an optional leading label, and hands the rest to directive or instruction, which
 * fill header fields, class definitions, an ordered list of records, the code bytes or a raw body.
 * Names that may not be known yet (labels, script class names, method names) get a zero word and a
 * CodeFixup, and resolveFixups patches them only after the whole source is read; build then
 * serializes everything. section_ enforces the order: header directives before .code, method
 * directives between .class and .endclass, and .body only first. Every error throws a Failure that
 * run turns into a message carrying line_.
 */
#include "assembler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "core/class_table.h"
#include "core/opcodes.h"
#include "core/vsx_format.h"
#include "vsx_names.h"

namespace vespra::tools {
namespace {

// quoted marks a string literal, so a quoted "12" is never a number and a quoted word is never a
// label, directive or mnemonic.
struct Token {
  std::string text;
  bool quoted = false;
};

// Thrown only by fail and caught only in run, which adds the line number to the message.
struct Failure {
  std::string message;
};

// One method of a class being assembled; the handler may wait for a label.
struct Method {
  std::string signature;
  // Copied unchanged into the class table by build: `overload` sets index 1, `latent` index 3,
  // index 4 holds the handler kind, and index 5 the handler offset, which resolveFixups fills from
  // handlerLabel.
  uint32_t words[6] = {3, 0, 0, 0, kHandlerNative, 0};
  // When non-empty, words[5] is replaced by this label's code offset once all labels are known.
  std::string handlerLabel;
  // Used to report an undefined handlerLabel at the line that named it.
  int line = 0;
};

struct ClassDef {
  std::string name;
  // Defaults to kFirstScriptClass plus the class's position in the file, unless `number N` is
  // given.
  int32_t number = 0;
  uint32_t instanceSize = 0;
  int32_t parent = 0;
  std::vector<Method> methods;
  int line = 0;  // of the .class directive
};

// The records section in order: class records and raw bytes.
struct RecordItem {
  // Otherwise an index into classes_; raw items and class items are kept in source order so build
  // can interleave them.
  int classIndex = -1;  // -1: raw bytes
  std::vector<uint8_t> raw;
};

// Relative stores label minus base, Absolute the label offset, ClassName the resolved class id,
// and MethodName the method's index within the class whose id sits in the code at base.
enum class Fixup { Relative, Absolute, ClassName, MethodName };

struct CodeFixup {
  size_t at = 0;         // offset of the operand word in the code
  size_t base = 0;       // for relative targets: the end of the instruction; for methods: the class word
  std::string name;
  Fixup kind = Fixup::Absolute;
  int line = 0;
};

// Header is the start state and is restored by .endclass; Class lasts from .class to .endclass;
// Code follows .code; Body follows .body and takes no header records.
enum class Section { Header, Class, Code, Body };

// Takes an optional sign, then decimal or 0x hex; a leading zero does not mean octal, so "010" is
// ten. The magnitude must fit in 32 unsigned bits and the result may not fall below INT32_MIN.
bool parseInteger(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  std::string s(text);
  const char* p = s.c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (!*p) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(p, &end, base);
  // *end rejects trailing text such as "12a"; errno catches values too large for unsigned long
  // long.
  if (*end || errno) return false;
  if (v > 0xFFFFFFFFull) return false;
  out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  // Positive values up to 0xFFFFFFFF pass, so that word() can keep them as unsigned bits, while
  // "-0x80000001" fails here.
  return out >= INT32_MIN;
}

class Assembler {
 public:
  bool run(std::string_view source, std::vector<uint8_t>& image, std::string& error) {
    try {
      int lineNo = 0;
      size_t pos = 0;
      // The test uses <= so that a last line without a newline is still read; the empty piece
      // after a final newline yields no tokens.
      while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        line_ = ++lineNo;
        statement(source.substr(pos, end - pos));
        pos = end + 1;
      }
      // A class left open at the end is reported at its .class line, not at the last line.
      if (section_ == Section::Class) {
        line_ = classes_.back().line;
        fail("class '" + classes_.back().name + "' has no .endclass");
      }
      resolveFixups();
      image = build();
      return true;
    } catch (const Failure& f) {
      error = "line " + std::to_string(line_) + ": " + f.message;
      return false;
    }
  }

 private:
  // Never returns; callers rely on that to skip the rest of a statement after an error.
  [[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

  // --- lexing -------------------------------------------------------------------------------

  std::vector<Token> tokenize(std::string_view text) {
    // Blanks and commas separate tokens, and ';' outside a string ends the line as a comment.
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
        ++i;
      } else if (c == ';') {
        break;
      } else if (c == '"') {
        Token t{{}, true};
        ++i;
        while (true) {
          if (i >= text.size()) fail("unterminated string");
          char d = text[i++];
          if (d == '"') break;
          if (d == '\\') {
            if (i >= text.size()) fail("unterminated string");
            d = text[i++];
            switch (d) {
              case 'n': t.text += '\n'; break;
              case 't': t.text += '\t'; break;
              case 'r': t.text += '\r'; break;
              // The NUL goes into the token text, and .byte and .string write it out like any
              // other byte.
              case '0': t.text += '\0'; break;
              case '\\': t.text += '\\'; break;
              case '"': t.text += '"'; break;
              case 'x': {
                if (i + 2 > text.size()) fail("bad \\x escape");
                int64_t v;
                // Exactly two characters follow \x and must read as hex, so \x41 yields byte 65.
                if (!parseInteger("0x" + std::string(text.substr(i, 2)), v)) fail("bad \\x escape");
                t.text += static_cast<char>(v);
                i += 2;
                break;
              }
              default: fail(std::string("unknown escape \\") + d);
            }
          } else {
            t.text += d;
          }
        }
        tokens.push_back(std::move(t));
      } else {
        // A bare word. Inside parentheses commas and blanks do not end it and blanks are dropped, so
        // a signature is one word: rgb(int, int, int) reads as rgb(int,int,int).
        Token t;
        // depth counts open parentheses; a ')' at depth zero is kept as plain text.
        int depth = 0;
        while (i < text.size()) {
          const char d = text[i];
          // A ';' or '"' still ends the word, even inside parentheses.
          if (d == ';' || d == '"') break;
          const bool blank = d == ' ' || d == '\t' || d == '\r';
          if (depth == 0 && (blank || d == ',')) break;
          ++i;
          if (d == '(') ++depth;
          else if (d == ')' && depth > 0) --depth;
          if (!blank) t.text += d;
        }
        if (depth > 0) fail("missing ')' in '" + t.text + "'");
        tokens.push_back(std::move(t));
      }
    }
    return tokens;
  }

  int64_t integer(const Token& t, const char* what) {
    int64_t v;
    if (t.quoted || !parseInteger(t.text, v)) fail(std::string("expected ") + what + ", found '" + t.text + "'");
    return v;
  }
  // Negative values become their two's-complement bits, so -1 is stored as 0xFFFFFFFF.
  uint32_t word(const Token& t, const char* what) { return static_cast<uint32_t>(integer(t, what)); }
  static bool isNumber(const Token& t) {
    int64_t v;
    return !t.quoted && parseInteger(t.text, v);
  }
  const Token& arg(const std::vector<Token>& a, size_t i, const char* what) {
    if (i >= a.size()) fail(std::string("missing ") + what);
    return a[i];
  }
  // n is the number of tokens allowed; the first one beyond it is named in the error.
  void noMore(const std::vector<Token>& a, size_t n) {
    if (a.size() > n) fail("unexpected '" + a[n].text + "'");
  }

  // --- statements ---------------------------------------------------------------------------

  void statement(std::string_view text) {
    std::vector<Token> tokens = tokenize(text);
    if (tokens.empty()) return;
    // A label is a bare first token ending in ':' whose name passes isPlainName; a statement may
    // follow it on the same line.
    if (!tokens[0].quoted && tokens[0].text.size() > 1 && tokens[0].text.back() == ':' &&
        isPlainName(std::string_view(tokens[0].text).substr(0, tokens[0].text.size() - 1))) {
      defineLabel(tokens[0].text.substr(0, tokens[0].text.size() - 1));
      tokens.erase(tokens.begin());
      if (tokens.empty()) return;
    }
    // Copied by value because erasing the first token would invalidate a reference to it.
    const Token head = tokens[0];
    tokens.erase(tokens.begin());
    if (head.quoted) fail("expected a directive or mnemonic, found a string");
    // text is never empty here, since a bare token always holds the character that started it.
    if (head.text[0] == '.') directive(head.text, tokens);
    else instruction(head.text, tokens);
  }

  void defineLabel(const std::string& name) {
    if (section_ != Section::Code) fail("label '" + name + "' outside .code");
    if (labels_.count(name)) fail("label '" + name + "' defined twice");
    // The label is the current code size, so it addresses the next instruction or word emitted.
    labels_[name] = code_.size();
  }

  std::vector<uint8_t>& rawTarget() {
    switch (section_) {
      case Section::Code: return code_;
      case Section::Body: return body_;
      case Section::Header:
        // In the header, raw bytes extend the last raw record or open a new one after a class, so
        // they keep their place between classes.
        if (records_.empty() || records_.back().classIndex >= 0) records_.push_back({});
        return records_.back().raw;
      case Section::Class: break;
    }
    // Reached only in the Class section.
    fail("raw data is not allowed inside a class");
  }

  static void put32(std::vector<uint8_t>& out, uint32_t v) {
    const size_t at = out.size();
    out.resize(at + 4);
    // Copies the host's byte layout of the value.
    std::memcpy(out.data() + at, &v, 4);
  }

  void directive(const std::string& name, const std::vector<Token>& a) {
    if (name == ".kind") {
      headerOnly(name);
      const Token& t = arg(a, 0, "program kind");
      if (t.text == "console") kind_ = vsx::kKindConsole;
      else if (t.text == "app") kind_ = vsx::kKindApp;
      else kind_ = static_cast<int32_t>(integer(t, "console, app or a number"));
      noMore(a, 1);
    } else if (name == ".magic") {
      headerOnly(name);
      magic_ = arg(a, 0, "magic text").text;
      if (magic_.size() != vsx::kMagicBytes) fail("the magic must be 8 characters");
      noMore(a, 1);
    } else if (name == ".name") {
      headerOnly(name);
      programName_ = arg(a, 0, "program name").text;
      noMore(a, 1);
    } else if (name == ".source") {
      headerOnly(name);
      sources_.push_back(arg(a, 0, "source file name").text);
      noMore(a, 1);
    } else if (name == ".globals") {
      // Allowed both in the header and in .code.
      if (section_ == Section::Class || section_ == Section::Body) fail(".globals inside a class or .body");
      globals_ = word(arg(a, 0, "global data size"), "a size");
      noMore(a, 1);
    } else if (name == ".class") {
      headerOnly(name);
      beginClass(a);
    } else if (name == ".inherit") {
      inClass(name);
      noMore(a, 0);
      inheritMethods();
    } else if (name == ".method") {
      inClass(name);
      addMethod(a);
    } else if (name == ".override") {
      inClass(name);
      overrideMethod(a);
    } else if (name == ".endclass") {
      inClass(name);
      noMore(a, 0);
      section_ = Section::Header;
    } else if (name == ".tag" || name == ".word") {
      if (name == ".tag" && section_ != Section::Header) fail(".tag outside the records");
      if (a.empty()) fail("missing value");
      for (const Token& t : a) {
        // In .code a bare non-numeric word becomes a zero with an Absolute fixup, giving the
        // label's code offset.
        if (section_ == Section::Code && !isNumber(t) && !t.quoted) {
          fixups_.push_back({code_.size(), 0, t.text, Fixup::Absolute, line_});
          put32(code_, 0);
        } else {
          put32(rawTarget(), word(t, "a number"));
        }
      }
    } else if (name == ".byte") {
      if (a.empty()) fail("missing value");
      for (const Token& t : a) {
        if (t.quoted) {
          rawTarget().insert(rawTarget().end(), t.text.begin(), t.text.end());
        } else {
          const int64_t v = integer(t, "a byte");
          // Both signed and unsigned forms are accepted, so -1 and 255 both store 0xFF.
          if (v < -128 || v > 255) fail("byte out of range: " + t.text);
          rawTarget().push_back(static_cast<uint8_t>(v));
        }
      }
    } else if (name == ".string") {
      const Token& t = arg(a, 0, "string");
      if (!t.quoted) fail("expected a quoted string");
      noMore(a, 1);
      std::vector<uint8_t>& out = rawTarget();
      // A 32-bit length, then the bytes, with no terminator or padding.
      put32(out, static_cast<uint32_t>(t.text.size()));
      out.insert(out.end(), t.text.begin(), t.text.end());
    } else if (name == ".code") {
      if (section_ == Section::Class) fail(".code inside a class");
      if (section_ == Section::Body) fail(".code after .body");
      noMore(a, 0);
      section_ = Section::Code;
    } else if (name == ".body") {
      // Once .body is set, build writes only the magic, the kind and the body bytes.
      if (section_ != Section::Header || !classes_.empty() || !records_.empty() || !sources_.empty())
        fail(".body must follow only .magic and .kind");
      noMore(a, 0);
      section_ = Section::Body;
      rawBody_ = true;
    } else {
      fail("unknown directive '" + name + "'");
    }
  }

  void headerOnly(const std::string& name) {
    if (section_ != Section::Header) fail(name + " belongs before .code and outside classes");
  }
  void inClass(const std::string& name) {
    if (section_ != Section::Class) fail(name + " outside a class");
  }

  // Numbers are taken as they stand; names are resolved through a ClassNames scope holding the
  // first scriptLimit classes of this file, and an id of zero means the name was not found.
  ClassId classOperand(const Token& t, size_t scriptLimit) {
    if (isNumber(t)) return static_cast<ClassId>(integer(t, "a class"));
    ClassNames scope;
    for (size_t i = 0; i < scriptLimit; ++i) scope.add(classes_[i].name);
    const ClassId id = scope.resolve(t.text);
    if (!id) fail("unknown class '" + t.text + "'");
    return id;
  }

  // .class NAME PARENT SIZE [number N]
  void beginClass(const std::vector<Token>& a) {
    ClassDef c;
    c.line = line_;
    c.name = arg(a, 0, "class name").text;
    // The limit is the count before this class is added, so a parent must be declared earlier and
    // a class cannot name itself.
    c.parent = classOperand(arg(a, 1, "parent class"), classes_.size());
    c.instanceSize = word(arg(a, 2, "instance size"), "an instance size");
    c.number = static_cast<int32_t>(kFirstScriptClass + classes_.size());
    if (a.size() > 3) {
      if (a[3].text != "number") fail("unexpected '" + a[3].text + "'");
      c.number = static_cast<int32_t>(integer(arg(a, 4, "class number"), "a class number"));
      noMore(a, 5);
    }
    classes_.push_back(std::move(c));
    // The record is placed now so that the class appears among the raw records in source order.
    records_.push_back({static_cast<int>(classes_.size() - 1), {}});
    section_ = Section::Class;
  }

  // The parent's table, position for position: a script parent's as this file declares it, a
  // built-in parent's as native entries for the loader to fill.
  void inheritMethods() {
    ClassDef& c = classes_.back();
    // Inherited entries have to take the first positions so that they keep the parent's indices.
    if (!c.methods.empty()) fail(".inherit must come before the class's own methods");
    const ClassId parent = c.parent;
    if (parent >= kFirstScriptClass) {
      const size_t index = static_cast<size_t>(parent - kFirstScriptClass);
      // The last class is the one being defined, so only earlier classes can be parents here.
      if (index >= classes_.size() - 1) fail("parent class is not defined in this file");
      c.methods = classes_[index].methods;
      return;
    }
    // Built-in parents copy each entry's words with a native handler and handler offset 0.
    const ClassRecord* p = builtinClassTable().get(parent);
    if (!p) fail("parent class " + std::to_string(parent) + " is not a built-in class");
    for (size_t i = 0; i < p->methods.size(); ++i) {
      Method m;
      m.signature = i < p->methodNames.size() ? p->methodNames[i] : std::string();
      const MethodEntry& e = p->methods[i];
      m.words[0] = e.marker;
      m.words[1] = e.overload;
      m.words[2] = e.reserved;
      m.words[3] = e.latent;
      m.words[4] = kHandlerNative;
      m.words[5] = 0;
      m.line = line_;
      c.methods.push_back(std::move(m));
    }
  }

  void methodFlags(Method& m, const std::vector<Token>& a, size_t from) {
    for (size_t i = from; i < a.size(); ++i) {
      if (a[i].text == "latent") m.words[3] = 1;
      else if (a[i].text == "overload") m.words[1] = 1;
      else fail("unexpected '" + a[i].text + "'");
    }
  }

  // The signature may be quoted or, when it reads as one word, bare: .method int:add(int,int) native
  // .method "sig" native [latent] [overload]
  // .method "sig" LABEL [latent] [overload]
  // .method "sig" words W0 W1 W2 W3 W4 W5     (W5 may be a label)
  void addMethod(const std::vector<Token>& a) {
    Method m;
    m.line = line_;
    m.signature = arg(a, 0, "signature").text;
    const Token& how = arg(a, 1, "native, a label or words");
    if (how.quoted) fail("expected native, a label or words");
    if (how.text == "native") {
      methodFlags(m, a, 2);
    } else if (how.text == "words") {
      // Words 0 to 4 must be numbers; word 5 may be a label that resolveFixups resolves later.
      for (size_t i = 0; i < 5; ++i) m.words[i] = word(arg(a, 2 + i, "method entry word"), "a word");
      const Token& h = arg(a, 7, "handler word");
      if (isNumber(h)) m.words[5] = word(h, "a word");
      else m.handlerLabel = h.text;
      noMore(a, 8);
    } else {
      // A label as the second operand makes a script method whose handler offset comes from that
      // label.
      m.words[4] = kHandlerScript;
      m.handlerLabel = how.text;
      methodFlags(m, a, 2);
    }
    classes_.back().methods.push_back(std::move(m));
  }

  // .override "sig" LABEL: the inherited entry that sig names (as a method operand does) now runs
  // script code.
  void overrideMethod(const std::vector<Token>& a) {
    const Token& sig = arg(a, 0, "signature");
    const Token& label = arg(a, 1, "label");
    noMore(a, 2);
    std::vector<Method>& methods = classes_.back().methods;
    // Looks only at entries already in the class, so .inherit or an earlier .method must have
    // listed the signature; words 0 to 3 are kept.
    const int32_t index = signatureIndex(signatures(methods), sig.text);
    if (index < 0) fail("no inherited method \"" + sig.text + "\" to override");
    Method& m = methods[static_cast<size_t>(index)];
    m.words[4] = kHandlerScript;
    m.words[5] = 0;
    m.handlerLabel = label.text;
    m.line = line_;
  }

  static std::vector<std::string> signatures(const std::vector<Method>& methods) {
    std::vector<std::string> out;
    for (const Method& m : methods) out.push_back(m.signature);
    return out;
  }

  // The index of the method that name calls in class cls (a signature, as for global functions).
  uint32_t methodIndex(ClassId cls, const std::string& name) {
    std::vector<std::string> script;
    const std::vector<std::string>* table = builtinMethodNames(cls);
    std::string className = table ? builtinClassTable().get(cls)->name : std::to_string(cls);
    // When the id falls in this file's range, its script class is searched in place of any
    // built-in names.
    if (cls >= kFirstScriptClass && static_cast<size_t>(cls - kFirstScriptClass) < classes_.size()) {
      const ClassDef& c = classes_[static_cast<size_t>(cls - kFirstScriptClass)];
      script = signatures(c.methods);
      table = &script;
      className = c.name;
    }
    // Fails for ids that are neither built-in nor a class of this file.
    if (!table) fail("no class " + className + " to find method '" + name + "' in");
    const int32_t index = signatureIndex(*table, name);
    if (index < 0) fail("unknown method '" + name + "' in class '" + className + "'");
    return static_cast<uint32_t>(index);
  }

  // --- instructions -------------------------------------------------------------------------

  void instruction(const std::string& mnemonic, const std::vector<Token>& a) {
    if (section_ != Section::Code) fail("instruction '" + mnemonic + "' outside .code");
    const int32_t op = opcodeByMnemonic(mnemonic);
    if (op < 0) fail("unknown mnemonic '" + mnemonic + "'");
    const OpcodeInfo& info = kOpcodes[op];
    const size_t start = code_.size();
    // Inline text is laid out as the opcode, the length, the padded length, then the bytes padded
    // with zeros to four; "abcde" gives 5, 8 and a 20-byte instruction.
    if (info.hasInlineText()) {
      const Token& t = arg(a, 0, "string literal");
      if (!t.quoted) fail("expected a quoted string");
      noMore(a, 1);
      const uint32_t length = static_cast<uint32_t>(t.text.size());
      const uint32_t padded = (length + 3) & ~3u;
      put32(code_, info.number);
      put32(code_, length);
      put32(code_, padded);
      code_.insert(code_.end(), t.text.begin(), t.text.end());
      code_.resize(start + 12 + padded, 0);
      return;
    }
    const int count = info.operandCount();
    if (a.size() != static_cast<size_t>(count))
      fail("'" + mnemonic + "' takes " + std::to_string(count) + " operand" + (count == 1 ? "" : "s"));
    // The end of the instruction, which relative targets are measured from.
    const size_t end = start + info.bytes();
    put32(code_, info.number);
    // Operand i is written at start + 4 + 4 * i, the position recorded for its fixup.
    for (int i = 0; i < count; ++i) put32(code_, operand(info, i, a[static_cast<size_t>(i)], start + 4 + 4 * i, end));
  }

  uint32_t operand(const OpcodeInfo& info, int index, const Token& t, size_t at, size_t end) {
    const OperandKind kind = info.operands[index];
    const bool named = kind == OperandKind::kClass || kind == OperandKind::kMethod || kind == OperandKind::kFunction;
    // Only class, method and function names may be quoted, which lets a signature contain blanks.
    if (t.quoted && !named) fail("unexpected string '" + t.text + "'");
    switch (kind) {
      case OperandKind::kTarget:
        // A numeric target is stored as given, with no adjustment.
        if (isNumber(t)) return word(t, "an offset");
        fixups_.push_back({at, end, t.text, Fixup::Relative, line_});
        return 0;
      case OperandKind::kClass:
        if (isNumber(t)) return word(t, "a class");
        fixups_.push_back({at, 0, t.text, Fixup::ClassName, line_});
        return 0;
      case OperandKind::kMethod:
        if (isNumber(t)) return word(t, "a method index");
        // A name needs the class: the operand before it in static calls.
        if (index == 0 || info.operands[index - 1] != OperandKind::kClass)
          fail("'" + std::string(info.mnemonic) + "' has no class operand to find method '" + t.text + "' in; write the index");
        // base points at the class word just before; that operand's own fixup was pushed first, so
        // it is patched first.
        fixups_.push_back({at, at - 4, t.text, Fixup::MethodName, line_});
        return 0;
      case OperandKind::kFunction: {
        if (isNumber(t)) return word(t, "a function index");
        // Resolved at once because global function names do not depend on this file.
        const int32_t index = globalFunctionIndex(t.text);
        if (index < 0) fail("unknown global function '" + t.text + "'");
        return static_cast<uint32_t>(index);
      }
      case OperandKind::kFloat: {
        // A 0x prefix gives raw bits; anything else goes through strtof, so "1.5" stores
        // 0x3FC00000.
        if (t.text.rfind("0x", 0) == 0 || t.text.rfind("0X", 0) == 0) return word(t, "float bits");
        errno = 0;
        char* stop = nullptr;
        const float f = std::strtof(t.text.c_str(), &stop);
        if (t.text.empty() || *stop || errno == ERANGE) fail("expected a float, found '" + t.text + "'");
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
      }
      default:
        return word(t, "a number");
    }
  }

  // --- linking ------------------------------------------------------------------------------

  size_t labelOffset(const std::string& name, int line) {
    const auto it = labels_.find(name);
    if (it == labels_.end()) {
      // Points the error at the line that used the label.
      line_ = line;
      fail("undefined label '" + name + "'");
    }
    return it->second;
  }

  void resolveFixups() {
    for (const CodeFixup& f : fixups_) {
      uint32_t v = 0;
      switch (f.kind) {
        case Fixup::Relative:
          // With the label at 40 and an instruction ending at 64, the stored value is -24, that is
          // 0xFFFFFFE8.
          v = static_cast<uint32_t>(static_cast<int64_t>(labelOffset(f.name, f.line)) - static_cast<int64_t>(f.base));
          break;
        case Fixup::Absolute:
          v = static_cast<uint32_t>(labelOffset(f.name, f.line));
          break;
        case Fixup::ClassName:
          line_ = f.line;
          v = static_cast<uint32_t>(classOperand(Token{f.name, false}, classes_.size()));
          break;
        case Fixup::MethodName: {  // after the class word's own fixup, which comes first
          line_ = f.line;
          int32_t cls;
          // Reads the class id that an earlier fixup, or a numeric operand, already wrote into the
          // code.
          std::memcpy(&cls, code_.data() + f.base, 4);
          v = methodIndex(cls, f.name);
          break;
        }
      }
      std::memcpy(code_.data() + f.at, &v, 4);
    }
    // Handler labels, including those copied from a script parent by .inherit, are resolved only
    // after every code fixup.
    for (ClassDef& c : classes_)
      for (Method& m : c.methods)
        if (!m.handlerLabel.empty()) m.words[5] = static_cast<uint32_t>(labelOffset(m.handlerLabel, m.line));
  }

  // Writes the magic and kind, then either the raw body alone or the name, the sources, each
  // record in order, the end tag, the globals size, the code length and the code.
  std::vector<uint8_t> build() {
    vsx::RecordWriter w;
    w.writeBytes(magic_);
    w.writeI32(kind_);
    if (rawBody_) {
      w.writeBytes(std::span<const uint8_t>(body_));
      return std::move(w.bytes());
    }
    w.writeString(programName_);
    w.writeI32(static_cast<int32_t>(sources_.size()));
    for (const std::string& s : sources_) w.writeString(s);
    for (const RecordItem& item : records_) {
      if (item.classIndex < 0) {
        w.writeBytes(std::span<const uint8_t>(item.raw));
        continue;
      }
      const ClassDef& c = classes_[static_cast<size_t>(item.classIndex)];
      w.writeI32(vsx::kTagClass);
      w.writeI32(c.number);
      w.writeString(c.name);
      w.writeU32(c.instanceSize);
      w.writeI32(c.parent);
      std::string names, table;
      for (const Method& m : c.methods) {
        names += m.signature;
        names += '\0';
        // Each method contributes its six words, 24 bytes, in host byte order; names are joined
        // with NUL terminators.
        table.append(reinterpret_cast<const char*>(m.words), sizeof m.words);
      }
      w.writeString(names);
      w.writeString(table);
    }
    w.writeI32(vsx::kTagEnd);
    w.writeU32(globals_);
    w.writeI32(static_cast<int32_t>(code_.size()));
    w.writeBytes(std::span<const uint8_t>(code_));
    return std::move(w.bytes());
  }

  // The line being read, or the line of the fixup being patched; run puts it in error messages.
  int line_ = 0;
  Section section_ = Section::Header;
  std::string magic_{vsx::kMagic};
  int32_t kind_ = vsx::kKindConsole;
  std::string programName_;
  std::vector<std::string> sources_;
  uint32_t globals_ = 0;
  std::vector<ClassDef> classes_;
  std::vector<RecordItem> records_;
  std::vector<uint8_t> code_;
  std::vector<uint8_t> body_;
  bool rawBody_ = false;
  // Maps each label name to a byte offset in code_.
  std::map<std::string, size_t> labels_;
  // Kept in emission order, which MethodName fixups rely on.
  std::vector<CodeFixup> fixups_;
};

}  // namespace

// A new Assembler for each call, so no state carries over between sources.
bool assembleImage(std::string_view source, std::vector<uint8_t>& image, std::string& error) {
  Assembler a;
  return a.run(source, image, error);
}

bool assemble(std::string_view source, std::vector<uint8_t>& vsxBytes, std::string& error) {
  std::vector<uint8_t> image;
  if (!assembleImage(source, image, error)) return false;
  vsxBytes = vsx::pack(image);
  // An empty result from vsx::pack is reported as a failure.
  if (vsxBytes.empty()) {
    error = "compression failed";
    return false;
  }
  return true;
}

}  // namespace vespra::tools

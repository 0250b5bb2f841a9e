// The assembler and disassembler: encodings, names, errors, and listings that assemble back to the
// same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "core/builtin_classes.h"
#include "core/global_function_table.h"
#include "core/opcodes.h"
#include "core/vsx_format.h"
#include "disassembler.h"
#include "vsx_names.h"

namespace vespra::tools {
namespace {

// A failed assembly marks the test as failed but still returns whatever bytes were produced, so
// callers carry on and report more.
std::vector<uint8_t> image(const std::string& source) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(assembleImage(source, out, error)) << error;
  return out;
}

// The code block of an image assembled from source (the last string of the body).
std::vector<uint32_t> codeWords(const std::string& source) {
  const std::vector<uint8_t> img = image(source);
  // The reads skip the fields before the code in their order: 8 header bytes, an int, a string, a
  // count-prefixed list of strings, then class records for as long as the tag read equals
  // kTagClass.
  vsx::RecordReader r(img);
  r.readBytes(8);
  r.readI32();
  r.readString();
  for (int32_t n = r.readI32(); n > 0; --n) r.readString();
  while (r.readI32() == vsx::kTagClass) {  // number, name, size, parent, names, table
    r.readI32();
    r.readString();
    r.readU32();
    r.readI32();
    r.readString();
    r.readString();
  }
  // The readI32 that ended the class loop has already used up the tag that was not a class, so the
  // next field is this U32, followed by the code string.
  r.readU32();
  const std::string code = r.readString();
  // Any trailing bytes that do not fill a whole word are dropped, and the words are copied in host
  // byte order.
  std::vector<uint32_t> words(code.size() / 4);
  std::memcpy(words.data(), code.data(), words.size() * 4);
  return words;
}

// Assembles, lists and assembles again; answers the listing.
std::string expectRoundTrip(const std::string& source) {
  std::vector<uint8_t> first, second;
  std::string error, listing;
  EXPECT_TRUE(assemble(source, first, error)) << error;
  EXPECT_TRUE(disassemble(first, listing, error)) << error;
  EXPECT_TRUE(assemble(listing, second, error)) << error << "\n" << listing;
  // The round trip is judged on the bytes of the two assemblies, not on the listing text, and the
  // listing is returned so callers can look for particular lines in it.
  EXPECT_EQ(first, second) << listing;
  return listing;
}

// The source uses labels both before and after the place they are used, string escapes, class
// directives with their method forms, and instructions given by name and by number, so that one
// round trip touches each of these.
const char* const kProgram = R"asm(
; a program touching every part of the language
.kind app
.name "Round\ttrip \"quoted\" \x01"
.source "main.vss"
.source "lib.vss"
.globals 64
.class %base %app 200
  .inherit
  .override ":update()" update
  .method ":go()" go latent overload
  .method "int:odd()" words 7 1 2 3 9 0xdeadbeef
  .method "int:late()" words 3 0 0 0 3 done
.endclass
.class %derived %base 240 number 77
  .inherit
  .method "" native
.endclass
.class "odd name" 60 12
.endclass
.code
start:
  line 0, 10, 1
  yield
  lia -5
  lfa 0.1
  lfa -0.0
  lfa 1e30
  lfb 0x7fc00001
  stra ""
  stra "a"
  strb "four"
  stra "fives\n\0"
  new %derived
  new texture
  new 61
  new 5000
  gcall rgb(int,int,int)
  gcall 150
  scall %app, 7
  scall %base, go()
  sncall %base, "int:odd()"
  slcall %derived, 200
  sncall 45, 3
  callx %base, go
  jz start
  jnz 3
  call done
update:
  ret
go:
  .word 164, 0xffffffff
  ret
done:
  end
  .byte 1, 2, 3
)asm";

TEST(AssemblerTest, ListingsAssembleToTheSameBytes) {
  // One line is built for each instruction opcode: target operands get the label "here" and other
  // operands the number 1, while opcodes with inline text get a quoted string in place of
  // operands.
  std::string everyOpcode = ".code\nhere:\n";
  for (const OpcodeInfo& op : kOpcodes) {
    if (!op.isInstruction()) continue;
    everyOpcode += "  " + std::string(op.mnemonic);
    if (op.hasInlineText()) {
      everyOpcode += " \"text\"\n";
      continue;
    }
    for (int i = 0; i < op.operandCount(); ++i)
      everyOpcode += std::string(i ? ", " : " ") + (op.operands[i] == OperandKind::kTarget ? "here" : "1");
    everyOpcode += "\n";
  }
  struct Case {
    std::string source;
    bool structured;  // lists as directives and code, not as raw words
  };
  // For each case, structured must be true exactly when the listing has no ".body". The last two
  // cases use a raw magic and body or an unknown tag and are expected to list as raw words.
  const Case cases[] = {
      {kProgram, true},
      {everyOpcode, true},
      {".code\n", true},
      {".magic \"VSXvABCD\"\n.kind 7\n.body\n.word 1, 2, 0xffffffff\n.byte 9, \"xy\"\n", false},
      {".class %a %app 190\n.endclass\n.tag 2\n.word 5\n.code\nend\n", false},  // an unknown tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string listing = expectRoundTrip(c.source);
    EXPECT_EQ(listing.find(".body") == std::string::npos, c.structured) << listing;
  }
}

TEST(AssemblerTest, DamagedImagesListAsRawWordsAndReassemble) {
  std::vector<uint8_t> img = image(kProgram);
  // The cuts drop the last byte or the last five bytes, or keep only 40 or 13 bytes; each
  // truncated image must list with a .body and reassemble to exactly the truncated bytes.
  for (size_t cut : {img.size() - 1, img.size() - 5, size_t{40}, size_t{13}}) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> damaged(img.begin(), img.begin() + static_cast<ptrdiff_t>(cut));
    const std::string listing = disassembleImage(damaged);
    EXPECT_NE(listing.find(".body"), std::string::npos);
    EXPECT_EQ(image(listing), damaged);
  }
}

TEST(AssemblerTest, Encodings) {
  int32_t rgb = -1;
  const auto specs = globalFunctionSpecs();
  // The index is found by scanning the specs for the full signature, independently of
  // globalFunctionIndex, which rgbIndex below uses.
  for (size_t i = 0; i < specs.size(); ++i)
    if (specs[i].signature == "int:rgb(int,int,int)") rgb = static_cast<int32_t>(i);
  ASSERT_GE(rgb, 0);

  const std::vector<uint32_t> words = codeWords(R"asm(
.class %mine %app 200
.endclass
.code
top:
  stra "hello"
  jmp top
  jz next
next:
  gcall rgb(int,int,int)
  gcall int:rgb(int,int,int)
  new texture
  new %mine
  lfa 1.5
  .word next
)asm");
  // Offsets can be traced from the words: stra takes 5 words (0 to 20), jmp runs from 20 to 28, so
  // -28 leads back to 0, and jz ends at 36, where next is, so its offset is 0 while .word next
  // holds the address 36. The first class declared in the source is expected as 59, and 1.5 as the
  // IEEE single bits 0x3fc00000.
  const std::vector<uint32_t> expected = {
      kOpStrA, 5, 8, 0x6c6c6568, 0x6f,  // "hello" and three bytes of padding
      kOpJmp, static_cast<uint32_t>(-28),  // back to 0 from the end of the jump at 28
      kOpJz, 0,
      kOpGCall, static_cast<uint32_t>(rgb),
      kOpGCall, static_cast<uint32_t>(rgb),
      kOpNew, kClassTexture,
      kOpNew, 59,
      kOpLfA, 0x3fc00000,
      36,
  };
  EXPECT_EQ(words, expected);
}

TEST(AssemblerTest, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {".code\n  nop\n  lod 3\n", "line 3: unknown mnemonic 'lod'"},
      {".code\n  lia\n", "line 2: 'lia' takes 1 operand"},
      {".code\n  jmp nowhere\n", "line 2: undefined label 'nowhere'"},
      {".code\nx:\nx:\n", "line 3: label 'x' defined twice"},
      {".code\n  new nosuchclass\n", "line 2: unknown class 'nosuchclass'"},
      {".code\n  gcall nosuch(int)\n", "line 2: unknown global function 'nosuch(int)'"},
      {".code\n  nop\n  gcall rgb(int,int)\n", "line 3: unknown global function 'rgb(int,int)'"},
      {".code\n  gcall rgb(int,int ; comment\n", "line 2: missing ')' in 'rgb(int,int'"},
      {".code\n  scall %app, nosuch(int,int)\n", "line 2: unknown method 'nosuch(int,int)' in class '%app'"},
      {".code\n  scall 5000, f(int,int)\n", "line 2: no class 5000 to find method 'f(int,int)' in"},
      {".code\n  ncall add(int,int)\n",
       "line 2: 'ncall' has no class operand to find method 'add(int,int)' in; write the index"},
      {".code\n  lia \"1,2\"\n", "line 2: unexpected string '1,2'"},
      {".code\n  lfa abc\n", "line 2: expected a float, found 'abc'"},
      {".code\n  stra \"open\n", "line 2: unterminated string"},
      {".frobnicate\n", "line 1: unknown directive '.frobnicate'"},
      {".class %a nosuch 4\n", "line 1: unknown class 'nosuch'"},
      {".class %a %app 4\n.method \":f()\" native\n", "line 1: class '%a' has no .endclass"},
      {".class %a %app 4\n.override \":nope()\" x\n", "line 2: no inherited method \":nope()\" to override"},
      {".code\n.class %a %app 4\n", "line 2: .class belongs before .code and outside classes"},
      {".magic \"short\"\n", "line 1: the magic must be 8 characters"},
      {".code\n  lia 4294967296\n", "line 2: expected a number, found '4294967296'"},
      {"\n\n  lia 1\n", "line 3: instruction 'lia' outside .code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<uint8_t> out;
    std::string error;
    // Each case needs both the failure and the exact message text.
    EXPECT_FALSE(assemble(c.source, out, error));
    EXPECT_EQ(error, c.error);
  }
}

int32_t rgbIndex() { return globalFunctionIndex("int:rgb(int,int,int)"); }

// Every form of a name assembles to the same bytes as the number it names.
TEST(AssemblerTest, NamesGiveTheSameBytesAsNumbers) {
  ASSERT_GE(rgbIndex(), 0);
  const std::string rgb = std::to_string(rgbIndex());
  const std::string mine = ".class %mine %app 200\n  .method \":a()\" native\n  .method \"int:add(int,int)\" native\n"
                           ".endclass\n.code\n";
  struct Case {
    std::string byName, byNumber;
  };
  // The name forms cover a bare signature, one with a return type, spaces inside the parentheses,
  // a quoted name, and a trailing comma before a comment. The stra case is written by hand as
  // opcode, length 4 and padded size 4, which shows that a comma inside quotes is not an operand
  // separator.
  const Case cases[] = {
      {mine + "gcall rgb(int,int,int)", mine + "gcall " + rgb},
      {mine + "gcall int:rgb(int,int,int)", mine + "gcall " + rgb},
      {mine + "gcall rgb( int, int , int )", mine + "gcall " + rgb},
      {mine + "gcall \"rgb(int,int,int)\"", mine + "gcall " + rgb},
      {mine + "gcall rgb(int,int,int), ; one operand", mine + "gcall " + rgb},
      {mine + "new texture", mine + "new " + std::to_string(kClassTexture)},
      {mine + "scall %app, :update()", mine + "scall 6, 7"},
      {mine + "scall %app update()", mine + "scall 6, 7"},
      {mine + "sncall %mine, int:add(int,int)", mine + "sncall 59, 1"},
      {mine + "slcall %mine, add", mine + "slcall 59, 1"},
      {mine + "stra \"a, b\"", mine + ".word " + std::to_string(kOpStrA) + ", 4, 4\n.byte \"a, b\""},
      {".class %m %app 200\n.method int:add(int,int) native\n.endclass\n",
       ".class %m %app 200\n.method \"int:add(int,int)\" native\n.endclass\n"},
      {".class %m %app 200\n.inherit\n.override update() u\n.endclass\n.code\nu:\nret\n",
       ".class %m %app 200\n.inherit\n.override \":update()\" u\n.endclass\n.code\nu:\nret\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byName);
    EXPECT_EQ(image(c.byName), image(c.byNumber));
  }
}

// Listings name global functions and static-call methods by signature, and read back the same.
TEST(AssemblerTest, ListingsNameFunctionsAndMethodsBySignature) {
  const std::string head = ".class %mine %app 200\n  .method \":a()\" native\n  .method \"int:add(int,int)\" native\n"
                           "  .method \":a()\" native\n.endclass\n.code\n";
  struct Case {
    std::string code, listed;
  };
  // The number 59 is the class %mine and 6 is %app. Entry 2 repeats the name ":a()", so it stays a
  // number with a comment, because the name would assemble to entry 0; entry 3 is past the table,
  // and ncall has no class to look a name up in.
  const Case cases[] = {
      {"gcall " + std::to_string(rgbIndex()), "  gcall rgb(int,int,int)\n"},
      {"scall 6, 7", "  scall %app, update()\n"},
      {"sncall 59, 1", "  sncall %mine, add(int,int)\n"},
      {"sncall 59, 2", "  sncall %mine, 2  ; :a()\n"},  // a()'s name calls entry 0
      {"sncall 59, 3", "  sncall %mine, 3\n"},          // past the table
      {"ncall 1", "  ncall 1\n"},                        // no class to name it in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string listing = expectRoundTrip(head + c.code + "\n");
    EXPECT_NE(listing.find(c.listed), std::string::npos) << listing;
  }
}

TEST(AssemblerTest, InheritCopiesTheParentTablePositionForPosition) {
  // The lambda is called at once; it assembles a class inheriting from %console with one override
  // and then lists the bytes again.
  const std::string listing = [] {
    std::vector<uint8_t> bytes;
    std::string error, out;
    EXPECT_TRUE(assemble(".class %a %console 1300\n.inherit\n.override \":update()\" u\n.endclass\n.code\nu:\nret\n",
                         bytes, error)) << error;
    EXPECT_TRUE(disassemble(bytes, out, error)) << error;
    return out;
  }();
  // %console has 163 entries; the override stays at position 7 (0-based) as a script entry.
  size_t methods = 0, pos = 0;
  std::vector<std::string> lines;
  // Every "  .method " line is collected in order, and pos moves to the end of each one, so each
  // line is counted once.
  while ((pos = listing.find("  .method ", pos)) != std::string::npos) {
    const size_t end = listing.find('\n', pos);
    lines.push_back(listing.substr(pos, end - pos));
    pos = end;
    ++methods;
  }
  ASSERT_EQ(methods, 163u);
  // The label u from the source is not reproduced; the listing refers to the override through a
  // label of its own.
  EXPECT_EQ(lines[7], "  .method \":update()\" L0000");
  // Entries copied from the parent and not overridden list as native, with their full signatures.
  EXPECT_EQ(lines[0], "  .method \"string:getclass()\" native");
}

}  // namespace
}  // namespace vespra::tools

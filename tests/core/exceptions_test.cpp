// Exception objects, error texts, the trap slot and the report of untrapped errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "platform/message_box.h"

namespace vespra {
namespace {

// Code 2 uses the caller's text as it is, even when empty. Codes found in the table, such as 102,
// ignore the text. Codes 800, 900 and 1000 add the text after a prefix. Any code not in the table,
// including 301, 12345 and negative codes, becomes "Unknown error (n)".
TEST(ErrorTexts, TableAndHandlerTexts) {
  struct Case {
    int32_t code;
    const char* text;
    const char* message;
  } cases[] = {
      {1, "", "Internal error"},
      {2, "my own words", "my own words"},
      {2, "", ""},
      {102, "ignored", "Illegal quantity error"},
      {302, "", "Division by zero error"},
      {304, "", "Latent function error"},
      {400, "", "Bad handle error"},
      {501, "", "File not found error"},
      {507, "", "Unsupported file format error"},
      {602, "", "TCP socket not open error"},
      {702, "", "UDP socket not open error"},
      {800, "550 No such file", "FTP error: 550 No such file"},
      {900, "no such table: t", "Database error: no such table: t"},
      {1000, "not well-formed", "XML error: not well-formed"},
      {301, "", "Unknown error (301)"},
      {12345, "some text", "Unknown error (12345)"},
      {-7, "", "Unknown error (-7)"},
  };
  for (const Case& c : cases) EXPECT_EQ(messageFor(c.code, c.text), c.message) << c.code;
}

class ExceptionTest : public ::testing::Test {
 protected:
  ObjectHandle make(int32_t code, std::string_view message = "text") {
    return makeException(rt, "main", 12, code, message, parent);
  }
  // Reads the reference count straight from the store's record for the handle.
  int32_t references(ObjectHandle h) { return rt.objects->find(h)->references; }

  Runtime rt;
  // This initializer uses rt, so rt must stay declared before parent; the members are built in the
  // order they are declared.
  ObjectHandle parent = rt.objects->createAs(3, 128);
};

TEST_F(ExceptionTest, CarriesWhereAndWhat) {
  const ObjectHandle e = make(302, "Division by zero error");
  ASSERT_NE(e, 0u);
  EXPECT_EQ(rt.objects->classOf(e), kExceptionClass);
  EXPECT_EQ(rt.objects->parent(e), parent);
  EXPECT_EQ(exceptionFile(rt, e), "main");
  EXPECT_EQ(exceptionLine(rt, e), 12);
  EXPECT_EQ(exceptionCode(rt, e), 302);
  EXPECT_EQ(exceptionData(rt, e), "Division by zero error");
  // A non-exception answers nothing.
  EXPECT_EQ(exceptionCode(rt, parent), 0);
  // A handle that names no object yields empty text rather than an error.
  EXPECT_EQ(exceptionData(rt, 99999), "");
}

// Code 800 takes the FTP prefix from messageFor. The pending error is cleared once the exception
// holds the text.
TEST_F(ExceptionTest, FromPendingErrorComputesTheMessageOnceAndClearsTheError) {
  rt.error.raise(800, "421 Service not available");
  const ObjectHandle e = exceptionFromPendingError(rt, "net", 3, parent);
  EXPECT_FALSE(rt.error);
  EXPECT_EQ(exceptionCode(rt, e), 800);
  EXPECT_EQ(exceptionData(rt, e), "FTP error: 421 Service not available");
}

TEST_F(ExceptionTest, FullStoreMakesNothingAndLeavesNoStrings) {
  // Creates objects until the store answers 0, so the next exception cannot be made.
  while (rt.objects->createAs(1, 0)) {
  }
  const uint32_t strings = rt.strings.liveCount();
  EXPECT_EQ(make(302), 0u);
  // An unchanged live count shows that the file and message strings made for the failed exception
  // were released.
  EXPECT_EQ(rt.strings.liveCount(), strings);
}

// setTrapping only switches the flag; the exception stored earlier stays in rt.task.trap through
// both changes.
TEST_F(ExceptionTest, TrapFlagNeverTouchesTheSlot) {
  const ObjectHandle e = make(2);
  storeTrap(rt, e);
  setTrapping(rt, true);
  EXPECT_TRUE(trapping(rt));
  setTrapping(rt, false);
  EXPECT_FALSE(trapping(rt));
  EXPECT_EQ(rt.task.trap, e);
}

// checkTrap answers the stored exception and leaves it in the slot, so two calls both see e.
// takeTrap empties the slot, and after that both calls answer 0.
TEST_F(ExceptionTest, CheckKeepsTakeEmpties) {
  const ObjectHandle e = make(302);
  storeTrap(rt, e);
  EXPECT_EQ(checkTrap(rt), e);
  EXPECT_EQ(checkTrap(rt), e);
  EXPECT_EQ(references(e), 2);  // the slot's and two handed out
  EXPECT_EQ(takeTrap(rt), e);
  EXPECT_EQ(rt.task.trap, 0u);
  EXPECT_EQ(checkTrap(rt), 0u);
  EXPECT_EQ(takeTrap(rt), 0u);
  EXPECT_EQ(references(e), 2);  // the slot's reference moved to the caller
}

// Storing a second exception drops the slot's reference to the first, seen as its count falling
// from 1 to 0.
TEST_F(ExceptionTest, SecondTrappedErrorReleasesTheFirst) {
  const ObjectHandle first = make(302);
  storeTrap(rt, first);
  ASSERT_EQ(checkTrap(rt), first);  // the test keeps one reference to watch it
  ASSERT_EQ(references(first), 1);
  const ObjectHandle second = make(303);
  storeTrap(rt, second);
  EXPECT_EQ(rt.task.trap, second);
  EXPECT_EQ(references(first), 0);
  // Storing what the slot already holds hands in one more reference and gives one back.
  rt.objects->addRef(second);
  storeTrap(rt, second);
  EXPECT_EQ(references(second), 0);
}

TEST_F(ExceptionTest, ReportShowsCodeFileLineAndMessage) {
  std::vector<std::string> boxes;
  int style = -1;
  platform::setMessageBoxSink([&](std::string_view caption, std::string_view text, int s) {
    boxes.push_back(std::string(caption) + "|" + std::string(text));
    style = s;
  });
  reportError(rt, make(302, "Division by zero error"));
  reportError(rt, 0);  // the store was full: no report
  reportError(rt, makeException(rt, "", 0, 1, "Internal error", 0));
  // The sink lambda refers to boxes and style on this stack frame, so it is removed before they go
  // out of scope.
  platform::setMessageBoxSink({});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Vespra Player|Error 302 in file main at line 12: Division by zero error");
  EXPECT_EQ(boxes[1], "Vespra Player|Error 1 in file  at line 0: Internal error");
  EXPECT_EQ(style, 16);
}

}  // namespace
}  // namespace vespra

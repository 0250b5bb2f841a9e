// The methods of object, exception, %task, %process and message, called as the interpreter calls them.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/class_table.h"
#include "core/exceptions.h"
#include "core/messages.h"
#include "core/pending_error.h"
#include "core/program_args.h"
#include "core/program_init.h"
#include "native_call_fixture.h"

namespace vespra {
namespace {

namespace fs = std::filesystem;

class BaseClassesTest : public test::NativeCallFixture {
 protected:
  // Builds a bare class-4 object and stores, at kProcessArgumentsOffset in its data, the handle of
  // a string made by argumentList from the given text. This is enough for the %process methods
  // below, which read their arguments from that slot.
  ObjectHandle process(std::string_view argumentText) {
    const ObjectHandle p = rt.objects->create(4);
    const VmAddr d = rt.objects->data(p);
    rt.arena.storeU32(d + kProcessArgumentsOffset, rt.strings.createFrom(argumentList(argumentText)));
    return p;
  }
};

// A script class whose parent is 4 reports its own name. A name is otherwise returned with only
// its first percent sign removed: class 4 gives "process", class 5 gives "console", and "%%odd"
// gives "%odd". Names with no percent sign come back unchanged.
TEST_F(BaseClassesTest, GetclassDropsOneLeadingPercent) {
  const ClassId script = rt.classes->registerClass("mygame", 140);
  rt.classes->setParent(script, 4);
  const ClassId odd = rt.classes->registerClass("%%odd", 0);
  struct Case {
    ClassId cls;
    const char* name;
  } cases[] = {{4, "process"}, {5, "console"}, {45, "texture"}, {2, "exception"}, {script, "mygame"},
               {odd, "%odd"}};
  for (const Case& c : cases) {
    const ObjectHandle h = rt.objects->create(c.cls);
    ASSERT_NE(h, 0u) << c.name;
    EXPECT_EQ(takeText(call("object", "string:getclass()", h)), c.name);
  }
}

// Handle 0, a handle that has been destroyed, and 4242, which was never issued, all fail the same
// way. The check happens before dispatch, so it covers both an object method and a %task method.
TEST_F(BaseClassesTest, NullOrStaleReceiverIsNullObjectError) {
  const ObjectHandle gone = rt.objects->create(1);
  rt.objects->destroyNow(gone);
  for (ObjectHandle h : {0u, gone, 4242u}) {
    call("object", "string:getclass()", h);
    EXPECT_EQ(rt.error.code, kErrNullObject);
    call("%task", "exception:checktrap()", h);
    EXPECT_EQ(rt.error.code, kErrNullObject);
  }
  // Methods of a class the receiver does not have.
  const ObjectHandle plain = rt.objects->create(1);
  // A live object of class 1 sent a method of exception, message or %process is not of that class.
  // The error reported is still kErrNullObject, not a separate type error.
  for (auto [cls, sig] : {std::pair{"exception", "int:geterror()"}, {"message", "int:getbody()"},
                          {"%process", "int:argcount()"}}) {
    call(cls, sig, plain);
    EXPECT_EQ(rt.error.code, kErrNullObject) << sig;
  }
}

// getparent hands out a counted reference, so the parent's count rises to 1. Once that parent is
// destroyed, the stale handle left in the child's record reads back as 0.
TEST_F(BaseClassesTest, GetparentAddsAReferenceAndForgetsAParentThatIsGone) {
  const ObjectHandle child = rt.objects->create(1);
  EXPECT_EQ(call("object", "object:getparent()", child), 0);
  const ObjectHandle parent = rt.objects->create(1);
  rt.objects->find(child)->parent = parent;
  EXPECT_EQ(call("object", "object:getparent()", child), static_cast<int32_t>(parent));
  EXPECT_EQ(rt.objects->find(parent)->references, 1);
  rt.objects->destroyNow(parent);
  EXPECT_EQ(call("object", "object:getparent()", child), 0);
}

// A new object starts with an empty tag. Passing the tag's own current string handle must keep the
// text "first", even though the old tag is replaced by itself. Passing handle 0 clears the tag.
TEST_F(BaseClassesTest, Tag) {
  const ObjectHandle h = rt.objects->create(1);
  EXPECT_EQ(takeText(call("object", "string:gettag()", h)), "");
  call("object", ":tag(string)", h, {text("first")});
  EXPECT_EQ(takeText(call("object", "string:gettag()", h)), "first");
  // The tag's own handle as the argument.
  call("object", ":tag(string)", h, {static_cast<int32_t>(rt.objects->find(h)->tag)});
  EXPECT_EQ(takeText(call("object", "string:gettag()", h)), "first");
  call("object", ":tag(string)", h, {0});
  EXPECT_EQ(takeText(call("object", "string:gettag()", h)), "");
}

TEST_F(BaseClassesTest, ExceptionMethods) {
  // The data, error code, file name and line number given to makeException come back unchanged
  // from the four getters.
  const ObjectHandle e = makeException(rt, "main.vss", 12, 2, "raised text", 0);
  EXPECT_EQ(takeText(call("exception", "string:getdata()", e)), "raised text");
  EXPECT_EQ(call("exception", "int:geterror()", e), 2);
  EXPECT_EQ(takeText(call("exception", "string:getfilename()", e)), "main.vss");
  EXPECT_EQ(call("exception", "int:getlinenumber()", e), 12);
  const uint32_t strings = rt.strings.liveCount();
  call("exception", ":free()", e);
  // free releases exactly two strings: the data text and the file name.
  EXPECT_EQ(rt.strings.liveCount(), strings - 2);
  // A second free must not free slots that new strings have taken since.
  const int32_t keep = text("keep me");
  call("exception", ":free()", e);
  EXPECT_EQ(rt.strings.get(static_cast<StringHandle>(keep)), "keep me");
  // Once freed, the data reads as empty rather than failing.
  EXPECT_EQ(takeText(call("exception", "string:getdata()", e)), "");
}

// checktrap only peeks at the stored exception, so two calls both return it. emptytrap returns it
// and clears the slot, after which both calls give 0.
TEST_F(BaseClassesTest, CheckTrapTwiceThenEmptyTrap) {
  const ObjectHandle program = rt.objects->create(4);
  const ObjectHandle e = makeException(rt, "main", 3, 302, "Division by zero error", program);
  storeTrap(rt, e);
  EXPECT_EQ(call("%task", "exception:checktrap()", program), static_cast<int32_t>(e));
  EXPECT_EQ(call("%task", "exception:checktrap()", program), static_cast<int32_t>(e));
  EXPECT_EQ(call("%task", "exception:emptytrap()", program), static_cast<int32_t>(e));
  EXPECT_EQ(call("%task", "exception:checktrap()", program), 0);
  EXPECT_EQ(call("%task", "exception:emptytrap()", program), 0);
  EXPECT_EQ(rt.objects->find(e)->references, 2);  // three holders: the test got all of them

  // trap(boolean) switches whether the runtime is trapping errors, as reported by trapping().
  call("%task", ":trap(boolean)", program, {1});
  EXPECT_TRUE(trapping(rt));
  call("%task", ":trap(boolean)", program, {0});
  EXPECT_FALSE(trapping(rt));
}

// The quoted phrase counts as one argument, so there are three arguments. arg is 1-based and
// accepts only 1 to argcount. commandline returns each word followed by a NUL: 6 + 10 + 6 = 22
// bytes.
TEST_F(BaseClassesTest, Arguments) {
  const ObjectHandle p = process("alpha \"two words\" gamma");
  EXPECT_EQ(call("%process", "int:argcount()", p), 3);
  EXPECT_EQ(takeText(call("%process", "string:arg(int)", p, {2})), "two words");
  EXPECT_EQ(takeText(call("%process", "string:commandline()", p)),
            std::string("alpha\0two words\0gamma\0", 22));
  // The values 0, 4 (one past the last) and -1 all fall outside 1..3.
  for (int32_t n : {0, 4, -1}) {
    call("%process", "string:arg(int)", p, {n});
    EXPECT_EQ(rt.error.code, kErrIllegalQuantity) << n;
  }

  // An empty argument text yields no arguments, so even arg(1) is out of range.
  const ObjectHandle none = process("");
  EXPECT_EQ(call("%process", "int:argcount()", none), 0);
  call("%process", "string:arg(int)", none, {1});
  EXPECT_EQ(rt.error.code, kErrIllegalQuantity);
  // A list handle a script has overwritten reads as no arguments.
  rt.arena.storeU32(rt.objects->data(none) + kProcessArgumentsOffset, 0xDEADBEEF);
  EXPECT_EQ(call("%process", "int:argcount()", none), 0);
}

// The setup covers four kinds of ownership. Objects and strings are created while the program is
// the current owner. A trap holds an exception. The code and globals blocks come from
// initialiseProgram. A message to an outsider is queued while rt.program is set.
TEST_F(BaseClassesTest, ProcessFreeTakesEverythingTheProgramOwnsAndOnlyThat) {
  const ObjectHandle outsider = rt.objects->create(1);
  const int32_t outsiderText = text("not the program's");
  const ObjectHandle program = process("a b");
  ProgramStart start;
  start.name = "demo";
  start.globals = rt.arena.allocate(64);
  start.code = rt.arena.allocate(64);
  ASSERT_TRUE(initialiseProgram(rt, program, start));
  // Objects and strings created between these two setCurrentOwner calls belong to the program;
  // those made before or after do not.
  rt.setCurrentOwner(program);
  const ObjectHandle owned = rt.objects->create(1);
  const int32_t ownedText = text("the program's");
  storeTrap(rt, makeException(rt, "main", 1, 302, "Division by zero error", program));
  rt.setCurrentOwner(0);
  rt.program = program;
  const ObjectHandle queued = send(rt, 0, outsider, 42, "waiting");  // not the program's object
  ASSERT_NE(queued, 0u);

  // free empties the message queue and gives up the queue's reference to the pending message. It
  // also frees owned objects and strings, drops the trap, releases both blocks and zeroes the
  // argument slot. The outsider and its text survive.
  call("%process", ":free()", program);
  EXPECT_TRUE(rt.task.events.messageQueue->empty());
  EXPECT_TRUE(rt.objects->find(queued)->releasedPending);  // the queue's reference was given up
  EXPECT_FALSE(rt.objects->valid(owned));
  EXPECT_FALSE(rt.strings.valid(static_cast<StringHandle>(ownedText)));
  EXPECT_EQ(rt.task.trap, 0u);
  EXPECT_FALSE(rt.arena.isBlock(start.code));
  EXPECT_FALSE(rt.arena.isBlock(start.globals));
  EXPECT_EQ(rt.arena.loadU32(rt.objects->data(program) + kProcessArgumentsOffset), 0u);
  EXPECT_TRUE(rt.objects->valid(program));  // the store frees the record itself afterwards
  EXPECT_TRUE(rt.objects->valid(outsider));
  EXPECT_EQ(rt.strings.get(static_cast<StringHandle>(outsiderText)), "not the program's");

  // The second free must do nothing harmful. The old block address may now belong to the new
  // allocation, so freeing it again would destroy that allocation.
  const VmAddr reused = rt.arena.allocate(64);  // may take the old code block's place
  call("%process", ":free()", program);
  EXPECT_TRUE(rt.arena.isBlock(reused));
  EXPECT_TRUE(rt.objects->valid(outsider));
}

// The message record is 20 bytes: a clock at 0, sender at 4, receiver at 8, body at 12 and a data
// string handle at 16. createAs builds it directly as class 9.
TEST_F(BaseClassesTest, MessageMethods) {
  const ObjectHandle sender = rt.objects->create(1);
  const ObjectHandle receiver = rt.objects->create(1);
  const ObjectHandle m = rt.objects->createAs(9, 20);
  const VmAddr d = rt.objects->data(m);
  rt.arena.storeU32(d + 4, sender);
  rt.arena.storeU32(d + 8, receiver);
  rt.arena.storeI32(d + 12, 3);
  rt.arena.storeU32(d + 16, rt.strings.createFrom("65"));

  EXPECT_EQ(call("message", "int:getbody()", m), 3);
  EXPECT_EQ(takeText(call("message", "string:getdata()", m)), "65");
  EXPECT_EQ(call("message", "boolean:isfrom(object)", m, {static_cast<int32_t>(sender)}), 1);
  EXPECT_EQ(call("message", "boolean:isfrom(object)", m, {static_cast<int32_t>(receiver)}), 0);
  EXPECT_EQ(call("message", "boolean:isto(object)", m, {static_cast<int32_t>(receiver)}), 1);
  EXPECT_EQ(call("message", "boolean:isto(object)", m, {0}), 0);
  // The timestamp keeps only the low 31 bits, so it is never negative. For example, 0x80000000
  // gives 0 and 0xFFFFFFFF gives 0x7FFFFFFF.
  for (uint32_t clock : {0u, 1234u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    rt.arena.storeU32(d, clock);
    const int32_t stamp = call("message", "int:gettimestamp()", m);
    EXPECT_GE(stamp, 0) << clock;
    EXPECT_EQ(static_cast<uint32_t>(stamp), clock & 0x7FFFFFFFu);
  }
  // After free, the data string reads as empty.
  call("message", ":free()", m);
  EXPECT_EQ(takeText(call("message", "string:getdata()", m)), "");
}

// Each test gets a private temporary directory named by process id. It holds a file that is not a
// valid program and an empty subfolder. The destructor removes the whole tree.
class ChainTest : public BaseClassesTest {
 protected:
  ChainTest() {
    dir = fs::temp_directory_path() / ("vespra_chain_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "next.vsx") << "not really a program";
    fs::create_directories(dir / "folder");
  }
  ~ChainTest() override { fs::remove_all(dir); }

  fs::path dir;
};

// The failing cases are: an empty text, a blank text, a missing file, a directory, and a quoted
// name one letter longer than the real file. Each gives kErrFileNotFound before any player is
// started.
TEST_F(ChainTest, FirstWordMustNameAnExistingFile) {
  const ObjectHandle p = process("");
  for (std::string t : {std::string(""), std::string("   "), (dir / "missing.vsx").string(),
                        (dir / "folder").string(), "\"" + (dir / "next.vsx").string() + "x\""}) {
    call("%process", ":chain(string)", p, {text(t)});
    EXPECT_EQ(rt.error.code, kErrFileNotFound) << t;
  }
}

TEST_F(ChainTest, StartsASecondPlayerAndCarriesOn) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  // The test needs the player binary to sit beside the test binary. It is skipped rather than
  // failed when the binary is absent.
  if (!fs::exists(self.parent_path() / "VespraPlayer")) GTEST_SKIP() << "VespraPlayer is not built";
  rt.playerDirectory = self.parent_path().string() + "/";

  // The second player reports to standard error when headless; catch what it writes.
  const fs::path log = dir / "stderr.txt";
  // Standard error is saved, pointed at the log file for the duration of chain, then restored. The
  // child inherits the redirected descriptor 2.
  const int saved = dup(2);
  const int out = open(log.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  dup2(out, 2);
  close(out);
  call("%process", ":chain(string)", process(""), {text((dir / "next.vsx").string() + " \"an arg\"")});
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(rt.error.code, 0);

  // Wait for every child of this process, so the chained player has surely finished writing.
  int exited = 0;
  // waitpid(-1) reaps any child and returns -1 once none remain. The loop therefore ends only when
  // every child has exited.
  for (int status = 0; waitpid(-1, &status, 0) > 0;) exited += WIFEXITED(status) ? 1 : 0;
  EXPECT_GE(exited, 1);
  std::stringstream seen;
  seen << std::ifstream(log).rdbuf();
  // It was given the chained file: it found it and judged it.
  EXPECT_NE(seen.str().find("The executable " + (dir / "next.vsx").string()), std::string::npos)
      << seen.str();
}

// The file exists but no player can be launched from this directory, so the error is kErrDenied
// rather than kErrFileNotFound.
TEST_F(ChainTest, PlayerThatCannotBeStartedIsReported) {
  rt.playerDirectory = (dir / "folder").string() + "/";  // no VespraPlayer in there
  call("%process", ":chain(string)", process(""), {text((dir / "next.vsx").string())});
  EXPECT_EQ(rt.error.code, kErrDenied);
}

}  // namespace
}  // namespace vespra

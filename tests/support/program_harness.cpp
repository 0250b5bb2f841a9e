/*
 * Wraps one Runtime so that tests can assemble, load and run a program in this process and then
 * inspect it. The constructor routes every message box into the boxes_ and styles_ lists, and the
 * destructor removes that sink before the runtime goes. load assembles the text and passes the
 * bytes to loadBytes, which writes them to a temporary file because loadProgram takes a path.
 * After run, the accessors read the task's saved IP, its trap slot and words of its global data
 * area.
 */
#include "program_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/exceptions.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "core/object_store.h"
#include "platform/message_box.h"
#include "assembler.h"

namespace vespra::testing {

ProgramHarness::ProgramHarness() : rt_(std::make_unique<Runtime>()) {
  // The sink captures this, which is why the destructor clears it before anything else, so no
  // later box reaches a destroyed harness.
  platform::setMessageBoxSink([this](std::string_view caption, std::string_view text, int style) {
    boxes_.push_back(std::string(caption) + ": " + std::string(text));
    styles_.push_back(style);
  });
}

ProgramHarness::~ProgramHarness() {
  platform::setMessageBoxSink({});
  rt_.reset();
}

void ProgramHarness::reset() {
  // Only the runtime and the recorded results are replaced; the message box sink installed by the
  // constructor stays in place.
  rt_ = std::make_unique<Runtime>();
  program_ = 0;
  result_ = 0;
  error_.clear();
  boxes_.clear();
  styles_.clear();
}

bool ProgramHarness::load(std::string_view assembly, std::string_view arguments) {
  std::vector<uint8_t> bytes;
  if (!tools::assemble(assembly, bytes, error_)) return false;
  const int32_t result = loadBytes(bytes, arguments);
  // The loader answers a positive program handle on success; zero or a negative value means it
  // refused.
  if (result <= 0) {
    error_ = "the loader answered " + std::to_string(result);
    return false;
  }
  return true;
}

int32_t ProgramHarness::loadBytes(const std::vector<uint8_t>& vsx, std::string_view arguments) {
  // mkstemp replaces the XXXXXX with a unique name and creates the file, and the file is removed
  // again after loading whether or not the load worked.
  char path[] = "/tmp/vespra-harness-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  const bool written = ::write(fd, vsx.data(), vsx.size()) == static_cast<ssize_t>(vsx.size());
  ::close(fd);
  // When the write was short, the loader is not called and 0 is returned as a failed load.
  const int32_t result = written ? loadProgram(*rt_, path, arguments) : 0;
  std::remove(path);
  if (result > 0) {
    program_ = static_cast<ObjectHandle>(result);
    // The handle is kept both here, for run(), and in the runtime's own program field.
    rt_->program = program_;
  }
  return result;
}

int32_t ProgramHarness::run() {
  // The result is stored so that result() can still answer it after later calls.
  result_ = vespra::run(*rt_, program_, 0, 0, 0);
  return result_;
}

bool ProgramHarness::ended() const { return rt_->task.ip == 0; }

ExceptionView ProgramHarness::exception(ObjectHandle h) const {
  ExceptionView v;
  // A handle that is not an exception gives the default view, with present false and empty fields.
  if (!isException(*rt_, h)) return v;
  v.present = true;
  v.code = exceptionCode(*rt_, h);
  v.line = exceptionLine(*rt_, h);
  v.file = exceptionFile(*rt_, h);
  v.data = exceptionData(*rt_, h);
  return v;
}

ExceptionView ProgramHarness::trap() const { return exception(rt_->task.trap); }

int32_t ProgramHarness::global(uint32_t offset) const {
  // The offset is in bytes and is added to the base address of the task's global data area.
  return rt_->arena.loadI32(rt_->task.globals + offset);
}

float ProgramHarness::globalFloat(uint32_t offset) const {
  return rt_->arena.loadF32(rt_->task.globals + offset);
}

std::string ProgramHarness::globalText(uint32_t offset) const {
  // The global word holds a string handle, which is resolved through the runtime's string table.
  return rt_->strings.str(static_cast<StringHandle>(global(offset)));
}

}  // namespace vespra::testing

// The run time of one player process: the program's arena, the handle tables, the class registry, the
// object store and the process-wide state that native code reads and writes.
//
// There is one program per process; a Runtime holds everything that program can reach, so tests can
// make as many as they like, one after another, in one process.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/arena.h"
#include "core/fast_code.h"
#include "core/pending_error.h"
#include "core/resource_table.h"
#include "core/string_table.h"
#include "core/task_state.h"
#include "core/types.h"

namespace vespra {

class ClassTable;
class GlobalFunctionTable;
class ObjectStore;

struct Runtime {
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Arena arena;
  StringTable strings;
  ResourceTable resources;
  std::unique_ptr<ClassTable> classes;
  std::unique_ptr<GlobalFunctionTable> globals;
  std::unique_ptr<ObjectStore> objects;

  TaskState task;  // the program's main task and trap state
  FastCode fast;   // the decoded form of the task's code the interpreter runs
  PendingError error;
  bool callFailed = false;        // the last call-mode run ended with an untrapped (reported) error
  bool stopFlag = false;
  ObjectHandle program = 0;       // the running program object; 0 while none runs
  ObjectHandle currentOwner = 0;  // stamped on everything created from now on
  int32_t exitCode = 0;
  bool debugMode = false;
  ObjectHandle focusObject = 0;
  bool applicationActive = false;
  char fieldDelimiter = 0;
  std::string playerDirectory;    // with its trailing '/'

  // An object the player makes on first use and keeps for the program (the system charset and icon
  // set); the record's serial tells it from a later object that reuses the handle.
  struct KeptObject {
    ObjectHandle handle = 0;
    uint32_t serial = 0;
  };
  KeptObject systemCharset, systemIcons;

  // Makes owner the current owner of new strings, resources, classes and objects.
  void setCurrentOwner(ObjectHandle owner);
};

}  // namespace vespra

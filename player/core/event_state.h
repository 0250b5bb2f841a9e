// Native state of the program's object lists, hooks, message queue and input, kept in its TaskState.
// None of it lives in arena memory, so no script write can reach it.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>

#include "collections/list_core.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

// Called as hook(program, object) when an object's visible or running flag changes. A hook reports
// failure through the PendingError.
using ObjectHook = void (*)(Runtime& rt, ObjectHandle program, ObjectHandle object);

// The 224 key-down bits indexed by Win32 virtual-key code, and the two lock toggles.
struct KeyState {
  static constexpr int kKeys = 224;
  std::bitset<kKeys> down;
  bool numLock = false;
  bool capsLock = false;

  bool isDown(int vk) const { return vk >= 0 && vk < kKeys && down[vk]; }
  void set(int vk, bool isDown) {
    if (vk >= 0 && vk < kKeys) down[vk] = isDown;
  }
};

// Where the mouse is and what it pressed; written by the window procedure and the frame loop.
struct PointerState {
  bool mouseFeedback = false;
  int32_t mouseX = 0, mouseY = 0;
  int32_t mouseDesktopX = 0, mouseDesktopY = 0;
  int32_t clientWidth = 0, clientHeight = 0;
  ObjectHandle mouseOverEntity = 0;
  int32_t mouseOverNode = 0;
  bool buttonDown = false;
  ObjectHandle pressedEntity = 0;
  int32_t pressedNode = 0;
  int32_t pressedX = 0, pressedY = 0;
};

// Services of the screen that the window procedure calls; installed by the scene, none by default.
struct ScreenHooks {
  void (*pick)(Runtime& rt) = nullptr;                              // updates mouseOverEntity/Node
  void (*resize)(Runtime& rt, int32_t width, int32_t height) = nullptr;  // the viewport
};

struct ProgramEvents {
  ObjectHook showHook = nullptr;
  ObjectHook hideHook = nullptr;
  ObjectHook startHook = nullptr;
  ObjectHook stopHook = nullptr;
  // Shared pointers keep TaskState copyable; the lists belong to the one program.
  std::shared_ptr<ListCore> shownList = std::make_shared<ListCore>();
  std::shared_ptr<ListCore> updateList = std::make_shared<ListCore>();  // running children of the program
  std::shared_ptr<ListCore> messageQueue = std::make_shared<ListCore>();  // one reference per message
  KeyState keys;
  PointerState pointer;
  ScreenHooks screen;
  bool quitPosted = false;  // the window quit message: the program stops at the end of this frame
};

}  // namespace vespra

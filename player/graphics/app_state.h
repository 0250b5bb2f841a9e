// The native state of a scene program (`%app`) object. The instance keeps its 188 bytes; the fields
// live here so that no script write can change them.
#pragma once
#include <cstdint>
#include <memory>

#include "collections/list_core.h"
#include "core/object_store.h"

namespace vespra {

struct Runtime;

enum SceneMode : int32_t { kNoSceneMode = 0, kScene2d = 1, kScene3d = 2 };

struct AppState : NativeState {
  uint32_t flags = 0;
  int32_t autosort2dSign = 1;
  int32_t autosort3dSign = 1;
  uint32_t paper = 0xFF000000u;
  int32_t sceneMode = kNoSceneMode;
  ListCore lightList;         // shown lights, at most 8 (the 3D scene)
  ObjectHandle fog = 0;       // the shown fog, 0 for none
  int32_t entity3dCount = 0;  // shown 3D entities whose parent is the program
  ListCore entity3dList;
  int32_t entityCount = 0;    // shown 2D entities whose parent is the program
  ListCore entityList;
};

// The state of a %app object (or of a script class derived from it); null for anything else.
AppState* appState(Runtime& rt, ObjectHandle app);

// Sets up a new %app program object: its state, hooks, shown and running flags and the focus.
bool setupApp(Runtime& rt, ObjectHandle app);

}  // namespace vespra

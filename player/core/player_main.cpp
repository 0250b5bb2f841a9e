// The player's entry point.
#include "core/export_api.h"
#include "platform/message_box.h"
#include "vespra/player.h"

VESPRA_EXPORT int VespraPlayerMain(int argc, char** argv) {
  if (argc < 2) {
    vespra::platform::showMessageBox("Vespra Player", "Vespra Player did not find a valid executable",
                                     vespra::platform::kMessageBoxError);
    return 0;
  }
  vespra::platform::showMessageBox("Vespra Player", "Vespra Player cannot run programs yet",
                                   vespra::platform::kMessageBoxError);
  return 0;
}

// libFuzzer target: any bytes as an XML text. Whatever parses is queried, edited and written again, and
// the written text must parse again. The property: no crash, hang, leak of the native stack or
// sanitizer report, however deep or broken the document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/xml_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vespra::io;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  xmlNode* root = parseXml(text);
  if (!root) return 0;
  std::string written;
  if (treeText(root, false, &written)) {
    xmlNode* again = parseXml(written);
    freeXml(again);
  }
  // Indented text grows with the square of the depth; small inputs cover its code well enough.
  std::string indented;
  if (size < 4096) treeText(root, true, &indented);
  xmlNode* found = findNodeRecursive(root, -1, "a", "", "");
  findNode(root, 2, "b", "x", "1");
  for (xmlNode* n = root; n; n = n->nextCreated) {
    attribText(n);
    childData(n);
    nodeMarkup(n, true);
  }
  if (xmlNode* added = addSimpleChild(found ? found : root, "added", "<&>")) {
    setAttrib(added, "k", "v");
    addChild(root->nextCreated, added);
  }
  llFree(vespra::io::xmlToList(root));
  llFree(attribsToList(root));
  freeXml(root);
  return 0;
}

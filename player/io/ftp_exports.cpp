// The exported ftp routine family: wrappers that turn byte strings and zero-terminated strings into
// views for the FTP client and its results into byte strings, lists or the Z buffer.
#include <string>
#include <vector>

#include "core/export_api.h"
#include "io/byte_string.h"
#include "io/ftp_client.h"
#include "io/ll_library.h"
#include "vespra/ftp.h"

using namespace vespra::io;

namespace {

// Owns the text behind every pointer the Z routines of this file return: the status message, the
// current directory and the joined listings.
ZBuffer gZ;

std::string zArg(const char* text) {
  // Every Z routine passes its strings through here, so surrounding spaces are removed: " /pub "
  // becomes "/pub".
  std::string_view v = zView(text);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

// The non-Z routines take their byte-string arguments through TakenByteString and work on the
// std::string copy.
std::string taken(char* text) { return std::string(TakenByteString(text).text()); }

ftp::Progress progressOf(ftpProgress callback) {
  // A null callback gives an empty Progress, which the client skips. Otherwise the C string handed
  // to the callback lives only for the duration of that call.
  if (!callback) return {};
  return [callback](const std::string& text) { callback(text.c_str()); };
}

// The elements as a list of items named by their index; the caller's old list is freed.
void storeList(llItem** list, const std::vector<std::string>& elements) {
  // With no out pointer nothing is stored. Otherwise the old list is freed and each element
  // becomes an item named by its index, such as "0", "1", "2".
  if (!list) return;
  llFree(*list);
  llItem* first = nullptr;
  for (size_t i = 0; i < elements.size(); ++i) {
    llItem* item = listAdd(first, std::to_string(i), elements[i]);
    // listAdd walks to the end and returns the new item. Only the first item returned is kept as
    // the head.
    if (!first) first = item;
  }
  *list = first;
}

// Elements from 1 on, without the empty ones before the first text, joined by CR.
std::string joined(const std::vector<std::string>& elements) {
  std::string text;
  bool started = false;
  for (size_t i = 1; i < elements.size(); ++i) {
    // Example: the full listing {"", ".", "..", "a"} gives ".\r..\ra". The names listing {"", "",
    // "", "x", "y"} gives "x\ry".
    if (!started && elements[i].empty()) continue;
    if (started) text += '\r';
    text += elements[i];
    started = true;
  }
  return text;
}

int32_t list(int32_t connection, const std::string& host, ftp::ListKind kind, llItem** out) {
  std::vector<std::string> elements;
  const int32_t n = ftp::getList(connection, host, kind, &elements);
  // The caller's list is replaced even when the listing fails, then holding the three empty
  // elements. A failure returns 0, not -1.
  storeList(out, elements);
  return n < 0 ? 0 : n;
}

int32_t listZ(int32_t connection, const char* host, ftp::ListKind kind, const char** text) {
  std::vector<std::string> elements;
  const int32_t n = ftp::getList(connection, zArg(host), kind, &elements);
  // A failed listing gives an empty Z text.
  if (text) *text = gZ.hold(n < 0 ? std::string() : joined(elements));
  return n < 0 ? 0 : n;
}

}  // namespace

VESPRA_EXPORT int32_t ftpConnect(char* host, char* user, char* password) {
  // All three arguments are copied into std::string before the connection attempt starts.
  const std::string h = taken(host), u = taken(user), p = taken(password);
  return ftp::connect(h, ftp::kPort, u, p);
}
VESPRA_EXPORT int32_t ftpConnectZ(const char* host, const char* user, const char* password) {
  return ftp::connect(zArg(host), ftp::kPort, zArg(user), zArg(password));
}
VESPRA_EXPORT int32_t ftpConnectPort(char* host, char* user, char* password, int32_t port) {
  const std::string h = taken(host), u = taken(user), p = taken(password);
  return ftp::connect(h, port, u, p);
}
VESPRA_EXPORT int32_t ftpConnectPortZ(const char* host, const char* user, const char* password, int32_t port) {
  return ftp::connect(zArg(host), port, zArg(user), zArg(password));
}
VESPRA_EXPORT void ftpQuit(int32_t connection) { ftp::quit(connection); }

// This reports the last step on any connection, not only on the one the script used last.
VESPRA_EXPORT int32_t ftpGetLastStatusCode(void) { return ftp::lastStatus().code; }
VESPRA_EXPORT char* ftpGetLastStatusMsg(void) { return makeByteString(ftp::lastStatus().message); }
VESPRA_EXPORT const char* ftpGetLastStatusMsgZ(void) { return gZ.hold(ftp::lastStatus().message); }

VESPRA_EXPORT void ftpSetAscii(int32_t connection) { ftp::setType(connection, false); }
VESPRA_EXPORT void ftpSetBinary(int32_t connection) { ftp::setType(connection, true); }

VESPRA_EXPORT int32_t ftpChangeDir(int32_t connection, char* directory) {
  // The byte-string CWD also trims surrounding spaces through zArg. The byte-string MKD, RMD and
  // DELE pass their text as given.
  return ftp::command(connection, "CWD", zArg(taken(directory).c_str()), 250);
}
VESPRA_EXPORT int32_t ftpChangeDirZ(int32_t connection, const char* directory) {
  return ftp::command(connection, "CWD", zArg(directory), 250);
}
VESPRA_EXPORT int32_t ftpMakeDir(int32_t connection, char* directory) {
  return ftp::command(connection, "MKD", taken(directory), 257);
}
VESPRA_EXPORT int32_t ftpMakeDirZ(int32_t connection, const char* directory) {
  return ftp::command(connection, "MKD", zArg(directory), 257);
}
VESPRA_EXPORT int32_t ftpRemoveDir(int32_t connection, char* directory) {
  return ftp::command(connection, "RMD", taken(directory), 250);
}
VESPRA_EXPORT int32_t ftpRemoveDirZ(int32_t connection, const char* directory) {
  return ftp::command(connection, "RMD", zArg(directory), 250);
}
VESPRA_EXPORT int32_t ftpDeleteFile(int32_t connection, char* name) {
  return ftp::command(connection, "DELE", taken(name), 250);
}
VESPRA_EXPORT int32_t ftpDeleteFileZ(int32_t connection, const char* name) {
  return ftp::command(connection, "DELE", zArg(name), 250);
}
VESPRA_EXPORT int32_t ftpMoveOrRename(int32_t connection, char* from, char* to) {
  const std::string f = taken(from), t = taken(to);
  return ftp::moveOrRename(connection, f, t);
}
VESPRA_EXPORT int32_t ftpMoveOrRenameZ(int32_t connection, const char* from, const char* to) {
  return ftp::moveOrRename(connection, zArg(from), zArg(to));
}

VESPRA_EXPORT char* ftpCurDir(int32_t connection) {
  std::string directory;
  // The result is ignored; a failure or a reply without quotes gives an empty string.
  ftp::currentDirectory(connection, &directory);
  return makeByteString(directory);
}
VESPRA_EXPORT const char* ftpCurDirZ(int32_t connection) {
  std::string directory;
  ftp::currentDirectory(connection, &directory);
  return gZ.hold(directory);
}

VESPRA_EXPORT int32_t ftpGetFile(int32_t connection, ftpProgress progress, char* host, char* remote, char* local) {
  const std::string h = taken(host), r = taken(remote), l = taken(local);
  return ftp::getFile(connection, progressOf(progress), h, r, l);
}
VESPRA_EXPORT int32_t ftpGetFileZ(int32_t connection, ftpProgress progress, const char* host, const char* remote,
                                  const char* local) {
  return ftp::getFile(connection, progressOf(progress), zArg(host), zArg(remote), zArg(local));
}
VESPRA_EXPORT int32_t ftpGetFileToMemory(int32_t connection, ftpProgress progress, char* host, char* remote,
                                         char** text) {
  const std::string h = taken(host), r = taken(remote);
  // The caller's old text is freed and nulled before the download, so a failure or an empty file
  // leaves null.
  if (text) {
    freeByteString(*text);
    *text = nullptr;
  }
  std::string content;
  const bool done = ftp::getFileToMemory(connection, progressOf(progress), h, r, &content);
  if (done && text && !content.empty()) *text = makeByteString(content);
  return done;
}
VESPRA_EXPORT int32_t ftpPutFile(int32_t connection, ftpProgress progress, char* host, char* remote, char* local) {
  const std::string h = taken(host), r = taken(remote), l = taken(local);
  return ftp::putFile(connection, progressOf(progress), h, r, l);
}
VESPRA_EXPORT int32_t ftpPutFileZ(int32_t connection, ftpProgress progress, const char* host, const char* remote,
                                  const char* local) {
  return ftp::putFile(connection, progressOf(progress), zArg(host), zArg(remote), zArg(local));
}

VESPRA_EXPORT int32_t ftpGetList(int32_t connection, char* host, llItem** out) {
  return list(connection, taken(host), ftp::ListKind::kFull, out);
}
VESPRA_EXPORT int32_t ftpGetListZ(int32_t connection, const char* host, const char** text) {
  return listZ(connection, host, ftp::ListKind::kFull, text);
}
VESPRA_EXPORT int32_t ftpGetFileList(int32_t connection, char* host, llItem** out) {
  return list(connection, taken(host), ftp::ListKind::kFiles, out);
}
VESPRA_EXPORT int32_t ftpGetFileListZ(int32_t connection, const char* host, const char** text) {
  return listZ(connection, host, ftp::ListKind::kFiles, text);
}
VESPRA_EXPORT int32_t ftpGetDirList(int32_t connection, char* host, llItem** out) {
  return list(connection, taken(host), ftp::ListKind::kDirectories, out);
}
VESPRA_EXPORT int32_t ftpGetDirListZ(int32_t connection, const char* host, const char** text) {
  return listZ(connection, host, ftp::ListKind::kDirectories, text);
}
// The "2" routines list with NLST (ListKind::kNames), so the elements are bare names.
VESPRA_EXPORT int32_t ftpGetFileList2(int32_t connection, char* host, llItem** out) {
  return list(connection, taken(host), ftp::ListKind::kNames, out);
}
VESPRA_EXPORT int32_t ftpGetFileList2Z(int32_t connection, const char* host, const char** text) {
  return listZ(connection, host, ftp::ListKind::kNames, text);
}

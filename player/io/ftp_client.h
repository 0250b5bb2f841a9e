// The FTP client behind the exported ftp family and the ftp class: a control connection per logged-in
// session, passive-mode data connections, whole multi-line replies, and one process-wide last status.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vespra::io::ftp {

constexpr int kPort = 21;
constexpr int kTimeoutMs = 60000;

struct Status {
  int32_t code = 0;
  std::string message;
};
const Status& lastStatus();
// The status from a reply line: the code is the value of its first three characters (0 when they are
// no number), the message the rest without surrounding spaces.
void setStatusFromLine(std::string_view line);
// A local failure: number (three digits at least) + " " + message, read back by the rule above.
void publish(int number, std::string_view message);

// The time-out of every connection opened from now on, and the port the ftp class logs in at (21;
// tests use a free one).
void setTimeoutMs(int ms);
void setScriptPort(int port);
int scriptPort();

// Logs in; the connection number, or -1 with the last status telling why.
int32_t connect(const std::string& host, int port, const std::string& user, const std::string& password);
void quit(int32_t connection);
// Closes the control connection without a word to the server (a run time going away must not wait
// on one that no longer answers).
void disconnect(int32_t connection);
void setType(int32_t connection, bool binary);

// A command whose reply code decides: true when it equals want.
bool command(int32_t connection, std::string_view verb, std::string_view argument, int32_t want);
// "PWD": the directory between the first two double quotes of a 257 reply; false otherwise.
bool currentDirectory(int32_t connection, std::string* directory);
bool moveOrRename(int32_t connection, std::string_view from, std::string_view to);

// Progress of a transfer, as "done of total" (null: none shown).
using Progress = std::function<void(const std::string& text)>;

// Downloads into the file at a local OS path, which is replaced only by a complete download.
bool getFile(int32_t connection, const Progress& progress, const std::string& host, std::string_view remote,
             const std::string& localPath);
bool getFileToMemory(int32_t connection, const Progress& progress, const std::string& host,
                     std::string_view remote, std::string* content);
bool putFile(int32_t connection, const Progress& progress, const std::string& host, std::string_view remote,
             const std::string& localPath);

// Listings as arrays of texts from element 0; the result is the highest element index, -1 when the
// listing did not complete (the array then holds three empty elements). kFull: ".", ".." and the
// lines; kNames: two empty elements, then the names; kFiles, kDirectories: the matching lines from
// element 1.
enum class ListKind { kFull, kFiles, kDirectories, kNames };
int32_t getList(int32_t connection, const std::string& host, ListKind kind, std::vector<std::string>* elements);

}  // namespace vespra::io::ftp

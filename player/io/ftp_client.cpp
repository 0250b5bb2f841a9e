/*
 * Speaks FTP over one control connection per logged-in session and moves file bodies and listings
 * over passive-mode data connections. Sessions live in gConnections under a number from
 * claimOpenNumber, and every public call finds its session through find. Each command goes out
 * through send; ask pairs it with readReply. Every reply and every local failure overwrites the
 * single gStatus through setStatusFromLine or publish, so the status belongs to whichever
 * connection acted last. Transfers keep one order: TYPE, PASV and the data connection, the
 * transfer verb, the data, closing the data connection, then the server's final reply.
 */
#include "io/ftp_client.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "io/open_numbers.h"
#include "platform/file_system.h"
#include "platform/tcp.h"

namespace vespra::io::ftp {
namespace {

using platform::NetRead;
using platform::TcpStream;

// Bytes asked of the data connection per receive, and the size of each block putFile reads from
// the local file and sends.
constexpr size_t kChunk = 8192;
constexpr size_t kMostReplyLines = 10000;  // a reply that never ends is cut off, not waited on for ever
// Limit passed to readLine for every reply line and every listing line.
constexpr size_t kMostLineBytes = 64 * 1024;

// Shared by all connections. openData, expectedSize and currentDirectory parse the reply text back
// out of it right after ask, before any later step overwrites it.
Status gStatus;
// Applied when each control or data connection is opened, so setTimeoutMs affects only connections
// opened afterwards.
int gTimeoutMs = kTimeoutMs;
int gScriptPort = kPort;

struct Connection {
  TcpStream control;
};
// Holds only logged-in sessions. Erasing an entry destroys its Connection along with the control
// stream.
std::map<int32_t, std::unique_ptr<Connection>> gConnections;

// A number never issued, or already quit or disconnected, gives null and status EBADF "Not
// connected", so callers can simply return.
Connection* find(int32_t number) {
  const auto it = gConnections.find(number);
  if (it != gConnections.end()) return it->second.get();
  publish(EBADF, "Not connected");
  return nullptr;
}

// Strips spaces only, not tabs. An all-space view becomes empty.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The three-digit code a reply line starts with, or 0.
int32_t codeOf(std::string_view line) {
  // Example: "226 Transfer complete" gives 226. "22x ok" or a line shorter than three characters
  // gives 0.
  if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2])) return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// A whole reply: a line "ddd-..." opens a multi-line reply that runs to the line starting "ddd "
// (RFC 959); the last line gives the status. 0 when no complete reply arrived.
int32_t readReply(Connection& c) {
  std::string line;
  // A closed, timed-out or failed read counts as no reply, and the status code becomes 0.
  if (c.control.readLine(&line, kMostLineBytes) != NetRead::kData) {
    publish(0, "No reply from the server");
    return 0;
  }
  const int32_t code = codeOf(line);
  // Only "ddd-" opens a multi-line reply; "ddd " or a bare "ddd" is already the last line. A line
  // without a code is taken as it stands.
  if (code && line.size() > 3 && line[3] == '-') {
    // Example: "150-Opening" gives end "150 ". The loop then skips lines until one starts with
    // "150 " or equals "150", even if the skipped lines carry other codes.
    std::string end = line.substr(0, 3);
    end.push_back(' ');
    for (size_t n = 0;; ++n) {
      // After kMostReplyLines continuation lines with no closing line, the reply is treated as
      // missing (code 0) rather than read further.
      if (n == kMostReplyLines || c.control.readLine(&line, kMostLineBytes) != NetRead::kData) {
        publish(0, "No reply from the server");
        return 0;
      }
      if (line.compare(0, 4, end) == 0 || line == end.substr(0, 3)) break;
    }
  }
  // Only the closing line becomes the status; the text of the earlier lines is dropped.
  setStatusFromLine(line);
  return gStatus.code;
}

// Sends one command line. Text holding CR or LF would smuggle a second command in: refused.
bool send(Connection& c, std::string_view verb, std::string_view argument) {
  // The verb is checked as well, since command passes through verbs it receives from outside.
  if (argument.find_first_of("\r\n") != std::string_view::npos || verb.find_first_of("\r\n") != std::string_view::npos) {
    publish(EINVAL, "Line break in an FTP argument refused");
    return false;
  }
  std::string line(verb);
  if (!argument.empty()) {
    line += ' ';
    line += argument;
  }
  line += "\r\n";
  if (c.control.send(line) != 0) {
    // When the stream recorded no error number, EPIPE is published in its place.
    publish(c.control.lastError() ? c.control.lastError() : EPIPE, "Unable to send to the server");
    return false;
  }
  return true;
}

// Gives 0 when the command could not be sent or no complete reply arrived. Callers compare against
// specific codes, so 0 fails every such test.
int32_t ask(Connection& c, std::string_view verb, std::string_view argument = {}) {
  return send(c, verb, argument) ? readReply(c) : 0;
}

bool isPositive(int32_t code) { return code >= 200 && code <= 299; }
bool isPreliminaryOrPositive(int32_t code) { return code >= 100 && code <= 299; }

// The passive-mode step: "PASV", then a data connection to the caller's host (never to the address
// in the reply) at the port the reply names. False leaves the PASV reply (or the failure) as status.
bool openData(Connection& c, const std::string& host, TcpStream* data) {
  // A positive PASV reply carries "(h1,h2,h3,h4,p1,p2)" somewhere in its text; the first
  // parenthesised group is parsed.
  if (!isPositive(ask(c, "PASV"))) return false;
  const std::string& text = gStatus.message;
  const size_t open = text.find('(');
  const size_t close = open == std::string::npos ? open : text.find(')', open);
  if (close == std::string::npos) return false;
  int fields[6];
  int count = 0;
  int value = -1;
  // The loop includes the closing ')' so it can store the sixth field. Example: "(10,0,0,1,4,1)"
  // gives the fields 10,0,0,1,4,1 and port 4*256+1 = 1025. Each field must be 0 to 255, and only
  // digits, commas and spaces are allowed.
  for (size_t i = open + 1; i <= close; ++i) {
    const char ch = text[i];
    if (isDigit(ch)) {
      value = (value < 0 ? 0 : value * 10) + (ch - '0');
      if (value > 255) return false;
    } else if (ch == ',' || ch == ')') {
      // An empty field, as in ",," or "(,", is rejected, and so is a seventh field.
      if (value < 0 || count == 6) return false;
      fields[count++] = value;
      value = -1;
    } else if (ch != ' ') {
      return false;
    }
  }
  if (count != 6) return false;
  const int port = fields[4] * 256 + fields[5];
  // Port 0 is refused. A failed openPort leaves the PASV reply as the status.
  return port != 0 && data->openPort(host, port, gTimeoutMs) == 0;
}

// The expected size: the number at the start of the reply's first parentheses ("(1234 bytes)").
std::string expectedSize() {
  const std::string& text = gStatus.message;
  const size_t open = text.find('(');
  std::string digits;
  if (open != std::string::npos)
    for (size_t i = open + 1; i < text.size() && isDigit(text[i]) && digits.size() < 18; ++i) digits += text[i];
  return digits.empty() ? "0" : std::to_string(std::stoll(digits));
}

std::string progressText(uint64_t done, const std::string& total) {
  // Example: done 8192 with total "20000" gives "8192 of 20000".
  std::string text = std::to_string(done);
  text.append(" of ");
  text.append(total);
  return text;
}

constexpr int kTransferFailed = -1;  // produce's answer when the server side failed (status set)

// The end of a transfer: the server's final reply is read unless the first one was final already, so
// the conversation stays in step; done only when the data connection ended cleanly and the server
// answered 2xx.
bool finishTransfer(Connection& c, int32_t firstCode, bool clean, int interruption) {
  // A 1xx first reply (such as 150) means one more reply follows the data. A 2xx first reply was
  // already final, and reading again would wait for a reply that never comes.
  const int32_t final = isPositive(firstCode) ? firstCode : readReply(c);
  if (!clean) {
    // If the server already reported a failure (such as 426), that reply stays as the status. The
    // local interruption is published only when the server claimed success or gave no reply.
    if (isPositive(final) || !final) publish(interruption, "Transfer interrupted");
    return false;
  }
  return isPositive(final);
}

// RETR into sink (which answers 0 or an errno value).
bool retrieve(Connection& c, const Progress& progress, const std::string& host, std::string_view remote,
              const std::function<int(std::string_view)>& sink) {
  // The TYPE reply is not checked. A refusal is visible only until the PASV reply replaces the
  // status.
  ask(c, "TYPE", "I");
  TcpStream data;
  if (!openData(c, host, &data)) return false;
  const int32_t code = ask(c, "RETR", remote);
  // A refused RETR (such as 550) leaves the server's reply as the status.
  if (!isPreliminaryOrPositive(code)) return false;
  // Called right after RETR, while gStatus still holds that reply's text.
  const std::string expected = expectedSize();
  uint64_t total = 0;
  std::string chunk;
  bool clean = false;
  int interruption = 0, localError = 0;
  for (;;) {
    const NetRead r = data.receive(kChunk, &chunk);
    // The server closing the data connection is the only clean end, and it marks the end of the
    // file.
    if (r == NetRead::kClosed) {
      clean = true;
      break;
    }
    if (r != NetRead::kData) {
      // ETIMEDOUT on a timeout; otherwise the stream's own error, or ECONNRESET when it recorded
      // none.
      interruption = r == NetRead::kTimedOut ? ETIMEDOUT : (data.lastError() ? data.lastError() : ECONNRESET);
      break;
    }
    // A sink error stops the transfer with interruption still 0. The status finishTransfer may set
    // is then overwritten below by the local error.
    if ((localError = sink(chunk)) != 0) break;
    total += chunk.size();
    if (progress) progress(progressText(total, expected));
  }
  data.close();
  const bool done = finishTransfer(c, code, clean && !localError, interruption);
  // Published after finishTransfer, so the local cause replaces any "Transfer interrupted" status.
  if (localError) publish(localError, "Local File Write Error");
  return done;
}

// "LIST" or "NLST" lines, blank lines left out; false when the listing did not complete.
bool listLines(Connection& c, const std::string& host, bool names, std::vector<std::string>* lines) {
  TcpStream data;
  // Unlike retrieve and putFile, this opens the data connection before sending TYPE A. The TYPE
  // reply is not checked.
  if (!openData(c, host, &data)) return false;
  ask(c, "TYPE", "A");
  const int32_t code = ask(c, names ? "NLST" : "LIST");
  if (!isPreliminaryOrPositive(code)) return false;
  std::string line;
  bool clean = false;
  int interruption = 0;
  for (;;) {
    const NetRead r = data.readLine(&line, kMostLineBytes);
    if (r == NetRead::kClosed) {
      clean = true;
      break;
    }
    if (r != NetRead::kData) {
      interruption = r == NetRead::kTimedOut ? ETIMEDOUT : (data.lastError() ? data.lastError() : ECONNRESET);
      break;
    }
    // Lines are stored untrimmed; only empty or all-space lines are dropped.
    if (!trimmed(line).empty()) lines->push_back(line);
  }
  data.close();
  return finishTransfer(c, code, clean, interruption);
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

const Status& lastStatus() { return gStatus; }

// Example: "250 Okay " gives code 250 and message "Okay". "xyz" gives code 0 and an empty message,
// since nothing follows the first three characters.
void setStatusFromLine(std::string_view line) {
  gStatus.code = codeOf(line);
  gStatus.message.assign(trimmed(line.size() > 3 ? line.substr(3) : std::string_view()));
}

// Example: publish(5, "I/O") builds "005 I/O", which reads back as code 5, message "I/O". A number
// of 0 gives code 0.
void publish(int number, std::string_view message) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d ", number);
  std::string line(digits);
  line.append(message);
  setStatusFromLine(line);
  // codeOf reads only three digits, so for larger numbers the code is replaced by the whole
  // number.
  if (number > 999) gStatus.code = number;  // more digits than a reply code has
}

void setTimeoutMs(int ms) { gTimeoutMs = ms; }
void setScriptPort(int port) { gScriptPort = port; }
int scriptPort() { return gScriptPort; }

// The Connection is stored only after a successful login. Every earlier return drops it through
// the unique_ptr.
int32_t connect(const std::string& host, int port, const std::string& user, const std::string& password) {
  auto c = std::make_unique<Connection>();
  // openPort answers 0 or an error number, which is published.
  if (const int e = c->control.openPort(host, port, gTimeoutMs)) {
    publish(e, "Unable to open socket");
    return -1;
  }
  // Every reply of the greeting must be 220 (one multi-line reply, or several).
  for (;;) {
    std::string line;
    if (c->control.readLine(&line, kMostLineBytes) != NetRead::kData) {
      publish(0, "No reply from the server");
      return -1;
    }
    // Any other greeting, such as 421, fails with that reply as the status.
    if (codeOf(line) != 220) {
      setStatusFromLine(line);
      return -1;
    }
    if (line.size() > 3 && line[3] == '-') {
      // The rest of a multi-line greeting, to its "220 " line.
      bool ended = false;
      for (size_t n = 0; n < kMostReplyLines && !ended; ++n) {
        if (c->control.readLine(&line, kMostLineBytes) != NetRead::kData) break;
        // Lines in between are skipped. Only a line starting "220 ", or a bare "220", ends the
        // greeting.
        ended = line.compare(0, 4, "220 ") == 0 || line == "220";
      }
      if (!ended) {
        publish(0, "No reply from the server");
        return -1;
      }
    }
    setStatusFromLine(line);
    // Every pass ends in break or return, so the loop reads exactly one greeting reply.
    break;
  }
  int32_t code = ask(*c, "USER", user);
  // 331 asks for a password. A server that answers USER with 230 logs in without PASS. Any other
  // code, such as 530, fails with that reply as the status.
  if (code == 331) code = ask(*c, "PASS", password);
  if (code != 230) return -1;
  const int32_t number = claimOpenNumber();
  // claimOpenNumber answers 0 when no number is free.
  if (!number) {
    publish(EMFILE, "Unable to open socket");
    return -1;
  }
  gConnections[number] = std::move(c);
  return number;
}

void quit(int32_t connection) {
  Connection* c = find(connection);
  if (!c) return;
  // The QUIT reply is not checked; the session is dropped whatever the server answered, including
  // no answer.
  ask(*c, "QUIT");
  gConnections.erase(connection);
  releaseOpenNumber(connection);
}

void disconnect(int32_t connection) {
  // erase answers the count removed, so an unknown number releases nothing and leaves the status
  // untouched.
  if (gConnections.erase(connection)) releaseOpenNumber(connection);
}

void setType(int32_t connection, bool binary) {
  if (Connection* c = find(connection)) ask(*c, "TYPE", binary ? "I" : "A");
}

bool command(int32_t connection, std::string_view verb, std::string_view argument, int32_t want) {
  Connection* c = find(connection);
  // Exact equality only. For example, CWD answered with 200 instead of 250 gives false.
  return c && ask(*c, verb, argument) == want;
}

bool currentDirectory(int32_t connection, std::string* directory) {
  directory->clear();
  Connection* c = find(connection);
  if (!c || ask(*c, "PWD") != 257) return false;
  const std::string& text = gStatus.message;
  const size_t first = text.find('"');
  const size_t second = first == std::string::npos ? first : text.find('"', first + 1);
  // Example: the reply '257 "/pub/data" is current' gives "/pub/data". A 257 reply without two
  // quotes still returns true, with an empty directory.
  if (second != std::string::npos) *directory = text.substr(first + 1, second - first - 1);
  return true;
}

bool moveOrRename(int32_t connection, std::string_view from, std::string_view to) {
  Connection* c = find(connection);
  // RNTO is sent only after RNFR gets 350, the reply asking for the new name.
  if (!c || ask(*c, "RNFR", from) != 350) return false;
  return ask(*c, "RNTO", to) == 250;
}

bool getFile(int32_t connection, const Progress& progress, const std::string& host, std::string_view remote,
             const std::string& localPath) {
  Connection* c = find(connection);
  if (!c) return false;
  bool started = false;
  // started shows whether writeFileFrom got as far as calling the callback. A nonzero r before
  // that point is an open failure.
  const int r = platform::writeFileFrom(localPath, [&](const platform::ContentWriter& write) {
    started = true;
    // retrieve has already set the status when it fails. kTransferFailed tells the code below not
    // to publish again.
    return retrieve(*c, progress, host, remote, write) ? 0 : kTransferFailed;
  });
  if (r == 0) return true;
  if (r != kTransferFailed) publish(r, started ? "Local File Write Error" : "Local File Open Error");
  return false;
}

bool getFileToMemory(int32_t connection, const Progress& progress, const std::string& host,
                     std::string_view remote, std::string* content) {
  content->clear();
  Connection* c = find(connection);
  if (!c) return false;
  std::string received;
  const bool done = retrieve(*c, progress, host, remote, [&received](std::string_view bytes) {
    // Caps the content at 0x7fffffff bytes (2147483647). Returning EFBIG ends the transfer as a
    // local write error.
    if (received.size() + bytes.size() > 0x7fffffff) return EFBIG;
    received.append(bytes);
    return 0;
  });
  // On failure content stays empty and the partial bytes are discarded.
  if (done) *content = std::move(received);
  return done;
}

bool putFile(int32_t connection, const Progress& progress, const std::string& host, std::string_view remote,
             const std::string& localPath) {
  Connection* c = find(connection);
  if (!c) return false;
  if (!platform::fileStatus(localPath).exists) {
    publish(1, "Local File Not Found");
    return false;
  }
  platform::OpenFile file;
  uint64_t size = 0;
  int e = file.open(localPath, platform::OpenFile::Access::Read);
  // The size is read once; the loop below sends exactly that many bytes.
  if (!e) e = file.size(&size);
  if (e) {
    publish(e, "Local File Access Error");
    return false;
  }
  ask(*c, "TYPE", "I");
  TcpStream data;
  if (!openData(*c, host, &data)) return false;
  const int32_t code = ask(*c, "STOR", remote);
  if (!isPreliminaryOrPositive(code)) return false;

  std::string chunk(kChunk, '\0');
  uint64_t sent = 0;
  int failure = 0;
  while (sent < size && !failure) {
    // Example: size 20000 gives chunks of 8192, 8192 and 3616 bytes.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size - sent));
    size_t have = 0;
    while (have < want && !failure) {
      size_t got = 0;
      // readAt may deliver fewer bytes than asked. The inner loop keeps reading at offset
      // sent+have until the chunk is full.
      failure = file.readAt(sent + have, chunk.data() + have, want - have, &got);
      if (!failure && got == 0) failure = EIO;  // the file shrank under us
      have += got;
    }
    if (!failure) failure = data.send(std::string_view(chunk.data(), want));
    if (failure) break;
    sent += want;
    // Progress is reported only after full-size chunks. With size 20000 it shows "8192 of 20000"
    // and "16384 of 20000"; the last 3616 bytes report nothing.
    if (want == kChunk && progress) progress(progressText(sent, std::to_string(size)));
  }
  // Closing the data connection is what tells the server the upload ended, so it must come before
  // the final reply is read.
  data.close();
  if (failure) {
    // The server's reply is read only to keep the conversation in step; the publish below then
    // overwrites the status.
    if (!isPositive(code)) readReply(*c);  // the server's word on the broken transfer keeps us in step
    publish(failure, "Transfer interrupted");
    return false;
  }
  const int32_t final = isPositive(code) ? code : readReply(*c);
  if (isPositive(final)) return true;
  // A final code of 0 means readReply already published "No reply from the server".
  if (final) publish(final, "Unable to upload file.");
  return false;
}

int32_t getList(int32_t connection, const std::string& host, ListKind kind, std::vector<std::string>* elements) {
  // Three empty elements are the shape left behind when the listing fails.
  elements->assign(3, std::string());
  Connection* c = find(connection);
  std::vector<std::string> lines;
  // A null c means find has already published EBADF.
  if (!c || !listLines(*c, host, kind == ListKind::kNames, &lines)) return -1;
  if (kind == ListKind::kNames) {
    for (std::string& l : lines) elements->push_back(std::move(l));
    // Names start at element 3. For example, two names give five elements and the result 4.
    return static_cast<int32_t>(elements->size() - 1);
  }
  // Unix-style LIST lines for "." and ".." end in " ." or " ..". They are removed for every kind
  // but kNames, and kFull puts them back as plain "." and "..".
  std::erase_if(lines, [](const std::string& l) { return endsWith(l, " ..") || endsWith(l, " ."); });
  if (kind == ListKind::kFull) {
    (*elements)[1].assign(1, '.');
    (*elements)[2].assign(2, '.');
    for (std::string& l : lines) elements->push_back(std::move(l));
    return static_cast<int32_t>(elements->size() - 1);
  }
  // kFiles and kDirectories restart from one empty element, so matching lines start at element 1.
  elements->assign(1, std::string());
  for (std::string& l : lines) {
    const char first = l.empty() ? '\0' : l[0];
    // The first character of a Unix-style LIST line is the entry type: '-' for a regular file, 'd'
    // for a directory. Other types, such as 'l', go into neither list.
    if (kind == ListKind::kFiles ? first == '-' : (first == 'd' || first == 'D')) elements->push_back(std::move(l));
  }
  return static_cast<int32_t>(elements->size() - 1);
}

}  // namespace vespra::io::ftp

// Class `ftp`: one logged-in FTP session for scripts; a failing operation raises 800 with the server's
// (or the local) status message.
#include <memory>
#include <string>
#include <vector>

#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "io/ftp_client.h"
#include "platform/paths.h"

namespace vespra {
namespace {

// mirror stores the connection id here only when the instance has at least kInstanceBytes.
constexpr uint32_t kConnectionOffset = 0;
constexpr uint32_t kInstanceBytes = 8;

// A connection of zero means no session. host is kept because listings and transfers pass it along
// with the connection.
struct FtpState : NativeState {
  int32_t connection = 0;
  std::string host;
  ~FtpState() override {
    if (connection) io::ftp::disconnect(connection);  // the destructor method says QUIT; teardown does not wait
  }
};

// State is created on first use, as in the file class. A native state of another class raises
// kErrBadHandle.
FtpState* stateOf(NativeCall& c) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!r) {
    c.raise(kErrNullObject);
    return nullptr;
  }
  if (!r->native) r->native = std::make_unique<FtpState>();
  auto* s = dynamic_cast<FtpState*>(r->native.get());
  if (!s) c.raise(kErrBadHandle);
  return s;
}

void mirror(NativeCall& c, const FtpState& s) {
  const VmAddr d = c.rt.objects->data(c.self);
  if (c.rt.arena.size(d) >= kInstanceBytes) c.rt.arena.storeI32(d + kConnectionOffset, s.connection);
}

// The state of a logged-in object, or null (nothing to do) for one without a connection.
FtpState* sessionOf(NativeCall& c) {
  // Every method that needs a session uses this. Without a connection they raise nothing, and the
  // text-returning ones give "".
  FtpState* s = stateOf(c);
  return s && s->connection ? s : nullptr;
}

// Reads io::ftp::lastStatus at the moment it is called, so it belongs straight after the operation
// whose failure it reports.
void failUnless(NativeCall& c, bool done) {
  if (!done) c.raise(kErrFtp, io::ftp::lastStatus().message);
}

int32_t constructor(NativeCall& c) {
  const std::string host(c.textArg(1)), user(c.textArg(2)), password(c.textArg(3));
  FtpState* s = stateOf(c);
  if (!s) return 0;
  // Running the constructor again on a live object first quits the old session, so only one
  // connection is held.
  if (s->connection) io::ftp::quit(s->connection);
  s->connection = 0;
  const int32_t connection = io::ftp::connect(host, io::ftp::scriptPort(), user, password);
  // A negative id means the connection failed. The object is released and 0 is returned to the
  // script in its place.
  if (connection < 0) {
    c.raise(kErrFtp, io::ftp::lastStatus().message);
    c.rt.objects->release(c.self);  // a session that could not log in does not survive its creation
    c.returnInt(0);
    return 0;
  }
  s->connection = connection;
  s->host = host;
  mirror(c, *s);
  return 0;
}

int32_t chdir(NativeCall& c) {
  const std::string directory(c.textArg(1));
  // Success requires reply code 250 for CWD; mkdir expects 257 and removefile expects 250.
  if (FtpState* s = sessionOf(c)) failUnless(c, io::ftp::command(s->connection, "CWD", directory, 250));
  return 0;
}

int32_t curdir(NativeCall& c) {
  FtpState* s = sessionOf(c);
  if (!s) {
    c.returnText({});
    return 0;
  }
  std::string directory;
  if (io::ftp::currentDirectory(s->connection, &directory))
    c.returnText(directory);
  else
    failUnless(c, false);
  return 0;
}

int32_t listing(NativeCall& c, io::ftp::ListKind kind) {
  FtpState* s = sessionOf(c);
  if (!s) {
    c.returnText({});
    return 0;
  }
  std::vector<std::string> elements;
  if (io::ftp::getList(s->connection, s->host, kind, &elements) < 0) {
    failUnless(c, false);
    return 0;
  }
  std::string text;
  // Starts at index 1, so the first element from getList is not returned. Each remaining entry is
  // followed by one NUL, matching the local listing format.
  for (size_t i = 1; i < elements.size(); ++i) {
    text += elements[i];
    text += '\0';
  }
  c.returnText(text);
  return 0;
}

int32_t getdirlist(NativeCall& c) { return listing(c, io::ftp::ListKind::kDirectories); }
int32_t getfilelist(NativeCall& c) { return listing(c, io::ftp::ListKind::kFiles); }

int32_t getfile(NativeCall& c) {
  const std::string remote(c.textArg(1)), local(c.textArg(2));
  if (FtpState* s = sessionOf(c))
    failUnless(c, io::ftp::getFile(s->connection, {}, s->host, remote, platform::nativePath(local)));
  return 0;
}

int32_t putfile(NativeCall& c) {
  const std::string remote(c.textArg(1)), local(c.textArg(2));
  if (FtpState* s = sessionOf(c))
    failUnless(c, io::ftp::putFile(s->connection, {}, s->host, remote, platform::nativePath(local)));
  return 0;
}

int32_t mkdir(NativeCall& c) {
  const std::string directory(c.textArg(1));
  if (FtpState* s = sessionOf(c)) failUnless(c, io::ftp::command(s->connection, "MKD", directory, 257));
  return 0;
}

int32_t removefile(NativeCall& c) {
  const std::string name(c.textArg(1));
  if (FtpState* s = sessionOf(c)) failUnless(c, io::ftp::command(s->connection, "DELE", name, 250));
  return 0;
}

int32_t movefile(NativeCall& c) {
  const std::string from(c.textArg(1)), to(c.textArg(2));
  if (FtpState* s = sessionOf(c)) failUnless(c, io::ftp::moveOrRename(s->connection, from, to));
  return 0;
}

// Quits and zeroes the connection, so the FtpState destructor later finds nothing to disconnect.
int32_t destructor(NativeCall& c) {
  if (FtpState* s = sessionOf(c)) {
    io::ftp::quit(s->connection);
    s->connection = 0;
    mirror(c, *s);
  }
  return 0;
}

// Clears only the host. A connection still open is left for the FtpState destructor to disconnect.
int32_t free(NativeCall& c) {
  if (FtpState* s = stateOf(c)) s->host.clear();
  return 0;
}

// Each script signature is bound to its handler; constructor takes host, user and password in that
// order.
const NativeBindings kBindings{
    {"ftp", ":chdir(string)", chdir},
    {"ftp", "string:curdir()", curdir},
    {"ftp", "string:getdirlist()", getdirlist},
    {"ftp", ":getfile(string,string)", getfile},
    {"ftp", "string:getfilelist()", getfilelist},
    {"ftp", ":mkdir(string)", mkdir},
    {"ftp", ":movefile(string,string)", movefile},
    {"ftp", ":putfile(string,string)", putfile},
    {"ftp", ":removefile(string)", removefile},
    {"ftp", ":constructor(string,string,string)", constructor},
    {"ftp", ":destructor()", destructor},
    {"ftp", ":free()", free},
};

}  // namespace
}  // namespace vespra

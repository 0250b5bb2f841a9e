// Class `tcp`: a blocking TCP client stream for scripts.
#include <cerrno>
#include <memory>
#include <string>

#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "io/open_numbers.h"
#include "platform/tcp.h"

namespace vespra {
namespace {

constexpr int32_t kErrTcpTimeout = 600;
constexpr int32_t kErrTcpAlreadyOpen = 601;
constexpr int32_t kErrTcpNotOpen = 602;
// Used only when opening the stream.
constexpr int kTimeoutMs = 30000;

// Instance words as the class's layout shows them; the native state is what counts.
constexpr uint32_t kOpenFlagOffset = 0;
constexpr uint32_t kNumberOffset = 4;
constexpr uint32_t kPortOffset = 8;
// mirror writes three 32-bit words at these offsets and skips writing when the instance data is
// smaller than kInstanceBytes.
constexpr uint32_t kInstanceBytes = 16;

// Native state of one tcp object: number is nonzero exactly while the stream is open. close() runs
// from the destructor too, so an object dropped while open still gives its number back; a second
// close releases 0, which releaseOpenNumber ignores.
struct TcpState : NativeState {
  platform::TcpStream stream;
  int32_t number = 0;
  int32_t port = 0;
  std::string host;

  ~TcpState() override { close(); }
  void close() {
    stream.close();
    io::releaseOpenNumber(number);
    number = 0;
    port = 0;
    host.clear();
  }
};

// Creates the TcpState on first use. Raises kErrNullObject for an unknown object and kErrBadHandle
// when the record already holds another kind of native state, returning null in both cases.
TcpState* stateOf(NativeCall& c) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!r) {
    c.raise(kErrNullObject);
    return nullptr;
  }
  if (!r->native) r->native = std::make_unique<TcpState>();
  auto* s = dynamic_cast<TcpState*>(r->native.get());
  if (!s) c.raise(kErrBadHandle);
  return s;
}

// Copies open flag, number and port into the script-visible instance words so script code reading
// the fields sees the current state.
void mirror(NativeCall& c, const TcpState& s) {
  const VmAddr d = c.rt.objects->data(c.self);
  if (c.rt.arena.size(d) < kInstanceBytes) return;
  c.rt.arena.storeI32(d + kOpenFlagOffset, s.number ? 1 : 0);
  c.rt.arena.storeI32(d + kNumberOffset, s.number);
  c.rt.arena.storeI32(d + kPortOffset, s.port);
}

// Used by read, recv, send, writeln and eof: an object whose number is 0 raises kErrTcpNotOpen.
TcpState* openStateOf(NativeCall& c) {
  TcpState* s = stateOf(c);
  if (s && !s->number) {
    c.raise(kErrTcpNotOpen);
    return nullptr;
  }
  return s;
}

int32_t constructor(NativeCall& c) {
  if (TcpState* s = stateOf(c)) mirror(c, *s);
  return 0;
}

// open and openport: a failed open takes nothing and leaves the object as it was.
void openStream(NativeCall& c, const std::string& service, int32_t port, const std::string& host) {
  TcpState* s = stateOf(c);
  if (!s) return;
  if (s->number) {
    c.raise(kErrTcpAlreadyOpen);
    return;
  }
  // The number is claimed before connecting and given back on any failure. With none free, failed
  // is set to EMFILE without connecting, and the script gets kErrTcpTimeout just as for a failed
  // connect.
  const int32_t number = io::claimOpenNumber();
  // A port of 0 or more selects openPort; open passes -1 so the service text is resolved instead.
  const int failed = !number ? EMFILE
                     : port >= 0 ? s->stream.openPort(host, port, kTimeoutMs)
                                 : s->stream.open(host, service, kTimeoutMs);
  if (failed) {
    io::releaseOpenNumber(number);
    c.raise(kErrTcpTimeout);
    return;
  }
  s->number = number;
  // open records port 0, since its port came from a service name.
  s->port = port >= 0 ? port : 0;
  s->host = host;
  mirror(c, *s);
}

int32_t open(NativeCall& c) {
  openStream(c, std::string(c.textArg(1)), -1, std::string(c.textArg(2)));
  return 0;
}

int32_t openport(NativeCall& c) {
  const int32_t port = c.intArg(1);
  // An out-of-range port is refused before any connect: an object already open reports
  // kErrTcpAlreadyOpen as openStream would, any other gets kErrTcpTimeout.
  if (port < 0 || port > 65535) {
    if (TcpState* s = stateOf(c)) c.raise(s->number ? kErrTcpAlreadyOpen : kErrTcpTimeout);
    return 0;
  }
  openStream(c, {}, port, std::string(c.textArg(2)));
  return 0;
}

int32_t read(NativeCall& c) {
  TcpState* s = openStateOf(c);
  if (!s) return 0;
  std::string line;
  const platform::NetRead r = s->stream.readLine(&line);
  if (r == platform::NetRead::kData || r == platform::NetRead::kClosed)
    c.returnText(line);  // at the end of the stream: the empty string
  else
    c.raise(kErrDenied);  // timed out or failed; a partial line stays buffered
  return 0;
}

int32_t recv(NativeCall& c) {
  TcpState* s = openStateOf(c);
  if (!s) return 0;
  const int32_t n = c.intArg(1);
  // A count of 0 or less returns the empty string without touching the stream, so a negative count
  // never reaches the size_t cast below.
  if (n <= 0) {
    c.returnText({});
    return 0;
  }
  std::string bytes;
  if (s->stream.receive(static_cast<size_t>(n), &bytes) == platform::NetRead::kFailed)
    c.raise(kErrDenied);
  else
    c.returnText(bytes);  // closed or timed out: the empty string
  return 0;
}

void sendText(NativeCall& c, std::string text) {
  TcpState* s = openStateOf(c);
  if (s && s->stream.send(text) != 0) c.raise(kErrDenied);
}

int32_t send(NativeCall& c) {
  sendText(c, std::string(c.textArg(1)));
  return 0;
}

int32_t writeln(NativeCall& c) {
  std::string line(c.textArg(1));
  // writeln ends the text with CRLF; write and send share one native that adds nothing.
  line.append("\r\n");
  sendText(c, std::move(line));
  return 0;
}

int32_t eof(NativeCall& c) {
  if (TcpState* s = openStateOf(c)) c.returnBool(s->stream.endOfStream());
  return 0;
}

// Bound to close, destructor and free alike; an object that is not open raises nothing here.
int32_t close(NativeCall& c) {
  if (TcpState* s = stateOf(c)) {
    s->close();
    mirror(c, *s);
  }
  return 0;
}

const NativeBindings kBindings{
    {"tcp", ":close()", close},
    {"tcp", "boolean:eof()", eof},
    {"tcp", ":open(string,string)", open},
    {"tcp", ":openport(int,string)", openport},
    {"tcp", "string:read()", read},
    {"tcp", "string:recv(int)", recv},
    {"tcp", ":send(string)", send},
    {"tcp", ":write(string)", send},
    {"tcp", ":writeln(string)", writeln},
    {"tcp", ":constructor()", constructor},
    {"tcp", ":destructor()", close},
    {"tcp", ":free()", close},
};

}  // namespace
}  // namespace vespra

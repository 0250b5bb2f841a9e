// TCP streams and the tcp class against peers on loopback: lines, byte counts, the peer's close, a
// reset mid-transfer, refused and unresolvable connections, and the errors of the class.
#include <cerrno>
#include <thread>

#include "../core/native_call_fixture.h"
#include "core/builtin_classes.h"
#include "net_fixture.h"
#include "platform/tcp.h"

namespace vespra {
namespace {

using platform::NetRead;
using platform::TcpStream;
using test::Listener;

// A port on 127.0.0.1 that nothing listens at.
int closedPort() {
  // The system picks a free port, and the listener is closed before the port is returned, so a
  // connect made soon after is expected to be refused.
  Listener l;
  return l.port;  // the listener closes on the way out
}

TEST(TcpStream, LinesBytesAndThePeersClose) {
  Listener server;
  std::thread peer([&] {
    const int fd = server.accept();
    EXPECT_EQ(test::readLineFrom(fd), "hello");
    // "abc\r\n" gives "abc" and "de\n" gives "de"; "f\rg\r\n" gives "fg" because the lone CR is
    // dropped; "wxyz" has no line end and is picked up by receive.
    test::sendAll(fd, "abc\r\nde\nf\rg\r\nwxyz");
    // The pause keeps "tail" from arriving together with "wxyz", so receive(10) finds only those
    // four bytes waiting.
    usleep(100000);
    test::sendAll(fd, "tail");
    close(fd);
  });
  TcpStream s;
  ASSERT_EQ(s.openPort("127.0.0.1", server.port, 5000), 0);
  EXPECT_EQ(s.send("hello\r\n"), 0);
  std::string text;
  EXPECT_EQ(s.readLine(&text), NetRead::kData);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(s.readLine(&text), NetRead::kData);
  EXPECT_EQ(text, "de");
  EXPECT_EQ(s.readLine(&text), NetRead::kData);
  EXPECT_EQ(text, "fg") << "carriage returns are dropped wherever they stand";
  EXPECT_EQ(s.receive(10, &text), NetRead::kData);
  EXPECT_EQ(text, "wxyz") << "what is waiting, not what was asked for";
  EXPECT_FALSE(s.endOfStream());
  EXPECT_EQ(s.readLine(&text), NetRead::kData);
  EXPECT_EQ(text, "tail") << "the close ends the last line";
  EXPECT_FALSE(s.endOfStream());
  // Only the read that comes after the last data reports the close and sets endOfStream.
  EXPECT_EQ(s.readLine(&text), NetRead::kClosed);
  EXPECT_TRUE(s.endOfStream());
  peer.join();
}

TEST(TcpStream, TimeOutsResetsAndRefusals) {
  Listener server;
  int held = -1;
  // The peer stores the accepted socket in held; the main thread reads it only after join, then
  // uses it to finish the line and to reset the connection.
  std::thread peer([&] {
    held = server.accept();
    test::sendAll(held, "partial");
  });
  TcpStream s;
  ASSERT_EQ(s.openPort("localhost", server.port, 300), 0) << "a name resolves";
  peer.join();
  std::string text;
  // "partial" has no newline yet, so the line read times out.
  EXPECT_EQ(s.readLine(&text), NetRead::kTimedOut);
  EXPECT_FALSE(s.endOfStream());
  test::sendAll(held, "\n");
  EXPECT_EQ(s.readLine(&text), NetRead::kData);
  EXPECT_EQ(text, "partial") << "a timed-out line keeps its bytes";
  // Nothing is waiting, so the receive times out and leaves text empty.
  EXPECT_EQ(s.receive(5, &text), NetRead::kTimedOut);
  EXPECT_EQ(text, "");
  // Sends a reset; the 50 ms sleep lets it arrive before the next receive.
  test::resetClose(held);
  usleep(50000);
  EXPECT_EQ(s.receive(5, &text), NetRead::kFailed);
  // A 1 MiB send to the reset peer returns a nonzero error, and the test process keeps running.
  EXPECT_NE(s.send(std::string(1 << 20, 'x')), 0) << "a reset peer: an error, no SIGPIPE";

  TcpStream refused;
  // A refused connect returns the errno value itself; failed host and service lookups return the
  // class's own constants.
  EXPECT_EQ(refused.openPort("127.0.0.1", closedPort(), 2000), ECONNREFUSED);
  EXPECT_EQ(refused.openPort("no-such-host.invalid", 80, 2000), TcpStream::kUnknownHost);
  EXPECT_EQ(refused.open("127.0.0.1", "no-such-service", 2000), TcpStream::kUnknownService);
  EXPECT_FALSE(refused.isOpen());
}

// An echo server that answers each line with "echo: " + the line, and resets the connection when it
// reads "reset".
class EchoServer {
 public:
  // The server thread serves one connection at a time. An empty line, "bye", a timeout or the
  // client's close ends a connection with an orderly close; "reset" sends half a line and then a
  // reset. The loop stops when accept times out or stop_ is set.
  EchoServer() {
    thread_ = std::thread([this] {
      for (;;) {
        const int fd = listener.accept(20000);
        // stop_ is checked only after accept returns, which is why the destructor makes a
        // connection to wake the thread.
        if (fd < 0 || stop_) {
          if (fd >= 0) close(fd);
          return;
        }
        for (;;) {
          const std::string line = test::readLineFrom(fd);
          // readLineFrom also returns "" on a timeout or a close, so these end the connection just
          // as an empty line does.
          if (line.empty() || line == "bye") {
            close(fd);
            break;
          }
          if (line == "reset") {
            // The reply has no line end, so the client is in the middle of a line when the reset
            // arrives.
            test::sendAll(fd, "half a li");
            usleep(50000);
            test::resetClose(fd);
            break;
          }
          test::sendAll(fd, "echo: " + line + "\r\n");
        }
      }
    });
  }
  ~EchoServer() {
    stop_ = true;
    TcpStream wake;
    // Without this wake connection, join would wait for the 20 s accept timeout.
    wake.openPort("127.0.0.1", listener.port, 1000);
    thread_.join();
  }
  // The thread starts in the constructor body, after this listener and stop_ have been
  // initialised.
  Listener listener;

 private:
  std::thread thread_;
  bool stop_ = false;
};

// Each test gets its own EchoServer, started before the test and stopped after it.
class TcpClass : public test::NativeCallFixture {
 protected:
  ObjectHandle newTcp() {
    const ObjectHandle t = rt.objects->create(kClassTcp);
    call("tcp", ":constructor()", t);
    return t;
  }
  // Strings are passed as the int32 handles that text() returns.
  int32_t on(ObjectHandle t, std::string_view sig, std::initializer_list<int32_t> args = {}) {
    return call("tcp", sig, t, args);
  }
  std::string textOn(ObjectHandle t, std::string_view sig, std::initializer_list<int32_t> args = {}) {
    return takeText(on(t, sig, args));
  }
  EchoServer echo;
};

TEST_F(TcpClass, TalksLinesWithAServer) {
  const ObjectHandle t = newTcp();
  on(t, ":openport(int,string)", {echo.listener.port, text("127.0.0.1")});
  ASSERT_EQ(rt.error.code, 0);
  // The tests read fields straight from the object's data: offset 8 is checked for the port here,
  // offset 0 after close, and offset 4 after failed opens.
  EXPECT_EQ(rt.arena.loadI32(rt.objects->data(t) + 8), echo.listener.port) << "the port is kept";
  EXPECT_EQ(on(t, "boolean:eof()"), 0);
  on(t, ":writeln(string)", {text("one")});
  EXPECT_EQ(textOn(t, "string:read()"), "echo: one");
  on(t, ":send(string)", {text("tw")});
  on(t, ":write(string)", {text("o\r\n")});
  // send and write add no line end, so the pieces form "two\r\n", and recv returns the raw reply
  // with its CR LF.
  EXPECT_EQ(textOn(t, "string:recv(int)", {100}), "echo: two\r\n");
  on(t, ":writeln(string)", {text("")});  // the empty line: the server says goodbye
  // Once the server has closed, read returns "" without an error, and eof then answers 1.
  EXPECT_EQ(textOn(t, "string:read()"), "");
  EXPECT_EQ(rt.error.code, 0);
  EXPECT_EQ(on(t, "boolean:eof()"), 1);
  on(t, ":open(string,string)", {text("21"), text("127.0.0.1")});
  EXPECT_EQ(rt.error.code, 601) << "already open";
  on(t, ":close()");
  EXPECT_EQ(rt.arena.loadI32(rt.objects->data(t)), 0);

  // A service given as a decimal number.
  on(t, ":open(string,string)", {text(std::to_string(echo.listener.port)), text("localhost")});
  EXPECT_EQ(rt.error.code, 0);
  on(t, ":writeln(string)", {text("three")});
  EXPECT_EQ(textOn(t, "string:read()"), "echo: three");
  on(t, ":writeln(string)", {text("bye")});
}

TEST_F(TcpClass, AResetMidTransferIsAFailedRead) {
  const ObjectHandle t = newTcp();
  on(t, ":openport(int,string)", {echo.listener.port, text("127.0.0.1")});
  on(t, ":writeln(string)", {text("reset")});
  usleep(200000);
  // Only the error code is checked after this read.
  textOn(t, "string:read()");
  EXPECT_EQ(rt.error.code, 101);
  on(t, ":writeln(string)", {text("more")});
  EXPECT_EQ(rt.error.code, 101) << "the stream stays open; sending to a reset peer fails";
  on(t, ":close()");
}

TEST_F(TcpClass, ErrorsOfAClosedOrFailedStream) {
  const ObjectHandle t = newTcp();
  // Closing an object that was never opened is not an error; every read, eof and write call after
  // it reports 602.
  on(t, ":close()");
  EXPECT_EQ(rt.error.code, 0);
  for (const char* sig : {"string:read()", "boolean:eof()"}) {
    on(t, sig);
    EXPECT_EQ(rt.error.code, 602) << sig;
  }
  for (const char* sig : {":send(string)", ":write(string)", ":writeln(string)"}) {
    on(t, sig, {text("x")});
    EXPECT_EQ(rt.error.code, 602) << sig;
  }
  on(t, "string:recv(int)", {5});
  EXPECT_EQ(rt.error.code, 602);

  struct Case {
    std::string service, host;
  } cases[] = {{"no-such-service", "127.0.0.1"}, {"80", "no-such-host.invalid"}, {"", "127.0.0.1"}};
  for (const Case& c : cases) {
    on(t, ":open(string,string)", {text(c.service), text(c.host)});
    EXPECT_EQ(rt.error.code, 600) << c.service << " " << c.host;
  }
  on(t, ":openport(int,string)", {closedPort(), text("127.0.0.1")});
  EXPECT_EQ(rt.error.code, 600) << "refused";
  // 70000 is above the largest TCP port, 65535.
  on(t, ":openport(int,string)", {70000, text("127.0.0.1")});
  EXPECT_EQ(rt.error.code, 600);
  EXPECT_EQ(rt.arena.loadI32(rt.objects->data(t) + 4), 0) << "no number is held after failures";
  on(t, "string:read()");
  // After the failed opens the object is still closed.
  EXPECT_EQ(rt.error.code, 602);
}

}  // namespace
}  // namespace vespra

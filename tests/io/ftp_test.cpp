// The FTP client against real servers on loopback (pyftpdlib and vsftpd, started by the fixture on a
// free port and stopped by their PID) and against a scripted server for the faults real servers do
// not make on demand: dropped and stalled data connections, odd replies, odd greetings.
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "../core/native_call_fixture.h"
#include "core/builtin_classes.h"
#include "core/pending_error.h"
#include "io/ftp_client.h"
#include "net_fixture.h"
#include "platform/tcp.h"

namespace vespra {
namespace {

namespace fs = std::filesystem;
namespace ftp = io::ftp;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
// Overwrites the file in binary mode. The temporary stream is closed at the end of the statement,
// so the content is on disk before the next line reads or uploads it.
void put(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// A temporary directory for the server's files and one for the local side.
struct Dirs {
  // mkdtemp fills in the XXXXXX of the buffer in place and creates a unique directory. Server
  // files and local files then live in separate subdirectories, so a test can tell which side a
  // file reached.
  Dirs() {
    std::string name = (fs::temp_directory_path() / "vespra-ftp-XXXXXX").string();
    root = mkdtemp(name.data());
    fs::create_directory(root / "server");
    fs::create_directory(root / "local");
  }
  // The error_code overload of remove_all keeps the destructor from throwing if some entry cannot
  // be removed.
  ~Dirs() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path server() const { return root / "server"; }
  fs::path local() const { return root / "local"; }
  fs::path root;
};

// Passed to the server script as its greeting. The login must get past every line of it, including
// a third line that begins with a number the way a final reply line would.
constexpr const char* kBanner =
    "Welcome to the test server, where every greeting is longer than one line\r\n"
    "of text\r\n"
    "123 and a line that looks like a code";

class PyFtp : public ::testing::Test {
 protected:
  // dirs is declared before server, so it is built first; the server's command line needs
  // dirs.server() to exist already.
  PyFtp()
      : server({"/usr/bin/python3", SOURCE_DIR "/tests/io/ftp_server.py", dirs.server().string(), kBanner}, true) {
    // The time-out is global client state, so a real server gets 10 s here, and the destructor
    // puts back the default for later tests.
    ftp::setTimeoutMs(10000);
  }
  ~PyFtp() override { ftp::setTimeoutMs(ftp::kTimeoutMs); }
  // Returns the connection handle, or -1 on failure, with lastStatus holding the reply that
  // decided it.
  int32_t login() { return ftp::connect("127.0.0.1", server.port(), "user", "secret"); }

  Dirs dirs;
  test::ServerProcess server;
};

TEST_F(PyFtp, LogsInThroughAMultiLineGreetingAndRunsCommands) {
  // A port of zero or less means the server process never started listening.
  ASSERT_GT(server.port(), 0);
  const int32_t c = login();
  ASSERT_GT(c, 0) << ftp::lastStatus().message;
  EXPECT_EQ(ftp::lastStatus().code, 230);
  std::string dir;
  EXPECT_TRUE(ftp::currentDirectory(c, &dir));
  EXPECT_EQ(dir, "/");
  // command sends the verb and argument and returns true only when the reply code equals the
  // expected one, here 257 for a created directory.
  EXPECT_TRUE(ftp::command(c, "MKD", "sub dir", 257));
  EXPECT_TRUE(ftp::command(c, "CWD", "sub dir", 250));
  EXPECT_TRUE(ftp::currentDirectory(c, &dir));
  EXPECT_EQ(dir, "/sub dir");
  // A refused command still leaves the server's code in lastStatus, here 550.
  EXPECT_FALSE(ftp::command(c, "CWD", "missing", 250));
  EXPECT_EQ(ftp::lastStatus().code, 550);
  EXPECT_TRUE(ftp::command(c, "CWD", "/", 250));

  // A CR LF in an argument would send a second command: refused before anything is sent.
  put(dirs.server() / "victim.txt", "v");
  EXPECT_FALSE(ftp::command(c, "MKD", "x\r\nDELE victim.txt", 257));
  EXPECT_FALSE(ftp::moveOrRename(c, "victim.txt", "y\nDELE victim.txt"));
  // The victim file survives and no x directory appears, so neither the MKD nor the smuggled DELE
  // reached the server.
  EXPECT_TRUE(fs::exists(dirs.server() / "victim.txt"));
  EXPECT_FALSE(fs::exists(dirs.server() / "x"));
  EXPECT_TRUE(ftp::currentDirectory(c, &dir)) << "the conversation is still in step";

  EXPECT_FALSE(ftp::moveOrRename(c, "missing.txt", "other.txt"));
  EXPECT_EQ(ftp::lastStatus().code, 550) << "RNFR refused: no RNTO";
  EXPECT_TRUE(ftp::moveOrRename(c, "victim.txt", "moved.txt"));
  EXPECT_TRUE(fs::exists(dirs.server() / "moved.txt"));
  EXPECT_TRUE(ftp::command(c, "DELE", "moved.txt", 250));
  EXPECT_TRUE(ftp::command(c, "RMD", "sub dir", 250));
  // quit sends QUIT and keeps the 221 reply as the status; after it the handle c no longer refers
  // to a connection.
  ftp::quit(c);
  EXPECT_EQ(ftp::lastStatus().code, 221);
  EXPECT_FALSE(ftp::command(c, "PWD", "", 257)) << "a closed connection";

  // A rejected password gives -1 with the server's 530 kept as the status.
  EXPECT_EQ(ftp::connect("127.0.0.1", server.port(), "user", "wrong"), -1);
  EXPECT_EQ(ftp::lastStatus().code, 530);
  int closedPort = 0;
  {
    // The listener is closed at the end of this block, so its port is free and nothing answers
    // there, which makes the connect below fail at the socket.
    test::Listener gone;
    closedPort = gone.port;
  }
  EXPECT_EQ(ftp::connect("127.0.0.1", closedPort, "user", "secret"), -1);
  EXPECT_EQ(ftp::lastStatus().message, "Unable to open socket");
}

TEST_F(PyFtp, TransfersAndListings) {
  ASSERT_GT(server.port(), 0);
  const int32_t c = login();
  ASSERT_GT(c, 0) << ftp::lastStatus().message;
  // 8193 bytes is one full 8192-byte chunk plus one byte. The values i*7, truncated to char, cover
  // every byte value including zero, so the comparison checks a fully binary transfer.
  std::string data(8193, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  put(dirs.local() / "up.bin", data);
  std::vector<std::string> progress;
  auto record = [&progress](const std::string& t) { progress.push_back(t); };
  EXPECT_TRUE(ftp::putFile(c, record, "127.0.0.1", "up.bin", (dirs.local() / "up.bin").string()));
  // The progress callback receives "sent of total" text; for 8193 bytes only the report after the
  // first chunk appears.
  EXPECT_EQ(progress, (std::vector<std::string>{"8192 of 8193"})) << "one full chunk, then the remainder";
  EXPECT_EQ(slurp(dirs.server() / "up.bin"), data);

  progress.clear();
  put(dirs.local() / "down.bin", "old local content");
  // The host "localhost" is where the data connection goes, so a name as well as a dotted address
  // has to work. The existing local content must be replaced completely.
  EXPECT_TRUE(ftp::getFile(c, record, "localhost", "up.bin", (dirs.local() / "down.bin").string()));
  EXPECT_EQ(slurp(dirs.local() / "down.bin"), data);
  ASSERT_FALSE(progress.empty());
  // Only the sent count is checked; the total after "of " is not.
  EXPECT_EQ(progress.back().substr(0, 8), "8193 of ");

  std::string memory;
  // An empty callback means no progress reports; the download is held in memory instead of a file.
  EXPECT_TRUE(ftp::getFileToMemory(c, {}, "127.0.0.1", "up.bin", &memory));
  EXPECT_EQ(memory, data);
  // A zero-byte remote file must still create an empty local file.
  put(dirs.server() / "empty.txt", "");
  EXPECT_TRUE(ftp::getFile(c, {}, "127.0.0.1", "empty.txt", (dirs.local() / "empty.txt").string()));
  EXPECT_TRUE(fs::exists(dirs.local() / "empty.txt"));
  EXPECT_EQ(fs::file_size(dirs.local() / "empty.txt"), 0u);

  // A refused download leaves the local file as it was.
  EXPECT_FALSE(ftp::getFile(c, {}, "127.0.0.1", "missing.bin", (dirs.local() / "down.bin").string()));
  EXPECT_EQ(ftp::lastStatus().code, 550);
  // down.bin still holds the 8193 bytes from the earlier download.
  EXPECT_EQ(slurp(dirs.local() / "down.bin"), data);
  EXPECT_FALSE(ftp::putFile(c, {}, "127.0.0.1", "x.bin", (dirs.local() / "missing.bin").string()));
  // Local failures use code 1 with a fixed message rather than a server reply code.
  EXPECT_EQ(ftp::lastStatus().code, 1);
  EXPECT_EQ(ftp::lastStatus().message, "Local File Not Found");
  // The parent directory "no dir" does not exist, so the local file cannot be opened.
  EXPECT_FALSE(ftp::getFile(c, {}, "127.0.0.1", "up.bin", (dirs.local() / "no dir" / "x.bin").string()));
  EXPECT_EQ(ftp::lastStatus().message, "Local File Open Error");

  fs::create_directory(dirs.server() / "adir");
  std::vector<std::string> elements;
  // The count excludes element 0, which is always empty. The server directory holds up.bin,
  // empty.txt and adir, plus "." and "..", giving 5 entries.
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kFull, &elements), 5);
  ASSERT_EQ(elements.size(), 6u);
  EXPECT_EQ(elements[0], "");
  EXPECT_EQ(elements[1], ".");
  EXPECT_EQ(elements[2], "..");
  // Files only: up.bin and empty.txt. Each element is a whole long-format line, so the first
  // character is '-' for a plain file.
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kFiles, &elements), 2);
  EXPECT_EQ(elements[0], "");
  EXPECT_EQ(elements[1][0], '-');
  EXPECT_NE(elements[2].find("up.bin"), std::string::npos);
  // Only adir is counted, so "." and ".." are left out of the directory kind.
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kDirectories, &elements), 1);
  EXPECT_NE(elements[1].find("adir"), std::string::npos);
  // The count is still 5, but the "." and ".." slots hold empty strings, and the three bare names
  // follow in listing order.
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kNames, &elements), 5);
  EXPECT_EQ(elements[1], "");
  EXPECT_EQ(elements[2], "");
  EXPECT_EQ(std::vector<std::string>(elements.begin() + 3, elements.end()),
            (std::vector<std::string>{"adir", "empty.txt", "up.bin"}));
  EXPECT_TRUE(ftp::command(c, "CWD", "adir", 250));
  // An empty directory still lists "." and "..", so the count is 2.
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kFull, &elements), 2) << "an empty directory";
  ftp::quit(c);
}

// A scripted FTP server: a greeting, then each command line goes to onCommand, whose answer is sent
// back (raw, line ends included). PASV opens the data listener; data actions run on the control thread.
class FakeFtp {
 public:
  using Handler = std::function<std::string(FakeFtp&, const std::string& line)>;
  // The thread starts at once and serves a single client. It waits up to 20 s for that client,
  // sends the greeting unchanged, records each command line under the lock, then answers it. The
  // loop ends when the read gives an empty line or after the reply to QUIT.
  FakeFtp(std::string greeting, Handler handler) : greeting_(std::move(greeting)), handler_(std::move(handler)) {
    thread_ = std::thread([this] {
      const int fd = control.accept(20000);
      if (fd < 0) return;
      test::sendAll(fd, greeting_);
      for (;;) {
        const std::string line = test::readLineFrom(fd, 20000);
        if (line.empty()) break;
        {
          std::lock_guard<std::mutex> hold(lock_);
          commands_.push_back(line);
        }
        // The handler runs on this thread, so a handler that waits for the data connection holds
        // back its reply until the transfer is done. PASV never reaches the handler.
        const std::string reply = line == "PASV" ? pasvReply() : handler_(*this, line);
        test::sendAll(fd, reply);
        if (line == "QUIT") break;
      }
      close(fd);
    });
  }
  ~FakeFtp() {
    platform::TcpStream wake;  // frees an accept that still waits
    wake.openPort("127.0.0.1", control.port, 1000);
    // The thread uses members of this object, so it must finish before they are destroyed.
    thread_.join();
  }
  // Returns a copy taken under the lock, because the server thread keeps appending.
  std::vector<std::string> commands() {
    std::lock_guard<std::mutex> hold(lock_);
    return commands_;
  }
  // The client's data connection.
  int acceptData() { return data.accept(5000); }
  // The port is split into high and low bytes; for example port 40000 gives 156,64, since 156*256
  // = 39936 and 40000 - 39936 = 64.
  std::string pasvReply() const {
    return "227 Entering Passive Mode (" + pasvAddress + "," + std::to_string(data.port / 256) + "," +
           std::to_string(data.port % 256) + ")\r\n";
  }

  // Both listeners are open from construction, so the data port is known before any PASV is
  // answered.
  test::Listener control, data;
  std::string pasvAddress = "10,1,2,3";  // never used: the client connects to the host it was given

 private:
  std::string greeting_;
  Handler handler_;
  std::thread thread_;
  // Guards commands_ only; the handler and the reply fields are not locked.
  std::mutex lock_;
  std::vector<std::string> commands_;
};

// Answers log-in and TYPE; everything else through more.
FakeFtp::Handler standard(FakeFtp::Handler more) {
  // more is captured by value, so the handler stays valid after standard returns. Commands are
  // matched by prefix with rfind at position 0. The PASS reply continues on a line that starts
  // with spaces.
  return [more](FakeFtp& f, const std::string& line) -> std::string {
    if (line.rfind("USER", 0) == 0) return "331 password please\r\n";
    if (line.rfind("PASS", 0) == 0) return "230-Welcome\r\n  to the fake server\r\n230 ok\r\n";
    if (line.rfind("TYPE", 0) == 0) return "200 type set\r\n";
    if (line == "QUIT") return "221 bye\r\n";
    return more(f, line);
  };
}

class FakeFtpTest : public ::testing::Test {
 protected:
  // A 500 ms time-out lets the 1.2 s stall below run past the client's limit quickly.
  FakeFtpTest() { ftp::setTimeoutMs(500); }
  ~FakeFtpTest() override { ftp::setTimeoutMs(ftp::kTimeoutMs); }
  Dirs dirs;
};

TEST_F(FakeFtpTest, MultiLineRepliesKeepTheConversationInStep) {
  FakeFtp server("220-first\r\n220-second\r\n220 ready\r\n", standard([](FakeFtp&, const std::string& line) {
    // The line " 250 not the end" starts with a space, so it is not the final line; the reply ends
    // only at "250 done".
    if (line.rfind("CWD", 0) == 0) return std::string("250-changed\r\n250-the directory\r\n 250 not the end\r\n250 done\r\n");
    if (line == "PWD") return std::string("257 \"/here\" is current\r\n");
    return std::string("502 no\r\n");
  }));
  const int32_t c = ftp::connect("127.0.0.1", server.control.port, "u", "p");
  ASSERT_GT(c, 0) << ftp::lastStatus().message;
  // The status message comes from the final line of the multi-line PASS reply.
  EXPECT_EQ(ftp::lastStatus().message, "ok");
  EXPECT_TRUE(ftp::command(c, "CWD", "x", 250));
  EXPECT_EQ(ftp::lastStatus().message, "done");
  std::string dir;
  EXPECT_TRUE(ftp::currentDirectory(c, &dir));
  EXPECT_EQ(dir, "/here");
  ftp::quit(c);
}

TEST_F(FakeFtpTest, GreetingsAndLogInReplies) {
  {
    // The greeting ends on a 421 line instead of a 220, so connect must fail.
    FakeFtp server("220-first\r\n421 too busy\r\n", standard([](FakeFtp&, const std::string&) { return std::string(); }));
    EXPECT_EQ(ftp::connect("127.0.0.1", server.control.port, "u", "p"), -1);
  }
  {
    FakeFtp server("421 go away\r\n", standard([](FakeFtp&, const std::string&) { return std::string(); }));
    EXPECT_EQ(ftp::connect("127.0.0.1", server.control.port, "u", "p"), -1);
    EXPECT_EQ(ftp::lastStatus().code, 421);
    EXPECT_EQ(ftp::lastStatus().message, "go away");
  }
  {
    // USER is answered with 230 at once, so the client must skip PASS, as the recorded commands
    // show.
    FakeFtp server("220 hi\r\n", [](FakeFtp&, const std::string& line) {
      return std::string(line.rfind("USER", 0) == 0 ? "230 no password needed\r\n" : "221 bye\r\n");
    });
    const int32_t c = ftp::connect("127.0.0.1", server.control.port, "u", "p");
    EXPECT_GT(c, 0);
    ftp::quit(c);
    EXPECT_EQ(server.commands(), (std::vector<std::string>{"USER u", "QUIT"})) << "no PASS after 230";
  }
  {
    // A 530 to USER ends the login with no PASS sent.
    FakeFtp server("220 hi\r\n", [](FakeFtp&, const std::string&) { return std::string("530 not you\r\n"); });
    EXPECT_EQ(ftp::connect("127.0.0.1", server.control.port, "u", "p"), -1);
    EXPECT_EQ(ftp::lastStatus().code, 530);
    EXPECT_EQ(server.commands(), (std::vector<std::string>{"USER u"}));
  }
}

TEST_F(FakeFtpTest, DroppedStalledAndRefusedTransfersFailAndKeepTheLocalFile) {
  enum class Mode { kReset, kStall, kAbortReply, kClean };
  Mode mode = Mode::kReset;
  FakeFtp server("220 hi\r\n", standard([&mode](FakeFtp& f, const std::string& line) {
    if (line.rfind("RETR", 0) != 0 && line != "LIST") return std::string("502 no\r\n");
    // Blocks until the client opens its data connection, then sends 20000 bytes before any reply
    // to the command.
    const int fd = f.acceptData();
    test::sendAll(fd, std::string(20000, 'n'));
    switch (mode) {
      case Mode::kReset:
        test::resetClose(fd);
        // The reply claims 40000 bytes while only 20000 were sent before the reset.
        return std::string("150 here it comes (40000 bytes)\r\n426 connection reset\r\n");
      case Mode::kStall:
        // Waits 1.2 s, past the 500 ms client time-out, before closing the data connection.
        usleep(1200 * 1000);
        close(fd);
        return std::string("150 here it comes\r\n226 done\r\n");
      case Mode::kAbortReply:
        close(fd);
        return std::string("150 here it comes\r\n451 local error in processing\r\n");
      case Mode::kClean:
        close(fd);
        return std::string("150 here it comes\r\n226 done\r\n");
    }
    return std::string();
  }));
  const int32_t c = ftp::connect("127.0.0.1", server.control.port, "u", "p");
  ASSERT_GT(c, 0) << ftp::lastStatus().message;
  const std::string local = (dirs.local() / "keep.bin").string();
  put(local, "precious");
  // A failed download must not touch the existing local file.
  EXPECT_FALSE(ftp::getFile(c, {}, "127.0.0.1", "a", local)) << "reset";
  EXPECT_EQ(slurp(local), "precious");
  mode = Mode::kAbortReply;
  EXPECT_FALSE(ftp::getFile(c, {}, "127.0.0.1", "a", local));
  EXPECT_EQ(ftp::lastStatus().code, 451);
  EXPECT_EQ(slurp(local), "precious");
  std::vector<std::string> elements;
  // LIST uses the same transfer path, so an aborting reply makes the listing return -1.
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kFull, &elements), -1) << "an aborted listing";
  mode = Mode::kClean;
  // After three failures, a clean transfer still succeeds and replaces the file with the 20000
  // bytes.
  EXPECT_TRUE(ftp::getFile(c, {}, "127.0.0.1", "a", local)) << "the conversation is still in step";
  EXPECT_EQ(slurp(local), std::string(20000, 'n'));
  put(local, "precious");
  mode = Mode::kStall;
  EXPECT_FALSE(ftp::getFile(c, {}, "127.0.0.1", "a", local)) << "stalled past the time-out";
  EXPECT_EQ(slurp(local), "precious");
  // Only the first entry of the local directory is examined; it must be keep.bin.
  EXPECT_EQ(fs::directory_iterator(dirs.local())->path().filename(), "keep.bin") << "no scratch file left";
  ftp::quit(c);
}

TEST_F(FakeFtpTest, PassiveRepliesMustHoldSixSmallNumbers) {
  std::string pasv;
  FakeFtp server("220 hi\r\n", standard([&pasv](FakeFtp&, const std::string&) { return std::string("502 no\r\n"); }));
  const int32_t c = ftp::connect("127.0.0.1", server.control.port, "u", "p");
  ASSERT_GT(c, 0);
  // With the two port numbers appended, the address yields seven fields, and 300 does not fit in a
  // byte.
  server.pasvAddress = "1,2,3,4,300";  // with the port fields: seven numbers, one too big
  std::vector<std::string> elements;
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kFull, &elements), -1);
  // Three fields plus the two port numbers make five, one short of six.
  server.pasvAddress = "1,2,3";  // five numbers
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kFull, &elements), -1);
  EXPECT_EQ(ftp::lastStatus().code, 227) << "the PASV reply stays the status";
  ftp::quit(c);
}

// vsftpd with anonymous access to a directory the fixture makes.
TEST(Vsftpd, AnonymousUploadListAndDownload) {
  Dirs dirs;
  const fs::path anon = dirs.root / "anon";
  fs::create_directories(anon / "pub");
  fs::create_directory(dirs.root / "empty");
  // The anonymous root is read-only; uploads go to pub, which is opened to everyone below.
  chmod(anon.c_str(), 0555);
  chown((anon / "pub").c_str(), 102, 105);  // the ftp user writes only below the root
  chmod((anon / "pub").c_str(), 0777);
  int port = 0;
  {
    test::Listener probe;
    port = probe.port;
  }
  const fs::path conf = dirs.root / "vsftpd.conf";
  // background=NO keeps vsftpd in the foreground, and it listens only on loopback at the probed
  // port.
  std::ofstream(conf) << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
                      << "\nbackground=NO\nseccomp_sandbox=NO\nsecure_chroot_dir=" << (dirs.root / "empty").string()
                      << "\nanonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\nanon_root=" << anon.string()
                      << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n"
                         "anon_mkdir_write_enable=YES\nanon_umask=022\nxferlog_enable=NO\nconnect_from_port_20=NO\n"
                         "pasv_enable=YES\nftpd_banner=vsftpd for the tests\n";
  test::ServerProcess server({"/usr/sbin/vsftpd", conf.string()}, false);
  // vsftpd gives no port back, so the test waits until the chosen port accepts connections.
  ASSERT_TRUE(test::waitForPort(port)) << "vsftpd did not start";
  ftp::setTimeoutMs(10000);
  const int32_t c = ftp::connect("127.0.0.1", port, "anonymous", "guest");
  ASSERT_GT(c, 0) << ftp::lastStatus().code << " " << ftp::lastStatus().message;
  EXPECT_TRUE(ftp::command(c, "CWD", "pub", 250));
  put(dirs.local() / "song.txt", "la la la\n");
  EXPECT_TRUE(ftp::putFile(c, {}, "127.0.0.1", "song.txt", (dirs.local() / "song.txt").string()))
      << ftp::lastStatus().message;
  EXPECT_EQ(slurp(anon / "pub" / "song.txt"), "la la la\n");
  std::vector<std::string> elements;
  // pub holds only the uploaded file, so the files-only count is 1.
  EXPECT_EQ(ftp::getList(c, "127.0.0.1", ftp::ListKind::kFiles, &elements), 1);
  EXPECT_NE(elements[1].find("song.txt"), std::string::npos);
  EXPECT_TRUE(ftp::getFile(c, {}, "127.0.0.1", "song.txt", (dirs.local() / "back.txt").string()));
  EXPECT_EQ(slurp(dirs.local() / "back.txt"), "la la la\n");
  EXPECT_FALSE(ftp::getFile(c, {}, "127.0.0.1", "nothing.txt", (dirs.local() / "back.txt").string()));
  EXPECT_EQ(ftp::lastStatus().code, 550);
  ftp::quit(c);
  // There is no fixture here, so the default time-out is restored by hand.
  ftp::setTimeoutMs(ftp::kTimeoutMs);
}

// The ftp class, logging in at the test server's port.
class FtpClass : public test::NativeCallFixture {
 protected:
  FtpClass()
      : server({"/usr/bin/python3", SOURCE_DIR "/tests/io/ftp_server.py", dirs.server().string()}, true) {
    // The script-level ftp class connects to this server's port until the destructor restores the
    // default.
    ftp::setScriptPort(server.port());
    ftp::setTimeoutMs(10000);
  }
  ~FtpClass() override {
    ftp::setScriptPort(ftp::kPort);
    ftp::setTimeoutMs(ftp::kTimeoutMs);
  }
  // Creates the object and runs its constructor with host, user and password. The handle is
  // returned even when the login fails, so the caller inspects rt.error.
  ObjectHandle session(std::string_view password) {
    const ObjectHandle f = rt.objects->create(kClassFtp);
    call("ftp", ":constructor(string,string,string)", f, {text("127.0.0.1"), text("user"), text(password)});
    return f;
  }
  Dirs dirs;
  test::ServerProcess server;
};

TEST_F(FtpClass, ScriptsListTransferAndSeeFailuresAs800) {
  ASSERT_GT(server.port(), 0);
  fs::create_directory(dirs.server() / "sub");
  const ObjectHandle f = session("secret");
  ASSERT_EQ(rt.error.code, 0) << rt.error.text;
  // The root holds only the directory sub, so the file list is empty.
  EXPECT_EQ(takeText(call("ftp", "string:getfilelist()", f)), "") << "only a directory";
  std::string dirs_ = takeText(call("ftp", "string:getdirlist()", f));
  // The directory list text ends with a NUL character.
  EXPECT_EQ(dirs_.back(), '\0');
  EXPECT_NE(dirs_.find("sub"), std::string::npos);

  put(dirs.local() / "a.txt", "A");
  // The local path carries a drive prefix, and the upload still succeeds with no error.
  call("ftp", ":putfile(string,string)", f, {text("a.txt"), text("C:" + (dirs.local() / "a.txt").string())});
  EXPECT_EQ(rt.error.code, 0);
  call("ftp", ":getfile(string,string)", f, {text("a.txt"), text((dirs.local() / "b.txt").string())});
  EXPECT_EQ(slurp(dirs.local() / "b.txt"), "A");
  call("ftp", ":movefile(string,string)", f, {text("a.txt"), text("c.txt")});
  call("ftp", ":mkdir(string)", f, {text("new")});
  call("ftp", ":chdir(string)", f, {text("new")});
  EXPECT_EQ(takeText(call("ftp", "string:curdir()", f)), "/new");
  EXPECT_EQ(rt.error.code, 0);
  call("ftp", ":chdir(string)", f, {text("/")});
  EXPECT_NE(takeText(call("ftp", "string:getfilelist()", f)).find("c.txt"), std::string::npos);
  call("ftp", ":removefile(string)", f, {text("c.txt")});
  EXPECT_FALSE(fs::exists(dirs.server() / "c.txt"));

  call("ftp", ":chdir(string)", f, {text("missing")});
  EXPECT_EQ(rt.error.code, kErrFtp);
  // Failures surface as kErrFtp; the message starts with "FTP error: " and carries the server's
  // reply text.
  EXPECT_EQ(messageFor(rt.error.code, rt.error.text).rfind("FTP error: ", 0), 0u);
  EXPECT_NE(rt.error.text.find("No such file"), std::string::npos) << rt.error.text;
  call("ftp", ":getfile(string,string)", f, {text("missing"), text((dirs.local() / "b.txt").string())});
  EXPECT_EQ(rt.error.code, kErrFtp);
  // The failed download leaves b.txt holding "A".
  EXPECT_EQ(slurp(dirs.local() / "b.txt"), "A");
  call("ftp", ":destructor()", f);
  // After the destructor, calls on the object return empty results and set no error.
  EXPECT_EQ(takeText(call("ftp", "string:curdir()", f)), "") << "no connection: nothing happens";
  EXPECT_EQ(rt.error.code, 0);

  // A rejected password makes the constructor raise kErrFtp.
  const ObjectHandle bad = session("wrong");
  EXPECT_EQ(rt.error.code, kErrFtp);
  EXPECT_EQ(ia, 0) << "the creation yields the null object";
  // Deferred destruction releases the object, so the handle is no longer valid.
  rt.objects->destroyDeferred();
  EXPECT_FALSE(rt.objects->valid(bad)) << "the object was released";
}

}  // namespace
}  // namespace vespra

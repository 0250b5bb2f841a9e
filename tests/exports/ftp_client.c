/* Calls every exported ftp routine through the public headers, as an outside program would, against
 * the FTP server on 127.0.0.1 whose port, root directory and a local scratch directory are the
 * arguments (ftp_client.sh starts the server). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vespra/bytestring.h"
#include "vespra/ftp.h"
#include "vespra/ll.h"

static int failures = 0;
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

/* Builds a byte string holding the text's bytes, without its terminating zero. */
static char* bs(const char* text) { return ByteStringAlloc(text, (uint32_t)strlen(text)); }

static int takeEquals(char* got, const char* want) {
  /* A NULL result counts as empty. Length and bytes must both match, and got is freed whatever the
     outcome. */
  int same = ByteStringLength(got) == strlen(want) && memcmp(got ? got : "", want, strlen(want)) == 0;
  ByteStringFree(got);
  return same;
}

static char progress[64];
static int progressCalls = 0;
/* Keeps only the latest progress text and counts the calls, so the tests can check both the final
   text and how often it came. */
static void onProgress(const char* text) {
  snprintf(progress, sizeof progress, "%s", text);
  ++progressCalls;
}

static void writeFile(const char* path, const char* bytes, size_t n) {
  FILE* f = fopen(path, "wb");
  fwrite(bytes, 1, n, f);
  fclose(f);
}

static long fileSize(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

int main(int argc, char** argv) {
  /* Needs the server port, the server's root directory and a local scratch directory. */
  if (argc < 4) return 2;
  const int port = atoi(argv[1]);
  const char* root = argv[2];
  const char* local = argv[3];
  char path[4096], path2[4096];

  /* Port 21 on loopback has no server here. */
  CHECK(ftpConnect(bs("127.0.0.1"), bs("user"), bs("secret")) == -1);
  CHECK(takeEquals(ftpGetLastStatusMsg(), "Unable to open socket"));
  /* This call passes no port, so it goes to port 21 and fails in the same way even with the spaces
     around the host. */
  CHECK(ftpConnectZ(" 127.0.0.1 ", "user", "secret") == -1);
  /* On the right port, a wrong password is refused with code 530. */
  CHECK(ftpConnectPortZ("127.0.0.1", "user", "wrong", port) == -1);
  CHECK(ftpGetLastStatusCode() == 530);

  int32_t c = ftpConnectPort(bs("127.0.0.1"), bs("user"), bs("secret"), port);
  CHECK(c > 0);
  CHECK(ftpGetLastStatusCode() == 230);
  CHECK(strlen(ftpGetLastStatusMsgZ()) > 0);
  ftpSetAscii(c);
  CHECK(ftpGetLastStatusCode() == 200);
  ftpSetBinary(c);
  CHECK(ftpGetLastStatusCode() == 200);

  CHECK(ftpMakeDir(c, bs("d1")) == 1);
  /* The surrounding spaces are dropped: the directory is later removed as plain "d2". */
  CHECK(ftpMakeDirZ(c, "  d2  ") == 1);
  CHECK(ftpChangeDir(c, bs(" d1 ")) == 1);
  CHECK(takeEquals(ftpCurDir(c), "/d1"));
  CHECK(ftpChangeDirZ(c, "/") == 1);
  CHECK(strcmp(ftpCurDirZ(c), "/") == 0);
  CHECK(ftpChangeDir(c, bs("missing")) == 0);
  CHECK(ftpGetLastStatusCode() == 550);
  CHECK(ftpRemoveDir(c, bs("d1")) == 1);
  CHECK(ftpRemoveDirZ(c, "d2") == 1);
  /* A name holding a line break is refused with 0. */
  CHECK(ftpMakeDirZ(c, "bad\r\nDELE x") == 0);

  /* 8193 bytes: one full chunk with one progress text, then the remainder. */
  static char data[8193];
  /* Multiplying by 13 gives a varied byte pattern, so a shifted or truncated copy fails the memcmp
     below. */
  for (int i = 0; i < 8193; ++i) data[i] = (char)(i * 13);
  snprintf(path, sizeof path, "%s/up.bin", local);
  writeFile(path, data, sizeof data);
  CHECK(ftpPutFile(c, onProgress, bs("127.0.0.1"), bs("up.bin"), bs(path)) == 1);
  /* Exactly one progress text comes, after the full 8192-byte chunk. The last single byte adds
     none. */
  CHECK(progressCalls == 1 && strcmp(progress, "8192 of 8193") == 0);
  CHECK(ftpPutFileZ(c, NULL, "127.0.0.1", "up2.bin", path) == 1);
  CHECK(ftpPutFileZ(c, NULL, "127.0.0.1", "x.bin", "/nonexistent/file") == 0);
  /* A missing local file fails with status code 1. */
  CHECK(ftpGetLastStatusCode() == 1);

  snprintf(path2, sizeof path2, "%s/down.bin", local);
  progressCalls = 0;
  CHECK(ftpGetFile(c, onProgress, bs("127.0.0.1"), bs("up.bin"), bs(path2)) == 1);
  CHECK(fileSize(path2) == 8193);
  CHECK(progressCalls >= 1 && strncmp(progress, "8193 of ", 8) == 0);
  CHECK(ftpGetFileZ(c, NULL, "127.0.0.1", "missing.bin", path2) == 0);
  /* A failed download leaves the earlier local copy at its full size. */
  CHECK(fileSize(path2) == 8193);
  /* The target starts out holding "old", and a successful download must replace it with exactly
     the 8193 uploaded bytes. */
  char* memory = bs("old");
  CHECK(ftpGetFileToMemory(c, NULL, bs("127.0.0.1"), bs("up.bin"), &memory) == 1);
  CHECK(ByteStringLength(memory) == 8193 && memcmp(memory, data, 8193) == 0);
  ByteStringFree(memory);

  CHECK(ftpMoveOrRename(c, bs("up2.bin"), bs("moved.bin")) == 1);
  CHECK(ftpMoveOrRenameZ(c, "missing", "other") == 0);
  CHECK(ftpGetLastStatusCode() == 550);
  CHECK(ftpMakeDir(c, bs("sub")) == 1);

  /* Listings: up.bin, moved.bin and sub. */
  llItem* list = NULL;
  /* The call answers 5 while the list holds 6 items. Items are named by number, "1" holding "."
     and "2" holding "..". */
  CHECK(ftpGetList(c, bs("127.0.0.1"), &list) == 5);
  CHECK(llCount(list) == 6);
  CHECK(strcmp(llzDataByName(list, "1"), ".") == 0);
  CHECK(strcmp(llzDataByName(list, "2"), "..") == 0);
  CHECK(ftpGetFileList(c, bs("127.0.0.1"), &list) == 2);
  /* The first item's data is empty and item "1" starts with '-'. */
  CHECK(llCount(list) == 3 && llzData(list)[0] == 0 && llzDataByName(list, "1")[0] == '-');
  CHECK(ftpGetDirList(c, bs("127.0.0.1"), &list) == 1);
  CHECK(strstr(llzDataByName(list, "1"), "sub") != NULL);
  CHECK(ftpGetFileList2(c, bs("127.0.0.1"), &list) == 5);
  CHECK(llzDataByName(list, "1")[0] == 0 && llzDataByName(list, "2")[0] == 0);
  llFree(list);
  const char* text = NULL;
  CHECK(ftpGetFileList2Z(c, "127.0.0.1", &text) == 5);
  /* The Z forms join the entries with carriage returns. */
  CHECK(text && strcmp(text, "moved.bin\rsub\rup.bin") == 0);
  CHECK(ftpGetListZ(c, "127.0.0.1", &text) == 5 && strncmp(text, ".\r..\r", 5) == 0);
  CHECK(ftpGetFileListZ(c, "127.0.0.1", &text) == 2 && strchr(text, '\r') != NULL);
  CHECK(ftpGetDirListZ(c, "127.0.0.1", &text) == 1 && strstr(text, "sub") != NULL);

  CHECK(ftpDeleteFile(c, bs("up.bin")) == 1);
  CHECK(ftpDeleteFileZ(c, "moved.bin") == 1);
  CHECK(ftpDeleteFileZ(c, "moved.bin") == 0);
  /* Checks the server's root directory itself for up.bin, so the deletion is seen outside the FTP
     session. */
  snprintf(path, sizeof path, "%s/up.bin", root);
  CHECK(fileSize(path) == -1);
  ftpQuit(c);
  CHECK(ftpGetLastStatusCode() == 221);
  /* After quitting, the connection no longer answers commands. */
  CHECK(ftpChangeDirZ(c, "/") == 0);

  printf("%s\n", failures ? "failed" : "passed");
  return failures ? 1 : 0;
}

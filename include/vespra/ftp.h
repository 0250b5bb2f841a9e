/* The FTP client: a logged-in control connection per session, passive-mode transfers and listings.
 *
 * Texts: the plain routines take and return byte strings (vespra/bytestring.h); a byte string
 * argument is taken over and freed by the routine, a returned one is new and the caller frees it with
 * ByteStringFree. The ...Z routines take zero-terminated strings (leading and trailing spaces are
 * removed from each) and return a pointer into one buffer shared by all Z routines of the family,
 * valid until the next Z call.
 *
 * Every routine blocks until the server answers or the time-out (60 s per read) passes. The family
 * keeps one last status (code and message), set from the server's latest reply or from a local
 * failure ("001 Local File Not Found" gives code 1). A name or argument holding CR or LF is refused
 * before anything is sent.
 *
 * Transfers are done only when the data connection closed cleanly and the server answered 2xx; a
 * download replaces the local file only when it is complete. Progress, when a callback is given, is
 * reported as "done of total" in bytes.
 *
 * Listings fill a list of the linked-list library (vespra/ll.h) in place of an array: the list held
 * by *list is freed and replaced by items named "0", "1", ... holding the elements in order. The
 * result is the highest element index (0 on failure). ftpGetList: "." and ".." as elements 1 and 2,
 * then the lines; ftpGetFileList2: elements 1 and 2 empty, then the names; ftpGetFileList and
 * ftpGetDirList: the plain-file or directory lines from element 1. The Z forms join the elements from
 * 1 on (leaving out empty ones before the first text) with a CR between, store a pointer to the
 * text in *text and return the count.
 *
 * Not safe for concurrent use.
 */
#ifndef VESPRA_FTP_H
#define VESPRA_FTP_H

#include <stdint.h>

#include "vespra/ll.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called with the progress text of a transfer; NULL shows none. */
typedef void (*ftpProgress)(const char* text);

/* Logs in at port 21; the connection number, or -1. */
int32_t ftpConnect(char* host, char* user, char* password);
int32_t ftpConnectZ(const char* host, const char* user, const char* password);
/* The same at another port. */
int32_t ftpConnectPort(char* host, char* user, char* password, int32_t port);
int32_t ftpConnectPortZ(const char* host, const char* user, const char* password, int32_t port);
/* Sends QUIT, reads the reply and closes the connection. */
void ftpQuit(int32_t connection);

int32_t ftpGetLastStatusCode(void);
char* ftpGetLastStatusMsg(void);
const char* ftpGetLastStatusMsgZ(void);

/* TYPE A / TYPE I. */
void ftpSetAscii(int32_t connection);
void ftpSetBinary(int32_t connection);

/* 1 on success, else 0. */
int32_t ftpChangeDir(int32_t connection, char* directory);
int32_t ftpChangeDirZ(int32_t connection, const char* directory);
int32_t ftpMakeDir(int32_t connection, char* directory);
int32_t ftpMakeDirZ(int32_t connection, const char* directory);
int32_t ftpRemoveDir(int32_t connection, char* directory);
int32_t ftpRemoveDirZ(int32_t connection, const char* directory);
int32_t ftpDeleteFile(int32_t connection, char* name);
int32_t ftpDeleteFileZ(int32_t connection, const char* name);
int32_t ftpMoveOrRename(int32_t connection, char* from, char* to);
int32_t ftpMoveOrRenameZ(int32_t connection, const char* from, const char* to);

/* The server's current directory, or the empty text. */
char* ftpCurDir(int32_t connection);
const char* ftpCurDirZ(int32_t connection);

/* Transfers: 1 when done, else 0. The data connection goes to host (the address in the server's
 * passive reply is not used). */
int32_t ftpGetFile(int32_t connection, ftpProgress progress, char* host, char* remote, char* local);
int32_t ftpGetFileZ(int32_t connection, ftpProgress progress, const char* host, const char* remote,
                    const char* local);
/* Downloads into *text: the byte string it held is freed; it holds the file, or NULL on failure. */
int32_t ftpGetFileToMemory(int32_t connection, ftpProgress progress, char* host, char* remote, char** text);
int32_t ftpPutFile(int32_t connection, ftpProgress progress, char* host, char* remote, char* local);
int32_t ftpPutFileZ(int32_t connection, ftpProgress progress, const char* host, const char* remote,
                    const char* local);

int32_t ftpGetList(int32_t connection, char* host, llItem** list);
int32_t ftpGetListZ(int32_t connection, const char* host, const char** text);
int32_t ftpGetFileList(int32_t connection, char* host, llItem** list);
int32_t ftpGetFileListZ(int32_t connection, const char* host, const char** text);
int32_t ftpGetDirList(int32_t connection, char* host, llItem** list);
int32_t ftpGetDirListZ(int32_t connection, const char* host, const char** text);
int32_t ftpGetFileList2(int32_t connection, char* host, llItem** list);
int32_t ftpGetFileList2Z(int32_t connection, const char* host, const char** text);

#ifdef __cplusplus
}
#endif

#endif

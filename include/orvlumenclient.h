/*
 * orvlumenclient.h: the public header of orvlumenclient.dll, for 32-bit and
 * 64-bit Windows programs (games and web-facing components) that talk to the
 * local state service. Each bitness loads the DLL of its own bitness; both
 * DLLs have the same exports, interfaces and slots, and their clients talk to
 * a state service of either bitness.
 *
 * The DLL exports four functions: two factories that hand out a client
 * interface and two release functions that take it back. Each interface is a
 * table of __thiscall operations laid out as the Microsoft compiler lays out a
 * class with a virtual destructor: slot 0 is ONE entry, the deleting
 * destructor (a flags word, bit 0 set: free the memory), then the operations.
 *
 * The header gives that layout to:
 *   - MSVC and clang in MSVC mode: an ordinary virtual destructor, so that
 *     `delete client;` works as well as the release function;
 *   - MinGW g++ and clang in MinGW mode, whose own ABI would give a virtual
 *     destructor two slots: slot 0 is declared as `DeletingDestructor`
 *     instead and the destructor is protected. Give the client back with
 *     orvReleaseStateClient / orvReleaseWebStateClient;
 *   - C: a struct whose first member points to a table of function pointers
 *     (define ORV_CINTERFACE to get this view in C++ too). Call through the
 *     IOrvStateClient_... / IOrvWebStateClient_... macros, which also hide the
 *     extra register argument that MSVC's C compiler needs for 32-bit code
 *     (see below).
 *
 * Types: every value is a 32-bit unsigned integer, every result a 32-bit int
 * (1 success, 0 failure), texts are zero-terminated 8-bit strings (names are
 * UTF-8), sizes are in bytes. The same holds for 64-bit programs: values stay
 * 32 bits wide; a window handle passed as a value is its low 32 bits, which
 * Windows defines as the whole handle (HandleToULong).
 *
 * API REFERENCE: the rules every operation below follows.
 *
 * Requests and answers. An operation that talks to the service sends it one
 * request message (a command number and a fixed record, docs/protocol.md
 * gives every byte) and, unless the comment says "not awaited", waits for
 * the answer under the same command and sequence number. The state client
 * sends over the local window-message network (to every node of the
 * service's module in the group "GROUPQUICK200"), the web client as UDP
 * datagrams to the port the service recorded on 127.0.0.1.
 *
 * Blocking. Every wait runs on the calling thread, for at most the figure
 * given with the operation (200 ms, 500 ms, 30000 ms, or the caller's
 * `timeout`, never less than one scheduler tick, 16 ms); an answer that
 * comes later is dropped. The longest a call holds the thread:
 *
 *   situation                        awaited operations        not awaited
 *   service answers                  its round trip            the send
 *   no service running               fails at once (1062)      fails at once (1062)
 *   service ends during the call     within 100 ms (1062)      -
 *   service hung (not answering)     its whole time-out (1460) one send time-out
 *                                                              (500 ms) per service
 *                                                              node, then at once
 *                                                              (1062) until the
 *                                                              node takes a frame
 *                                                              again
 *   released during its own call     at once (995)             -
 *
 * "No service running" includes, for the web client, a recorded UDP port
 * that no socket holds any more (the service's process ended).
 * Handing a request to the state service's window takes up to 500 ms per
 * service node when its window is slow to take it. While it waits the
 * thread handles only the client's own hidden window, and messages that
 * other threads send to its windows; its other posted messages wait until
 * the call returns. A WM_QUIT posted meanwhile ends the wait with 0 (995)
 * and is posted again for the thread's own loop. A game that cannot afford
 * any of this on its main thread uses the non-blocking helper
 * orvlumenclient_async.hpp, which runs the calls on a thread of its own.
 *
 * Threads. A client belongs to the thread that called its factory: its
 * hidden window lives there, and only that thread's waits can take its
 * answers. Call every operation and the release on that
 * thread. A call on another thread is not supported: an awaited operation
 * there could never see its answer (see CLIENT THREADS below for what the
 * DLL does instead). Clients of one process do not share state but the
 * sequence counter; several threads may each own clients of their own.
 *
 * Arguments. Names (`name1`, `name2`, `name`) are UTF-8 (a name that is not
 * valid UTF-8 is refused) and travel as UTF-16 fields of 64 units at most; `text` (the set operations) is copied as
 * bytes into an 80-byte field, 79 bytes at most. A name or text that does not
 * fit, and a null pointer where a name, a text, `value`, `count` or `size` is
 * required, make the operation return 0 without sending anything; nothing is
 * cut short.
 *
 * Size queries. The text queries take a `text` buffer of `*size` bytes (80
 * at least) and a `data` buffer of 1024 bytes (no size parameter); with a
 * null `text` they only set `*size` to 80 and return 1, sending nothing.
 * The account lists take `*count` buffers of `*size` bytes each in both
 * arrays (260 bytes, up to 100 buffers are ever filled); with a null array
 * they only set `*count` to 100 and `*size` to 260 and return 1.
 *
 * Results. 1: the service answered in time (for set and delete operations an
 * answer is success, whatever it holds) or, for an operation that is not
 * awaited, a service node took the request. 0: refused arguments, a request
 * that no service took, no answer in time, or an answer that does not fit
 * the caller's buffers. Caller buffers are written only on success, except
 * where a comment says otherwise. Each failure writes its reason as one line
 * into the DLL's log (logs\<day>\orvlumenclient.dll_<pid>_imp.log beside
 * the DLL, at the default level); nothing is thrown across the interface.
 * A set or delete that returned 0 after its time-out may still have been
 * applied by a slow service: retrying it may apply it twice.
 *
 * ERRORS. Every operation sets the thread's last error before it returns
 * (read it with GetLastError right after the call): ERROR_SUCCESS (0) when
 * it returns 1, and one of these when it returns 0:
 *
 *   code  name                          meaning
 *     87  ERROR_INVALID_PARAMETER       arguments refused (a null pointer, a
 *                                       name over 64 UTF-16 units, a text
 *                                       over 79 bytes); nothing was sent
 *   1113  ERROR_NO_UNICODE_TRANSLATION  a name that is not valid UTF-8 (a
 *                                       stray continuation byte, an overlong
 *                                       form, a surrogate, a sequence cut
 *                                       short); nothing was sent
 *    122  ERROR_INSUFFICIENT_BUFFER     a caller buffer too small; the size
 *                                       queries say what to allocate
 *   1444  ERROR_INVALID_THREAD_ID       an awaited call on another thread
 *                                       than the client's; nothing was sent
 *   1062  ERROR_SERVICE_NOT_ACTIVE      no service took the request, the
 *                                       service ended during the wait, or
 *                                       (IsServerAlive) none runs
 *   1460  ERROR_TIMEOUT                 no answer in time
 *     13  ERROR_INVALID_DATA            an answer that does not fit (a text
 *                                       without its end, more than 100
 *                                       accounts)
 *    995  ERROR_OPERATION_ABORTED       the client was released (or shut
 *                                       down) during its own call, or the
 *                                       thread was asked to quit
 *     50  ERROR_NOT_SUPPORTED           an operation the service does not
 *                                       offer (web SetGameInfo,
 *                                       NotifyTicketExpired)
 *
 * CLIENT THREADS. An awaited operation called on a thread other than the
 * client's owner returns 0 at once (1444), before it sends anything, and logs
 * "<tag> Wrong thread,<this thread>,<owner thread>" (Error). The operations
 * that are not awaited and IsServerAlive work from any thread. A release is
 * safe at any moment: during one of the client's own calls (from a window
 * procedure that its wait runs, or from another thread) it ends that call
 * with 0 (995), and the client is freed once the call has returned. A
 * release on another thread still shuts the client down and frees it; its
 * hidden window is destroyed when the owner thread next runs its message
 * queue, or ends, and runs no code of the DLL meanwhile.
 */
#ifndef ORVLUMENCLIENT_H_
#define ORVLUMENCLIENT_H_

#if !defined(_WIN32)
#error "orvlumenclient.h is for Windows programs"
#endif

#if defined(__cplusplus) && !defined(ORV_CINTERFACE)
#define ORV_CPP_INTERFACE 1
#endif

/* Calling conventions of the exports. */
#if defined(_MSC_VER) || defined(__MINGW32__)
#define ORV_CDECL __cdecl
#define ORV_STDCALL __stdcall
#else
#define ORV_CDECL __attribute__((cdecl))
#define ORV_STDCALL __attribute__((stdcall))
#endif

/* The member call of 32-bit Windows: `this` in ECX, the arguments on the
 * stack from right to left, removed by the callee.
 *
 * In C, GCC and clang accept the thiscall attribute on function pointers.
 * MSVC's C compiler has no __thiscall outside member functions; __fastcall
 * puts its first two arguments in ECX and EDX and the rest on the stack,
 * removed by the callee, so a __fastcall pointer whose second parameter is an
 * unused dummy (EDX) calls a __thiscall function exactly.
 *
 * 64-bit Windows has one calling convention for everything, `this` being the
 * first argument (RCX): the member call needs no keyword, and the fastcall
 * form is never used there, since its dummy would take RDX and shift every
 * argument by one. */
#if defined(_WIN64)
#define ORV_THISCALL
#elif defined(__GNUC__) || defined(__clang__)
#define ORV_THISCALL __attribute__((thiscall))
#elif defined(_MSC_VER)
#define ORV_THISCALL __thiscall
#endif

/* On 32-bit Windows, defining ORV_C_THISCALL_AS_FASTCALL selects that form
 * with any compiler; on 64-bit Windows it is ignored. */
#if defined(_MSC_VER) && !defined(__clang__) && !defined(__cplusplus) && \
    !defined(ORV_C_THISCALL_AS_FASTCALL) && !defined(_WIN64)
#define ORV_C_THISCALL_AS_FASTCALL 1
#endif

#if defined(ORV_C_THISCALL_AS_FASTCALL) && !defined(_WIN64)
#define ORV_C_METHOD __fastcall
#define ORV_C_THIS(type) type* This, void* unusedEdx
#define ORV_C_SELF(p) (p), 0
#else
#define ORV_C_METHOD ORV_THISCALL
#define ORV_C_THIS(type) type* This
#define ORV_C_SELF(p) (p)
#endif

#ifdef ORV_CPP_INTERFACE

/* The state client: talks to the state service through the local
 * process-node network. 14 slots. Made by orvCreateStateClient, given back
 * with orvReleaseStateClient, both on the thread that uses it. */
class IOrvStateClient {
 public:
#if defined(_MSC_VER)
  /* Slot 0: MSVC makes this the one scalar deleting destructor entry. */
  virtual ~IOrvStateClient() {}
#else
  /* Slot 0: the deleting destructor in the MSVC form; flags bit 0 set frees
   * the memory. The release functions call it with 1. */
  virtual void ORV_THISCALL DeletingDestructor(unsigned int flags) = 0;
#endif
  /* 1: records the login state of the account (name1, name2): sends
   * command 0x20001023, ReqSetAccountState2 (value1, value2, value3, text);
   * waits up to 200 ms for RspSetAccountState2. 1 when it came in time. */
  /* 1 */ virtual int ORV_THISCALL SetLoginState2(const char* name1, const char* name2,
                                                  unsigned int value1, unsigned int value2,
                                                  unsigned int value3, const char* text) = 0;
  /* 2: the short text of the account's login state: sends 0x20001021,
   * ReqGetAccountState2; waits up to 30000 ms for RspGetAccountState2.
   * Null `text`: size query (*size = 80, 1, nothing sent); *size below 80:
   * 0. On 1 `text` holds the answer's text with its zero; *size is left as
   * given. An answer text without a zero within its 80 bytes: 0. */
  /* 2 */ virtual int ORV_THISCALL GetLoginState2(const char* name1, const char* name2,
                                                  char* text, unsigned int* size) = 0;
  /* 3: the whole login state: sends 0x20001029, ReqGetAccountState2; waits
   * up to 30000 ms for RspGetAccountState3. *value is set to 0 first. Null
   * `text`: size query (*size = 80, 1); *size below 80: 0. On 1 *value holds
   * the answer's value, `data` (1024 bytes, or null to skip it) its long
   * text and `text` its short text, each with its zero; a text without a
   * zero within its field: 0, no buffer written. */
  /* 3 */ virtual int ORV_THISCALL GetLoginState3(const char* name1, const char* name2,
                                                  unsigned int* value, char* data, char* text,
                                                  unsigned int* size) = 0;
  /* 4: deletes the account's login state: sends 0x20001025,
   * ReqDelAccountState2 (value); waits up to 200 ms for RspDelAccountState2.
   * 1 when it came in time. */
  /* 4 */ virtual int ORV_THISCALL DelLoginState2(const char* name1, const char* name2,
                                                  unsigned int value) = 0;
  /* 5: the accounts the service knows, in two parallel lists: idEntries[i]
   * and ptEntries[i] describe one account, each a UTF-8 text with its zero.
   * Null `ptEntries` or `idEntries`: size query (*count = 100, *size = 260,
   * 1, nothing sent). Otherwise two exchanges, each awaited up to 500 ms:
   * 0x20001017, ReqGetAccountIdEntries2 (value, passed on unchanged) for
   * the n ids, then 0x20001019, ReqGetAccountPtEntries2 for their pt
   * entries. After the first answer: *size below 260, *count below n, a null
   * buffer among the first n of either array, or n above 100: 0 with *count
   * and *size unchanged. Then *count = n, *size = 260 and idEntries[0..n-1]
   * are filled, so a failed second exchange (0) leaves those in place. On 1
   * ptEntries[0..n-1] are filled too. */
  /* 5 */ virtual int ORV_THISCALL GetAccountList2(unsigned int value, char** ptEntries,
                                                   char** idEntries, unsigned int* count,
                                                   unsigned int* size) = 0;
  /* 6: joins the network and makes the hidden window; the factory has
   * called it already. 1/0. */
  /* 6 */ virtual int ORV_THISCALL StartUp() = 0;
  /* 7: destroys the hidden window and leaves the network (the release does
   * this too); later requests fail. May be called twice. */
  /* 7 */ virtual int ORV_THISCALL ShutDown() = 0;
  /* 8: 1 while the state service's host program runs (its named mutex
   * exists), else 0. Sends nothing and does not block. */
  /* 8 */ virtual int ORV_THISCALL IsServerAlive() = 0;
  /* 9: tells the service which game runs: sends 0x20001027,
   * ReqSetGameInfo2 (values and both names required); not awaited: 1 as
   * soon as a service node took it. */
  /* 9 */ virtual int ORV_THISCALL SetGameInfo(unsigned int value1, unsigned int value2,
                                               unsigned int value3, unsigned int value4,
                                               const char* name1, const char* name2) = 0;
  /* 10: the game window's information: sends 0x20001031,
   * ReqSetGameWindowInfo; only the low byte of `flag` travels. Not awaited:
   * 1 as soon as a service node took it. */
  /* 10 */ virtual int ORV_THISCALL SetWindowGameInfo(unsigned int value1, unsigned int value2,
                                                      unsigned int value3, int flag) = 0;
  /* 11: the game window's handle (its low 32 bits): sends 0x20001033,
   * ReqUpdateGameWindowHandle; the service sends no answer. 1 as soon as a
   * service node took it. */
  /* 11 */ virtual int ORV_THISCALL UpdateWindowGameHandle(unsigned int value) = 0;
  /* 12: sends 0x20001041, ReqUpdateGameInfo; no answer. 1 as soon as a
   * service node took it. */
  /* 12 */ virtual int ORV_THISCALL UpdateGameInfo(unsigned int value1, unsigned int value2) = 0;
  /* 13: the per-client key of the account: sends 0x20001035,
   * ReqGetClientVKey; waits up to 30000 ms for RspGetClientVKey. Buffers,
   * size query and results as GetLoginState3. */
  /* 13 */ virtual int ORV_THISCALL GetClientVKey(const char* name1, const char* name2,
                                                  unsigned int* value, char* data, char* text,
                                                  unsigned int* size) = 0;
#if !defined(_MSC_VER)
 protected:
  /* Not virtual and not public: slot 0 is the only destructor entry. */
  ~IOrvStateClient() {}
#endif
};

/* The web state client: talks to the state service over UDP on 127.0.0.1.
 * 9 slots. Made by orvCreateWebStateClient, given back with
 * orvReleaseWebStateClient, both on the thread that uses it. Before each
 * request it reads the service's UDP port from the shared registry (waiting
 * up to 200 ms for its lock); with no port recorded the request is not sent
 * and the operation returns 0 at once (1062). */
class IOrvWebStateClient {
 public:
#if defined(_MSC_VER)
  virtual ~IOrvWebStateClient() {}
#else
  virtual void ORV_THISCALL DeletingDestructor(unsigned int flags) = 0;
#endif
  /* 1: as IOrvStateClient::SetLoginState2 over UDP: 0x20002001,
   * ReqSetAccountState2; waits up to 200 ms. */
  /* 1 */ virtual int ORV_THISCALL SetLoginState(const char* name1, const char* name2,
                                                 unsigned int value1, unsigned int value2,
                                                 unsigned int value3, const char* text) = 0;
  /* 2: as IOrvStateClient::DelLoginState2: 0x20002003, ReqDelAccountState2;
   * waits up to 200 ms. */
  /* 2 */ virtual int ORV_THISCALL DelLoginState(const char* name1, const char* name2,
                                                 unsigned int value) = 0;
  /* 3: as IOrvStateClient::GetAccountList2 with value 0: 0x20002005, then
   * 0x20002007, each awaited up to 500 ms. An answer counting more than 100
   * accounts is refused (0, 13), as the state client refuses it. A null buffer among the first n of either
   * array: 0 with *count and *size unchanged, nothing written. */
  /* 3 */ virtual int ORV_THISCALL GetAccountList(char** ptEntries, char** idEntries,
                                                  unsigned int* count, unsigned int* size) = 0;
  /* 4: the login state of the account `name` (both name fields of the
   * request hold it): 0x20002009, ReqGetAccountState2; waits up to 200 ms
   * for RspGetAccountState3. *value is set to 0 first; null `text`: size
   * query (*size = 80, 1); *size below 80: 0. On 1 *value, `data` (1024
   * bytes, or null) and `text` hold the answer, each text read up to its
   * first zero within its field and always zero-terminated. */
  /* 4 */ virtual int ORV_THISCALL GetLoginState(const char* name, unsigned int* value,
                                                 char* data, char* text, unsigned int* size) = 0;
  /* 5: the per-client key of `name`: 0x20011, ReqGetClientVKey; waits up to
   * `timeout` ms for RspGetClientVKey (at least one scheduler tick, 16 ms:
   * with 0 a service that answers at once is still heard). Buffers and
   * results as GetLoginState. */
  /* 5 */ virtual int ORV_THISCALL GetClientVKey(const char* name, unsigned int* value,
                                                 char* data, char* text, unsigned int* size,
                                                 unsigned int timeout) = 0;
  /* 6: as IOrvStateClient::IsServerAlive; sends nothing. */
  /* 6 */ virtual int ORV_THISCALL IsServerAlive() = 0;
  /* 7: not implemented by the service; always 0, sends nothing. */
  virtual int ORV_THISCALL SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1,
                                       void* pointer2) = 0;
  /* 8: not implemented by the service; always 0, sends nothing. */
  virtual int ORV_THISCALL NotifyTicketExpired(void* pointer1, void* pointer2) = 0;
#if !defined(_MSC_VER)
 protected:
  ~IOrvWebStateClient() {}
#endif
};

#else /* C view */

/* The same slots as the C++ view above, whose comments describe each
 * operation; `This` is the client. */

/* GCC applies thiscall to these C function pointers but warns that it is
 * meant for class members. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif

typedef struct IOrvStateClient IOrvStateClient;
typedef struct IOrvWebStateClient IOrvWebStateClient;

typedef struct IOrvStateClientVtbl {
  /* 0: flags bit 0 set frees the memory. */
  void(ORV_C_METHOD* DeletingDestructor)(ORV_C_THIS(IOrvStateClient), unsigned int flags);
  int(ORV_C_METHOD* SetLoginState2)(ORV_C_THIS(IOrvStateClient), const char* name1,
                                    const char* name2, unsigned int value1, unsigned int value2,
                                    unsigned int value3, const char* text);
  int(ORV_C_METHOD* GetLoginState2)(ORV_C_THIS(IOrvStateClient), const char* name1,
                                    const char* name2, char* text, unsigned int* size);
  int(ORV_C_METHOD* GetLoginState3)(ORV_C_THIS(IOrvStateClient), const char* name1,
                                    const char* name2, unsigned int* value, char* data,
                                    char* text, unsigned int* size);
  int(ORV_C_METHOD* DelLoginState2)(ORV_C_THIS(IOrvStateClient), const char* name1,
                                    const char* name2, unsigned int value);
  int(ORV_C_METHOD* GetAccountList2)(ORV_C_THIS(IOrvStateClient), unsigned int value,
                                     char** ptEntries, char** idEntries, unsigned int* count,
                                     unsigned int* size);
  int(ORV_C_METHOD* StartUp)(ORV_C_THIS(IOrvStateClient));
  int(ORV_C_METHOD* ShutDown)(ORV_C_THIS(IOrvStateClient));
  int(ORV_C_METHOD* IsServerAlive)(ORV_C_THIS(IOrvStateClient));
  int(ORV_C_METHOD* SetGameInfo)(ORV_C_THIS(IOrvStateClient), unsigned int value1,
                                 unsigned int value2, unsigned int value3, unsigned int value4,
                                 const char* name1, const char* name2);
  int(ORV_C_METHOD* SetWindowGameInfo)(ORV_C_THIS(IOrvStateClient), unsigned int value1,
                                       unsigned int value2, unsigned int value3, int flag);
  int(ORV_C_METHOD* UpdateWindowGameHandle)(ORV_C_THIS(IOrvStateClient), unsigned int value);
  int(ORV_C_METHOD* UpdateGameInfo)(ORV_C_THIS(IOrvStateClient), unsigned int value1,
                                    unsigned int value2);
  int(ORV_C_METHOD* GetClientVKey)(ORV_C_THIS(IOrvStateClient), const char* name1,
                                   const char* name2, unsigned int* value, char* data,
                                   char* text, unsigned int* size);
} IOrvStateClientVtbl;

struct IOrvStateClient {
  const IOrvStateClientVtbl* lpVtbl;
};

typedef struct IOrvWebStateClientVtbl {
  void(ORV_C_METHOD* DeletingDestructor)(ORV_C_THIS(IOrvWebStateClient), unsigned int flags);
  int(ORV_C_METHOD* SetLoginState)(ORV_C_THIS(IOrvWebStateClient), const char* name1,
                                   const char* name2, unsigned int value1, unsigned int value2,
                                   unsigned int value3, const char* text);
  int(ORV_C_METHOD* DelLoginState)(ORV_C_THIS(IOrvWebStateClient), const char* name1,
                                   const char* name2, unsigned int value);
  int(ORV_C_METHOD* GetAccountList)(ORV_C_THIS(IOrvWebStateClient), char** ptEntries,
                                    char** idEntries, unsigned int* count, unsigned int* size);
  int(ORV_C_METHOD* GetLoginState)(ORV_C_THIS(IOrvWebStateClient), const char* name,
                                   unsigned int* value, char* data, char* text,
                                   unsigned int* size);
  int(ORV_C_METHOD* GetClientVKey)(ORV_C_THIS(IOrvWebStateClient), const char* name,
                                   unsigned int* value, char* data, char* text,
                                   unsigned int* size, unsigned int timeout);
  int(ORV_C_METHOD* IsServerAlive)(ORV_C_THIS(IOrvWebStateClient));
  int(ORV_C_METHOD* SetGameInfo)(ORV_C_THIS(IOrvWebStateClient), unsigned int value1,
                                 unsigned int value2, void* pointer1, void* pointer2);
  int(ORV_C_METHOD* NotifyTicketExpired)(ORV_C_THIS(IOrvWebStateClient), void* pointer1,
                                         void* pointer2);
} IOrvWebStateClientVtbl;

struct IOrvWebStateClient {
  const IOrvWebStateClientVtbl* lpVtbl;
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/* Calls through the C view: IOrvStateClient_GetLoginState3(client, ...). */
#define IOrvStateClient_DeletingDestructor(p, flags) \
  ((p)->lpVtbl->DeletingDestructor(ORV_C_SELF(p), (flags)))
#define IOrvStateClient_SetLoginState2(p, name1, name2, value1, value2, value3, text) \
  ((p)->lpVtbl->SetLoginState2(ORV_C_SELF(p), (name1), (name2), (value1), (value2), (value3), (text)))
#define IOrvStateClient_GetLoginState2(p, name1, name2, text, size) \
  ((p)->lpVtbl->GetLoginState2(ORV_C_SELF(p), (name1), (name2), (text), (size)))
#define IOrvStateClient_GetLoginState3(p, name1, name2, value, data, text, size) \
  ((p)->lpVtbl->GetLoginState3(ORV_C_SELF(p), (name1), (name2), (value), (data), (text), (size)))
#define IOrvStateClient_DelLoginState2(p, name1, name2, value) \
  ((p)->lpVtbl->DelLoginState2(ORV_C_SELF(p), (name1), (name2), (value)))
#define IOrvStateClient_GetAccountList2(p, value, ptEntries, idEntries, count, size) \
  ((p)->lpVtbl->GetAccountList2(ORV_C_SELF(p), (value), (ptEntries), (idEntries), (count), (size)))
#define IOrvStateClient_StartUp(p) ((p)->lpVtbl->StartUp(ORV_C_SELF(p)))
#define IOrvStateClient_ShutDown(p) ((p)->lpVtbl->ShutDown(ORV_C_SELF(p)))
#define IOrvStateClient_IsServerAlive(p) ((p)->lpVtbl->IsServerAlive(ORV_C_SELF(p)))
#define IOrvStateClient_SetGameInfo(p, value1, value2, value3, value4, name1, name2) \
  ((p)->lpVtbl->SetGameInfo(ORV_C_SELF(p), (value1), (value2), (value3), (value4), (name1), (name2)))
#define IOrvStateClient_SetWindowGameInfo(p, value1, value2, value3, flag) \
  ((p)->lpVtbl->SetWindowGameInfo(ORV_C_SELF(p), (value1), (value2), (value3), (flag)))
#define IOrvStateClient_UpdateWindowGameHandle(p, value) \
  ((p)->lpVtbl->UpdateWindowGameHandle(ORV_C_SELF(p), (value)))
#define IOrvStateClient_UpdateGameInfo(p, value1, value2) \
  ((p)->lpVtbl->UpdateGameInfo(ORV_C_SELF(p), (value1), (value2)))
#define IOrvStateClient_GetClientVKey(p, name1, name2, value, data, text, size) \
  ((p)->lpVtbl->GetClientVKey(ORV_C_SELF(p), (name1), (name2), (value), (data), (text), (size)))

#define IOrvWebStateClient_DeletingDestructor(p, flags) \
  ((p)->lpVtbl->DeletingDestructor(ORV_C_SELF(p), (flags)))
#define IOrvWebStateClient_SetLoginState(p, name1, name2, value1, value2, value3, text) \
  ((p)->lpVtbl->SetLoginState(ORV_C_SELF(p), (name1), (name2), (value1), (value2), (value3), (text)))
#define IOrvWebStateClient_DelLoginState(p, name1, name2, value) \
  ((p)->lpVtbl->DelLoginState(ORV_C_SELF(p), (name1), (name2), (value)))
#define IOrvWebStateClient_GetAccountList(p, ptEntries, idEntries, count, size) \
  ((p)->lpVtbl->GetAccountList(ORV_C_SELF(p), (ptEntries), (idEntries), (count), (size)))
#define IOrvWebStateClient_GetLoginState(p, name, value, data, text, size) \
  ((p)->lpVtbl->GetLoginState(ORV_C_SELF(p), (name), (value), (data), (text), (size)))
#define IOrvWebStateClient_GetClientVKey(p, name, value, data, text, size, timeout) \
  ((p)->lpVtbl->GetClientVKey(ORV_C_SELF(p), (name), (value), (data), (text), (size), (timeout)))
#define IOrvWebStateClient_IsServerAlive(p) ((p)->lpVtbl->IsServerAlive(ORV_C_SELF(p)))
#define IOrvWebStateClient_SetGameInfo(p, value1, value2, pointer1, pointer2) \
  ((p)->lpVtbl->SetGameInfo(ORV_C_SELF(p), (value1), (value2), (pointer1), (pointer2)))
#define IOrvWebStateClient_NotifyTicketExpired(p, pointer1, pointer2) \
  ((p)->lpVtbl->NotifyTicketExpired(ORV_C_SELF(p), (pointer1), (pointer2)))

#endif /* ORV_CPP_INTERFACE */

/* The exports (ordinals 1 to 4).
 *
 * orvCreateStateClient: makes a state client owned by the calling thread:
 * joins the group "GROUPQUICK200" of the local network (its shared
 * registries, each waited for up to 1000 ms), starts the client's receiver
 * thread (up to 3000 ms to come up) and makes its hidden window on the
 * calling thread. Works whether or not the service runs. Null when the
 * client cannot start (the DLL's log says why), also when the group's node
 * registry has no free record for it or its lock stayed held by another
 * process: such a client could never be answered; a later call can succeed.
 * orvCreateWebStateClient: makes a web client owned by the calling thread:
 * opens the service's port registry (its lock waited for up to 200 ms),
 * starts the client's socket thread on a free UDP port of 127.0.0.1 and
 * makes its hidden window. Works whether or not the service runs. Null when
 * it cannot start.
 * orvReleaseStateClient, orvReleaseWebStateClient: shut the client down
 * (window destroyed, the client's thread waited for) and free it; a null
 * pointer is ignored. Call on the thread that made the client.
 *
 * Unloading with live clients. Each client holds the DLL loaded from its
 * factory to its release. A FreeLibrary of the program's reference while
 * clients live returns nonzero but unmaps nothing: the clients, their
 * threads, windows and timers go on working, and the program releases them
 * as usual through the functions it took before. The release of the last
 * one (or its slot 0, as `delete` calls it) then unloads the DLL on the way
 * back to the caller, running none of its code after that. A client
 * released on another thread than the one that made it, or during one of its
 * own calls, keeps the DLL loaded until the process ends: that thread may
 * still be running the DLL's code for it. */
#ifdef __cplusplus
extern "C" {
#endif

IOrvStateClient* ORV_CDECL orvCreateStateClient(void);
IOrvWebStateClient* ORV_CDECL orvCreateWebStateClient(void);
void ORV_STDCALL orvReleaseStateClient(IOrvStateClient* client);
void ORV_STDCALL orvReleaseWebStateClient(IOrvWebStateClient* client);

/* For programs that load the DLL with LoadLibrary and GetProcAddress. */
typedef IOrvStateClient*(ORV_CDECL* PFN_orvCreateStateClient)(void);
typedef IOrvWebStateClient*(ORV_CDECL* PFN_orvCreateWebStateClient)(void);
typedef void(ORV_STDCALL* PFN_orvReleaseStateClient)(IOrvStateClient* client);
typedef void(ORV_STDCALL* PFN_orvReleaseWebStateClient)(IOrvWebStateClient* client);

#ifdef __cplusplus
}
#endif

#endif /* ORVLUMENCLIENT_H_ */

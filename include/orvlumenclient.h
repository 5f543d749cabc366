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
 * UTF-8), sizes are in bytes. Text queries need an 80-byte `text` buffer and a
 * 1024-byte `data` buffer; account lists need `count` buffers of `size` bytes
 * each (100 and 260 at most). Passing a null `text` (or null lists) asks for
 * those sizes without contacting the service. The same holds for 64-bit
 * programs: values stay 32 bits wide; a window handle passed as a value is its
 * low 32 bits, which Windows defines as the whole handle (HandleToULong).
 *
 * A client belongs to the thread that created it: call every operation and
 * the release on that thread.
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
 * process-node network. 14 slots. */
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
  /* 1 */ virtual int ORV_THISCALL SetLoginState2(const char* name1, const char* name2,
                                                  unsigned int value1, unsigned int value2,
                                                  unsigned int value3, const char* text) = 0;
  /* 2 */ virtual int ORV_THISCALL GetLoginState2(const char* name1, const char* name2,
                                                  char* text, unsigned int* size) = 0;
  /* 3 */ virtual int ORV_THISCALL GetLoginState3(const char* name1, const char* name2,
                                                  unsigned int* value, char* data, char* text,
                                                  unsigned int* size) = 0;
  /* 4 */ virtual int ORV_THISCALL DelLoginState2(const char* name1, const char* name2,
                                                  unsigned int value) = 0;
  /* 5 */ virtual int ORV_THISCALL GetAccountList2(unsigned int value, char** ptEntries,
                                                   char** idEntries, unsigned int* count,
                                                   unsigned int* size) = 0;
  /* 6 */ virtual int ORV_THISCALL StartUp() = 0;
  /* 7 */ virtual int ORV_THISCALL ShutDown() = 0;
  /* 8 */ virtual int ORV_THISCALL IsServerAlive() = 0;
  /* 9 */ virtual int ORV_THISCALL SetGameInfo(unsigned int value1, unsigned int value2,
                                               unsigned int value3, unsigned int value4,
                                               const char* name1, const char* name2) = 0;
  /* 10 */ virtual int ORV_THISCALL SetWindowGameInfo(unsigned int value1, unsigned int value2,
                                                      unsigned int value3, int flag) = 0;
  /* 11 */ virtual int ORV_THISCALL UpdateWindowGameHandle(unsigned int value) = 0;
  /* 12 */ virtual int ORV_THISCALL UpdateGameInfo(unsigned int value1, unsigned int value2) = 0;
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
 * 9 slots. */
class IOrvWebStateClient {
 public:
#if defined(_MSC_VER)
  virtual ~IOrvWebStateClient() {}
#else
  virtual void ORV_THISCALL DeletingDestructor(unsigned int flags) = 0;
#endif
  /* 1 */ virtual int ORV_THISCALL SetLoginState(const char* name1, const char* name2,
                                                 unsigned int value1, unsigned int value2,
                                                 unsigned int value3, const char* text) = 0;
  /* 2 */ virtual int ORV_THISCALL DelLoginState(const char* name1, const char* name2,
                                                 unsigned int value) = 0;
  /* 3 */ virtual int ORV_THISCALL GetAccountList(char** ptEntries, char** idEntries,
                                                  unsigned int* count, unsigned int* size) = 0;
  /* 4 */ virtual int ORV_THISCALL GetLoginState(const char* name, unsigned int* value,
                                                 char* data, char* text, unsigned int* size) = 0;
  /* 5 */ virtual int ORV_THISCALL GetClientVKey(const char* name, unsigned int* value,
                                                 char* data, char* text, unsigned int* size,
                                                 unsigned int timeout) = 0;
  /* 6 */ virtual int ORV_THISCALL IsServerAlive() = 0;
  /* 7: not implemented by the service; always 0. */
  virtual int ORV_THISCALL SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1,
                                       void* pointer2) = 0;
  /* 8: not implemented by the service; always 0. */
  virtual int ORV_THISCALL NotifyTicketExpired(void* pointer1, void* pointer2) = 0;
#if !defined(_MSC_VER)
 protected:
  ~IOrvWebStateClient() {}
#endif
};

#else /* C view */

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

/* The exports (ordinals 1 to 4). The factories return null when the client
 * cannot start; the release functions ignore a null pointer. */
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

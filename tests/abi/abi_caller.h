/* What the test program and its foreign-compiled callers share: plain C
 * declarations with the C calling convention, the same in every compiler's
 * ABI. The callers use no run-time library: the program gives them the
 * exports and reports for them. */
#ifndef ORV_TESTS_ABI_CALLER_H_
#define ORV_TESTS_ABI_CALLER_H_

#include "orvlumenclient.h"

/* The version macros are plain numbers in every compiler and mode, usable in
 * the preprocessor's own tests. */
#if !defined(ORVLUMENCLIENT_VERSION_MAJOR) || ORVLUMENCLIENT_VERSION_MAJOR < 1 || \
    ORVLUMENCLIENT_VERSION_MINOR < 0 || ORVLUMENCLIENT_VERSION_PATCH < 0
#error "orvlumenclient.h has no usable version macros"
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvExports {
  PFN_orvCreateStateClient create_state;
  PFN_orvCreateWebStateClient create_web;
  PFN_orvReleaseStateClient release_state;
  PFN_orvReleaseWebStateClient release_web;
} OrvExports;

/* Provided by the test program. */
void __cdecl AbiReportFailure(const char* caller, const char* check);
/* The message-only windows of class "Message" that the calling thread owns:
 * each started client has one. */
int __cdecl AbiMessageWindowCount(void);

/* The callers; each returns the number of failed checks. `server_alive`:
 * bit 0 is what IsServerAlive must answer; bit 1 (ORV_ABI_SERVICE_ANSWERS)
 * says that a state service answers both clients' requests. */
#define ORV_ABI_SERVICE_ANSWERS 2
int __cdecl RunMsvcCaller(const OrvExports* exports, int server_alive);
int __cdecl RunCCallerGcc(const OrvExports* exports, int server_alive);
int __cdecl RunCCallerMsvc(const OrvExports* exports, int server_alive);
int __cdecl RunCCallerMsvcFastcall(const OrvExports* exports, int server_alive);

#ifdef __cplusplus
}
#endif

#endif /* ORV_TESTS_ABI_CALLER_H_ */

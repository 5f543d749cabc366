// The DLL as games see it: loaded with LoadLibrary, its exports resolved by
// name and by ordinal, and its interfaces called by an MSVC-mode C++ caller
// and by C callers from three compilers.
#include <windows.h>

#include <gtest/gtest.h>

#include "abi_caller.h"
#include "base/kernel_object_names.h"
#include "base/scoped_handle.h"
#include "support/state_service_process.h"

extern "C" void __cdecl AbiReportFailure(const char* caller, const char* check) {
  ADD_FAILURE() << caller << " caller: " << check;
}

extern "C" int __cdecl AbiMessageWindowCount(void) {
  int count = 0;
  for (HWND found = FindWindowExW(HWND_MESSAGE, nullptr, L"Message", nullptr); found != nullptr;
       found = FindWindowExW(HWND_MESSAGE, found, L"Message", nullptr)) {
    if (GetWindowThreadProcessId(found, nullptr) == GetCurrentThreadId()) ++count;
  }
  return count;
}

namespace orv {
namespace {

const char* const kExportNames[] = {"orvCreateStateClient", "orvCreateWebStateClient",
                                    "orvReleaseStateClient", "orvReleaseWebStateClient"};

class DllAbiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dll_ = LoadLibraryW(L"orvlumenclient.dll");
    ASSERT_NE(dll_, nullptr) << "LoadLibrary failed, error " << GetLastError();
    exports_.create_state = reinterpret_cast<PFN_orvCreateStateClient>(Proc(kExportNames[0]));
    exports_.create_web = reinterpret_cast<PFN_orvCreateWebStateClient>(Proc(kExportNames[1]));
    exports_.release_state = reinterpret_cast<PFN_orvReleaseStateClient>(Proc(kExportNames[2]));
    exports_.release_web = reinterpret_cast<PFN_orvReleaseWebStateClient>(Proc(kExportNames[3]));
    ASSERT_TRUE(exports_.create_state && exports_.create_web && exports_.release_state &&
                exports_.release_web);
  }
  void TearDown() override {
    if (dll_ != nullptr) FreeLibrary(dll_);
  }

  void* Proc(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(dll_, name));
  }
  void* Proc(WORD ordinal) {
    return reinterpret_cast<void*>(GetProcAddress(dll_, MAKEINTRESOURCEA(ordinal)));
  }

  HMODULE dll_ = nullptr;
  OrvExports exports_ = {};
};

TEST_F(DllAbiTest, ExportsResolveByNameAndByOrdinalToTheSameAddresses) {
  for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
    SCOPED_TRACE(kExportNames[ordinal - 1]);
    EXPECT_NE(Proc(kExportNames[ordinal - 1]), nullptr);
    EXPECT_EQ(Proc(ordinal), Proc(kExportNames[ordinal - 1]));
  }
  EXPECT_EQ(Proc(5), nullptr);
  // Only the plain names: no stdcall decoration is exported.
  EXPECT_EQ(Proc("orvReleaseStateClient@4"), nullptr);
  EXPECT_EQ(Proc("_orvReleaseStateClient@4"), nullptr);
  EXPECT_EQ(Proc("_orvCreateStateClient"), nullptr);
}

using Caller = int(__cdecl*)(const OrvExports*, int);

struct NamedCaller {
  const char* name;
  Caller run;
};

const NamedCaller kCallers[] = {
    {"MSVC-mode C++", &RunMsvcCaller},
    {"MinGW gcc C", &RunCCallerGcc},
    {"MSVC-mode C, thiscall pointers", &RunCCallerMsvc},
    {"MSVC-mode C, fastcall form", &RunCCallerMsvcFastcall},
};

TEST_F(DllAbiTest, CallersFromEveryCompilerUseBothInterfacesWithoutTheService) {
  for (const NamedCaller& caller : kCallers) {
    SCOPED_TRACE(caller.name);
    EXPECT_EQ(caller.run(&exports_, 0), 0);
  }
}

TEST_F(DllAbiTest, CallersSeeTheServiceAliveWhileItsMutexExists) {
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, kServiceMutexName));
  ASSERT_TRUE(mutex.Valid());
  for (const NamedCaller& caller : kCallers) {
    SCOPED_TRACE(caller.name);
    EXPECT_EQ(caller.run(&exports_, 1), 0);
  }
}

TEST_F(DllAbiTest, CallersReachTheReferenceStateService) {
  StateServiceProcess service;
  ASSERT_TRUE(service.WaitReady());
  for (const NamedCaller& caller : kCallers) {
    SCOPED_TRACE(caller.name);
    EXPECT_EQ(caller.run(&exports_, 1 | ORV_ABI_SERVICE_ANSWERS), 0);
  }
  EXPECT_TRUE(service.Stop());
}

TEST_F(DllAbiTest, CallersThroughTheOrdinalsWorkAlike) {
  OrvExports by_ordinal = {};
  by_ordinal.create_state = reinterpret_cast<PFN_orvCreateStateClient>(Proc(1));
  by_ordinal.create_web = reinterpret_cast<PFN_orvCreateWebStateClient>(Proc(2));
  by_ordinal.release_state = reinterpret_cast<PFN_orvReleaseStateClient>(Proc(3));
  by_ordinal.release_web = reinterpret_cast<PFN_orvReleaseWebStateClient>(Proc(4));
  EXPECT_EQ(RunMsvcCaller(&by_ordinal, 0), 0);
}

}  // namespace
}  // namespace orv

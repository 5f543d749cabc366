/*
 * Creates the process environment once, publishes it through an atomic pointer and deletes it on
 * unload or at process exit. Construction starts Windows Sockets, opens the desktops and then logs
 * the start banner and program path; destruction logs the end banner before it gives these up.
 * Both ways of ending go through Destroy, where the pointer exchange lets only one caller delete
 * the object.
 */
#include "diag/process_env.h"

#include <winsock2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "diag/tracer.h"

namespace orv {

namespace {

// "当前系统时间" (current system time) in code page 936, the log files' encoding.
#define ORV_CURRENT_SYSTEM_TIME "\xb5\xb1\xc7\xb0\xcf\xb5\xcd\xb3\xca\xb1\xbc\xe4"

constexpr char kStartBanner[] = "---\tV1.4.6new\t---\t" ORV_CURRENT_SYSTEM_TIME ":%s\t---";
constexpr char kExeLine[] = "---\texe:%s\t---";
constexpr char kEndBanner[] = "---\t" ORV_CURRENT_SYSTEM_TIME ":%s\t---";

std::atomic<CProcessEnv*> g_instance{nullptr};

// Created on first use and never deleted: it must outlive every caller,
// exit handlers included.
CRITICAL_SECTION& CreationLock() {
  // A local static is initialised by one thread while others wait, so the critical section is set
  // up once even when first calls collide.
  static CRITICAL_SECTION* section = [] {
    auto* created = new CRITICAL_SECTION;
    InitializeCriticalSection(created);
    return created;
  }();
  return *section;
}

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& section) : section_(section) {
    EnterCriticalSection(&section_);
  }
  ~CriticalSectionLock() { LeaveCriticalSection(&section_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

// Runs on the thread that runs the C runtime's exit handlers.
void DestroyInstance() { CProcessEnv::Destroy(); }

}  // namespace

// Leaves null behind, so a repeated call deletes nothing, but a later Instance() would build a new
// environment.
void CProcessEnv::Destroy() { delete g_instance.exchange(nullptr); }

CProcessEnv* CProcessEnv::Instance() {
  CProcessEnv* env = g_instance.load(std::memory_order_acquire);
  if (env) return env;
  CriticalSectionLock lock(CreationLock());
  // Another thread may have created the environment while this one waited for the lock.
  env = g_instance.load(std::memory_order_acquire);
  if (env == nullptr) {
    // The constructor must not reach Instance(): the pointer is still null and the same thread can
    // re-enter a critical section, so it would construct again without end.
    env = new CProcessEnv();
    // Pairs with the acquire load above: a thread that sees the pointer also sees the finished
    // object.
    g_instance.store(env, std::memory_order_release);
    std::atexit(&DestroyInstance);
  }
  return env;
}

std::string CProcessEnv::LocalTimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u %u:%02u:%02u:%03u",
                static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wMonth),
                static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wHour),
                static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond),
                static_cast<unsigned>(now.wMilliseconds));
  return text;
}

CProcessEnv::CProcessEnv() {
  // A failed start shows up later, where sockets are used.
  WSADATA data;
  WSAStartup(0x0202, &data);

  EnumDesktopsW(GetProcessWindowStation(), &CProcessEnv::_OnDesktop,
                reinterpret_cast<LPARAM>(this));

  ORV_LOG_AS("CProcessEnv::CProcessEnv", kTraceWarning, kStartBanner,
             LocalTimeText().c_str());
  char exe[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  // A length of MAX_PATH means the path was cut; the line is then left out.
  if (length > 0 && length < MAX_PATH) {
    ORV_LOG_AS("CProcessEnv::CProcessEnv", kTraceWarning, kExeLine, exe);
  }
}

BOOL CALLBACK CProcessEnv::_OnDesktop(LPWSTR name, LPARAM param) {
  auto* env = reinterpret_cast<CProcessEnv*>(param);
  // A desktop that cannot be opened keeps its (null) place.
  env->desktops_.emplace_back(OpenDesktopW(name, 0, FALSE, GENERIC_ALL));
  // Returning FALSE would end the enumeration early.
  return TRUE;
}

CProcessEnv::~CProcessEnv() {
  ORV_LOG_AS("CProcessEnv::~CProcessEnv", kTraceWarning, kEndBanner,
             LocalTimeText().c_str());
  WSACleanup();
  for (ScopedDesktop& desktop : desktops_) desktop.Reset();
  desktops_.clear();
}

}  // namespace orv

// orvlumenclient_async.hpp: the clients of orvlumenclient.dll for a game
// thread that must never wait. Header-only C++11, on top of the four exports
// of orvlumenclient.h (no other export, nothing to link but the DLL's import
// library); MinGW and MSVC alike, 32-bit and 64-bit, Windows Vista or later.
//
//   orv::AsyncStateClient client;                // starts its worker thread
//   client.GetLoginState3("name1", "name2", [](const orv::AsyncResult& r) {
//     if (r.ok) Show(r.value, r.text); else Log(r.error);   // on the game thread
//   });
//   for (;;) { ...; client.Poll(); ... }         // once per frame
//
// What it does. Each AsyncStateClient (AsyncWebStateClient) owns one worker
// thread, and that thread makes the DLL's client (orvCreateStateClient),
// makes every call on it and gives it back (orvReleaseStateClient): a
// client's awaited calls work only on the thread that made it. A request
// (one method call below) is queued and returns its id at once; the worker
// runs the requests one after another, in order, and after each call takes
// its result, the texts it filled in and GetLastError() of that very call.
// Poll() hands the finished results to the calling thread: it runs each
// request's callback there, in the order the requests were made.
//
// What the game thread does. A request takes the helper's lock, which the
// worker holds for a queue operation, never during a call; Poll() only
// tries it and, when it is held this instant, hands out nothing until the
// next Poll(). Neither asks anything of the system's server (the lock and
// the worker's wake-up are a slim reader/writer lock and a condition
// variable). So a service that is absent, hung, killed during a call or
// restarting costs the game thread nothing; it only delays the results.
// Callbacks run inside Poll() and take what they take.
//
// Every request gets exactly one result, with one `status`:
//   kCompleted  the call ran: `ok` is what it returned, `error` the code
//               GetLastError() gave right after it (the header's table: 0 on
//               success, 87, 122, 1062, 1113, 1444, 1460, 13, 995, ...);
//   kNoClient   the factory returned null (the DLL's log says why); `error`
//               is its GetLastError(), ERROR_NOT_READY (21) when it set
//               none. The worker tries again at the next request, at most
//               once a second, so a client that could not be made at first
//               (a full node registry) is made once it can be;
//   kAborted    ERROR_OPERATION_ABORTED (995): the helper was closed first:
//               the request was still queued, or its call was still running
//               (its result is then dropped when the call ends; a request
//               that had gone out may still have taken effect at the
//               service), or it was made after Close();
//   kRefused    ERROR_BUSY (170): `max_outstanding` requests were already
//               waiting for their results; nothing was queued.
// `ok` is 0 for all but kCompleted.
//
// Closing. Close() and the destructor (which is Close(0)) never wait for a
// call unless asked to: they hand out, on the calling thread, every result not yet handed
// out (finished ones as they are, the running and the queued requests as
// kAborted) and tell the worker to stop. The worker, detached, lets the call
// it is in run to its end (at most that call's own time-out: 30 s for the
// state client's awaited calls, see orvlumenclient.h) and drops its result,
// gives its client back on its own thread and ends. Close() also posts
// WM_QUIT to the worker thread: a wait of the DLL that takes it ends early.
// The worker holds a reference on the module that holds this code (the game's
// program or DLL), and with it on orvlumenclient.dll, until it has ended, so
// unloading them meanwhile is safe. Close(wait_ms) waits up to wait_ms for
// the worker to have ended, for a program that wants its client released
// before it exits (a process that exits first simply ends the worker).
//
// Threads. Requests may be made on any thread. Poll(), Close() and the
// destructor run the callbacks on the thread that calls them; call Poll()
// from one thread at a time, and do not destroy the helper in one of its
// own callbacks. A callback that throws leaves the results after it for the
// next Poll(). Callbacks are only ever run and destroyed on the threads that
// call Poll(), Close() or the destructor, never on the worker.
#ifndef ORVLUMENCLIENT_ASYNC_HPP_
#define ORVLUMENCLIENT_ASYNC_HPP_

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "orvlumenclient.h"

#if !defined(ORV_CPP_INTERFACE)
#error "orvlumenclient_async.hpp needs the C++ view of orvlumenclient.h (ORV_CINTERFACE is defined)"
#endif

namespace orv {

typedef unsigned long long AsyncRequestId;  // 1, 2, ... per helper

enum class AsyncStatus { kCompleted, kNoClient, kAborted, kRefused };

struct AsyncAccount {
  std::string id;  // the account's entry of the Id list
  std::string pt;  // its entry of the Pt list
};

struct AsyncResult {
  AsyncRequestId id = 0;
  const char* operation = "";  // the operation's name: "GetLoginState3"
  AsyncStatus status = AsyncStatus::kCompleted;
  int ok = 0;                          // the call's result: 1 success, 0 failure
  unsigned long error = 0;             // GetLastError() right after the call
  unsigned int value = 0;              // GetLoginState3, GetClientVKey, GetLoginState
  std::string data;                    // the 1024-byte field of those, up to its first zero
  std::string text;                    // the 80-byte text of the text queries, up to its first zero
  std::vector<AsyncAccount> accounts;  // the account lists
  unsigned long call_ms = 0;           // how long the call took on the worker thread
};

typedef std::function<void(const AsyncResult&)> AsyncCallback;

namespace async_detail {

// The worker thread's view of the DLL's two kinds of client.
struct StateKind {
  typedef IOrvStateClient Interface;
  static Interface* Create() { return orvCreateStateClient(); }
  static void Release(Interface* client) { orvReleaseStateClient(client); }
};
struct WebKind {
  typedef IOrvWebStateClient Interface;
  static Interface* Create() { return orvCreateWebStateClient(); }
  static void Release(Interface* client) { orvReleaseWebStateClient(client); }
};

class ScopedSrwLock {
 public:
  explicit ScopedSrwLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ~ScopedSrwLock() { ReleaseSRWLockExclusive(lock_); }

 private:
  ScopedSrwLock(const ScopedSrwLock&);
  ScopedSrwLock& operator=(const ScopedSrwLock&);
  SRWLOCK* lock_;
};

// A finished request: its result and the callback that takes it.
struct Finished {
  AsyncResult result;
  AsyncCallback done;
  bool counted;  // an accepted request, counted in `outstanding`
};

// One text query's answer: `call` makes the query with (value, data, text,
// size) as the interface takes them, first as the size query.
template <class Call>
void QueryText(AsyncResult& r, const Call& call, bool with_data) {
  unsigned int size = 0;
  r.ok = call(&r.value, static_cast<char*>(nullptr), static_cast<char*>(nullptr), &size);
  r.error = GetLastError();
  if (!r.ok) return;
  std::vector<char> data(with_data ? 1024 : 1, '\0');
  std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
  r.ok = call(&r.value, with_data ? &data[0] : static_cast<char*>(nullptr), &text[0], &size);
  r.error = GetLastError();
  if (!r.ok) return;
  data.back() = '\0';
  text.back() = '\0';
  if (with_data) r.data = &data[0];
  r.text = &text[0];
}

// An account list: `call` takes (ptEntries, idEntries, count, size).
template <class Call>
void QueryAccounts(AsyncResult& r, const Call& call) {
  unsigned int count = 0, size = 0;
  r.ok = call(static_cast<char**>(nullptr), static_cast<char**>(nullptr), &count, &size);
  r.error = GetLastError();
  if (!r.ok) return;
  std::vector<char> storage(2 * static_cast<size_t>(count) * size + 1, '\0');
  std::vector<char*> pt(static_cast<size_t>(count) + 1), id(static_cast<size_t>(count) + 1);
  for (unsigned int i = 0; i < count; ++i) {
    pt[i] = &storage[static_cast<size_t>(i) * size];
    id[i] = &storage[static_cast<size_t>(count + i) * size];
  }
  r.ok = call(&pt[0], &id[0], &count, &size);
  r.error = GetLastError();
  if (!r.ok) return;
  for (unsigned int i = 0; i < count && size > 0; ++i) {
    AsyncAccount account;
    account.id.assign(id[i], strnlen(id[i], size));
    account.pt.assign(pt[i], strnlen(pt[i], size));
    r.accounts.push_back(account);
  }
}

// What a helper and its worker share: the queue, the finished results, the
// state of the running call. Counted: the helper holds one reference, the
// worker one; the last to let go deletes it.
template <class Kind>
class Core {
 public:
  typedef typename Kind::Interface Interface;
  typedef std::function<void(Interface&, AsyncResult&)> Call;

  explicit Core(size_t max_outstanding) : max_outstanding_(max_outstanding) {
    InitializeSRWLock(&lock_);
    InitializeConditionVariable(&wake_);
    // The worker holds this module, where its code is, until it ends.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&Core::Run), &module);
    module_ = module;
    references_ = 2;
    thread_ = CreateThread(nullptr, 0, &Core::Run, this, 0, &thread_id_);
    if (thread_ == nullptr) {
      start_error_ = GetLastError();
      references_ = 1;
      if (module_ != nullptr) FreeLibrary(module_);
      module_ = nullptr;
    }
  }

  // The helper's side. What can be made outside the lock is.
  AsyncRequestId Submit(const char* operation, Call call, AsyncCallback done) {
    Job job;
    job.operation = operation;
    job.call.swap(call);
    job.done.swap(done);
    ScopedSrwLock guard(&lock_);
    job.id = ++last_id_;
    AsyncStatus refusal = AsyncStatus::kCompleted;
    unsigned long error = 0;
    if (closed_) {
      refusal = AsyncStatus::kAborted;
      error = ERROR_OPERATION_ABORTED;
    } else if (thread_ == nullptr) {
      refusal = AsyncStatus::kNoClient;
      error = start_error_;
    } else if (outstanding_ >= max_outstanding_) {
      refusal = AsyncStatus::kRefused;
      error = ERROR_BUSY;
    }
    if (refusal != AsyncStatus::kCompleted) {
      finished_.push_back(Finished());
      finished_.back().result = Failed(job.id, operation, refusal, error);
      finished_.back().done.swap(job.done);
      finished_.back().counted = false;
      return job.id;  // the arguments go with `job`, after the lock
    }
    queue_.push_back(std::move(job));
    ++outstanding_;
    if (worker_idle_) WakeConditionVariable(&wake_);
    return queue_.back().id;
  }

  size_t Poll(std::vector<AsyncResult>* results) {
    std::vector<Finished> batch;
    // Never waits: while another thread holds the lock (the worker for a
    // queue operation), what is finished waits for the next Poll().
    if (!TryAcquireSRWLockExclusive(&lock_)) return 0;
    batch.swap(finished_);
    ReleaseSRWLockExclusive(&lock_);
    if (batch.empty()) return 0;
    return Deliver(batch, results);
  }

  size_t Outstanding() {
    ScopedSrwLock guard(&lock_);
    return outstanding_;
  }

  bool Close(unsigned long wait_ms, std::vector<AsyncResult>* results) {
    std::vector<Finished> batch;
    std::deque<Job> dropped;
    bool first = false;
    {
      ScopedSrwLock guard(&lock_);
      batch.swap(finished_);
      if (!closed_) {
        first = true;
        closed_ = true;
        if (in_flight_id_ != 0) {
          Finished f;
          f.result = Failed(in_flight_id_, in_flight_operation_, AsyncStatus::kAborted,
                            ERROR_OPERATION_ABORTED);
          f.done.swap(in_flight_done_);
          f.counted = true;
          batch.push_back(std::move(f));
          in_flight_id_ = 0;  // the worker drops the call's own result
        }
        for (size_t i = 0; i < queue_.size(); ++i) {
          Finished f;
          f.result = Failed(queue_[i].id, queue_[i].operation, AsyncStatus::kAborted,
                            ERROR_OPERATION_ABORTED);
          f.done.swap(queue_[i].done);
          f.counted = true;
          batch.push_back(std::move(f));
        }
        // The queued calls' arguments go on this thread too.
        dropped.swap(queue_);
        WakeConditionVariable(&wake_);
      }
    }
    // For a wait of the DLL that ends on WM_QUIT: the call running now, or
    // one that starts before the worker sees the stop, ends early. Fails only
    // before the worker made its message queue, when it has started no call.
    if (first && thread_ != nullptr) PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    Deliver(batch, results);
    if (thread_ == nullptr) return true;
    return WaitForSingleObject(thread_, wait_ms) == WAIT_OBJECT_0;
  }

  // The helper lets go: Close(0) must have run.
  void Release() {
    if (thread_ != nullptr) CloseHandle(thread_);
    thread_ = nullptr;
    Unref();
  }

 private:
  struct Job {
    AsyncRequestId id;
    const char* operation;
    Call call;
    AsyncCallback done;
  };

  ~Core() {}

  static AsyncResult Failed(AsyncRequestId id, const char* operation, AsyncStatus status,
                            unsigned long error) {
    AsyncResult r;
    r.id = id;
    r.operation = operation;
    r.status = status;
    r.error = error;
    return r;
  }

  void Unref() {
    if (InterlockedDecrement(&references_) == 0) delete this;
  }

  // Runs the callbacks of `batch` in order; those without one go to
  // `results` (or are dropped). What a throwing callback leaves behind goes
  // back to the front of the finished list.
  size_t Deliver(std::vector<Finished>& batch, std::vector<AsyncResult>* results) {
    struct Rest {
      Core* core;
      std::vector<Finished>* batch;
      size_t next;
      size_t counted;
      ~Rest() {
        ScopedSrwLock guard(&core->lock_);
        core->outstanding_ -= counted;
        if (next < batch->size()) {
          core->finished_.insert(core->finished_.begin(), batch->begin() + next, batch->end());
        }
      }
    } rest = {this, &batch, 0, 0};
    while (rest.next < batch.size()) {
      Finished& f = batch[rest.next++];
      if (f.counted) ++rest.counted;
      if (f.done) {
        AsyncCallback done;
        done.swap(f.done);
        done(f.result);
      } else if (results != nullptr) {
        results->push_back(std::move(f.result));
      }
    }
    return batch.size();
  }

  static DWORD WINAPI Run(void* parameter) {
    Core* core = static_cast<Core*>(parameter);
    HMODULE module = core->module_;
    core->Work();
    core->Unref();
    if (module != nullptr) FreeLibraryAndExitThread(module, 0);
    return 0;
  }

  // The worker thread, from the client's creation to its release.
  void Work() {
    MSG message;
    // The thread's message queue, so that Close() can post WM_QUIT to it.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    Interface* client = nullptr;
    unsigned long create_error = 0;
    DWORD last_try = 0;
    bool closed;
    {
      ScopedSrwLock guard(&lock_);
      closed = closed_;
    }
    if (!closed) TryCreate(&client, &create_error, &last_try);
    for (;;) {
      Job job;
      {
        ScopedSrwLock guard(&lock_);
        worker_idle_ = true;
        while (queue_.empty() && !closed_) SleepConditionVariableSRW(&wake_, &lock_, INFINITE, 0);
        worker_idle_ = false;
        if (closed_) break;
        job.id = queue_.front().id;
        job.operation = queue_.front().operation;
        job.call.swap(queue_.front().call);
        in_flight_done_.swap(queue_.front().done);
        queue_.pop_front();
        in_flight_id_ = job.id;
        in_flight_operation_ = job.operation;
      }
      // Answers that came after their call had ended wait in the queue; the
      // client's window frees them when they are dispatched.
      bool quit = false;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          quit = true;
          continue;
        }
        // Nothing here set a timer with a callback; any process may post a
        // timer message whose lParam DispatchMessage would call.
        if (message.message == WM_TIMER || message.message == 0x0118 /* WM_SYSTIMER */) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (quit) {
        // Only Close() posts it: the request was handed out as aborted.
        ScopedSrwLock guard(&lock_);
        if (closed_) break;
      }
      AsyncResult r;
      r.id = job.id;
      r.operation = job.operation;
      if (client == nullptr && GetTickCount() - last_try >= 1000) {
        TryCreate(&client, &create_error, &last_try);
      }
      if (client != nullptr) {
        const DWORD start = GetTickCount();
        job.call(*client, r);
        r.call_ms = GetTickCount() - start;
      } else {
        r.status = AsyncStatus::kNoClient;
        r.error = create_error;
      }
      ScopedSrwLock guard(&lock_);
      if (in_flight_id_ == job.id) {
        finished_.push_back(Finished());
        finished_.back().result = std::move(r);
        finished_.back().done.swap(in_flight_done_);
        finished_.back().counted = true;
        in_flight_id_ = 0;
      }
    }
    if (client != nullptr) Kind::Release(client);
  }

  static void TryCreate(Interface** client, unsigned long* error, DWORD* last_try) {
    SetLastError(ERROR_SUCCESS);
    *client = Kind::Create();
    *error = *client != nullptr ? 0 : GetLastError();
    if (*client == nullptr && *error == 0) *error = ERROR_NOT_READY;
    *last_try = GetTickCount();
  }

  SRWLOCK lock_;
  CONDITION_VARIABLE wake_;
  // Under lock_:
  std::deque<Job> queue_;
  std::vector<Finished> finished_;
  AsyncRequestId last_id_ = 0;
  AsyncRequestId in_flight_id_ = 0;  // 0: none, or handed out by Close()
  const char* in_flight_operation_ = "";
  AsyncCallback in_flight_done_;
  size_t outstanding_ = 0;  // accepted, result not yet handed out
  bool closed_ = false;
  bool worker_idle_ = false;
  // Set before the worker starts:
  const size_t max_outstanding_;
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
  HMODULE module_ = nullptr;
  unsigned long start_error_ = 0;
  volatile LONG references_ = 1;
};

// What both helpers have: the worker, Poll() and Close().
template <class Kind>
class AsyncClientBase {
 public:
  // Results that are handed out: callbacks run on this thread; results of
  // requests without a callback go to `results` when it is given. Returns
  // how many results were handed out.
  size_t Poll(std::vector<AsyncResult>* results = nullptr) { return core_->Poll(results); }
  // Requests made whose result Poll() has not handed out yet.
  size_t Outstanding() { return core_->Outstanding(); }
  // Hands out every result left (see the top of this file), stops the
  // worker and waits up to `wait_ms` for it to have released its client and
  // ended: true when it has. Requests made afterwards get kAborted. May be
  // called again, to wait once more.
  bool Close(unsigned long wait_ms = 0, std::vector<AsyncResult>* results = nullptr) {
    return core_->Close(wait_ms, results);
  }

 protected:
  typedef typename Core<Kind>::Call Call;
  explicit AsyncClientBase(size_t max_outstanding) : core_(new Core<Kind>(max_outstanding)) {}
  ~AsyncClientBase() {
    core_->Close(0, nullptr);
    core_->Release();
  }
  AsyncRequestId Submit(const char* operation, Call call, AsyncCallback done) {
    return core_->Submit(operation, std::move(call), std::move(done));
  }

 private:
  AsyncClientBase(const AsyncClientBase&);
  AsyncClientBase& operator=(const AsyncClientBase&);
  Core<Kind>* core_;
};

}  // namespace async_detail

// The state client (IOrvStateClient) on a worker thread. Each method queues
// the operation of the same name with copies of its arguments and returns
// its request id; `done` gets the result in Poll(). The text queries fill
// `value`, `data` and `text`, the account list `accounts`. StartUp and
// ShutDown are the worker's business and not offered.
class AsyncStateClient : public async_detail::AsyncClientBase<async_detail::StateKind> {
 public:
  // `max_outstanding`: requests accepted at most while their results wait
  // to be handed out; further ones get kRefused.
  explicit AsyncStateClient(size_t max_outstanding = 256) : AsyncClientBase(max_outstanding) {}

  AsyncRequestId SetLoginState2(const std::string& name1, const std::string& name2,
                                unsigned int value1, unsigned int value2, unsigned int value3,
                                const std::string& text,
                                const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      r.ok = c.SetLoginState2(name1.c_str(), name2.c_str(), value1, value2, value3, text.c_str());
      r.error = GetLastError();
    };
    return Submit("SetLoginState2", call, done);
  }
  AsyncRequestId GetLoginState2(const std::string& name1, const std::string& name2,
                                const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      async_detail::QueryText(
          r,
          [&](unsigned int*, char*, char* text, unsigned int* size) {
            return c.GetLoginState2(name1.c_str(), name2.c_str(), text, size);
          },
          false);
    };
    return Submit("GetLoginState2", call, done);
  }
  AsyncRequestId GetLoginState3(const std::string& name1, const std::string& name2,
                                const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      async_detail::QueryText(
          r,
          [&](unsigned int* value, char* data, char* text, unsigned int* size) {
            return c.GetLoginState3(name1.c_str(), name2.c_str(), value, data, text, size);
          },
          true);
    };
    return Submit("GetLoginState3", call, done);
  }
  AsyncRequestId DelLoginState2(const std::string& name1, const std::string& name2,
                                unsigned int value, const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      r.ok = c.DelLoginState2(name1.c_str(), name2.c_str(), value);
      r.error = GetLastError();
    };
    return Submit("DelLoginState2", call, done);
  }
  AsyncRequestId GetAccountList2(unsigned int value, const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      async_detail::QueryAccounts(
          r, [&](char** pt, char** id, unsigned int* count, unsigned int* size) {
            return c.GetAccountList2(value, pt, id, count, size);
          });
    };
    return Submit("GetAccountList2", call, done);
  }
  AsyncRequestId IsServerAlive(const AsyncCallback& done = AsyncCallback()) {
    const Call call = [](IOrvStateClient& c, AsyncResult& r) {
      r.ok = c.IsServerAlive();
      r.error = GetLastError();
    };
    return Submit("IsServerAlive", call, done);
  }
  AsyncRequestId SetGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                             unsigned int value4, const std::string& name1,
                             const std::string& name2,
                             const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      r.ok = c.SetGameInfo(value1, value2, value3, value4, name1.c_str(), name2.c_str());
      r.error = GetLastError();
    };
    return Submit("SetGameInfo", call, done);
  }
  AsyncRequestId SetWindowGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                                   int flag, const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      r.ok = c.SetWindowGameInfo(value1, value2, value3, flag);
      r.error = GetLastError();
    };
    return Submit("SetWindowGameInfo", call, done);
  }
  AsyncRequestId UpdateWindowGameHandle(unsigned int value,
                                        const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      r.ok = c.UpdateWindowGameHandle(value);
      r.error = GetLastError();
    };
    return Submit("UpdateWindowGameHandle", call, done);
  }
  AsyncRequestId UpdateGameInfo(unsigned int value1, unsigned int value2,
                                const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      r.ok = c.UpdateGameInfo(value1, value2);
      r.error = GetLastError();
    };
    return Submit("UpdateGameInfo", call, done);
  }
  AsyncRequestId GetClientVKey(const std::string& name1, const std::string& name2,
                               const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvStateClient& c, AsyncResult& r) {
      async_detail::QueryText(
          r,
          [&](unsigned int* value, char* data, char* text, unsigned int* size) {
            return c.GetClientVKey(name1.c_str(), name2.c_str(), value, data, text, size);
          },
          true);
    };
    return Submit("GetClientVKey", call, done);
  }
};

// The web client (IOrvWebStateClient) on a worker thread of its own, as
// AsyncStateClient. SetGameInfo and NotifyTicketExpired, which always
// return 0, are not offered.
class AsyncWebStateClient : public async_detail::AsyncClientBase<async_detail::WebKind> {
 public:
  explicit AsyncWebStateClient(size_t max_outstanding = 256) : AsyncClientBase(max_outstanding) {}

  AsyncRequestId SetLoginState(const std::string& name1, const std::string& name2,
                               unsigned int value1, unsigned int value2, unsigned int value3,
                               const std::string& text,
                               const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvWebStateClient& c, AsyncResult& r) {
      r.ok = c.SetLoginState(name1.c_str(), name2.c_str(), value1, value2, value3, text.c_str());
      r.error = GetLastError();
    };
    return Submit("SetLoginState", call, done);
  }
  AsyncRequestId DelLoginState(const std::string& name1, const std::string& name2,
                               unsigned int value, const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvWebStateClient& c, AsyncResult& r) {
      r.ok = c.DelLoginState(name1.c_str(), name2.c_str(), value);
      r.error = GetLastError();
    };
    return Submit("DelLoginState", call, done);
  }
  AsyncRequestId GetAccountList(const AsyncCallback& done = AsyncCallback()) {
    const Call call = [](IOrvWebStateClient& c, AsyncResult& r) {
      async_detail::QueryAccounts(
          r, [&](char** pt, char** id, unsigned int* count, unsigned int* size) {
            return c.GetAccountList(pt, id, count, size);
          });
    };
    return Submit("GetAccountList", call, done);
  }
  AsyncRequestId GetLoginState(const std::string& name,
                               const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvWebStateClient& c, AsyncResult& r) {
      async_detail::QueryText(
          r,
          [&](unsigned int* value, char* data, char* text, unsigned int* size) {
            return c.GetLoginState(name.c_str(), value, data, text, size);
          },
          true);
    };
    return Submit("GetLoginState", call, done);
  }
  AsyncRequestId GetClientVKey(const std::string& name, unsigned int timeout,
                               const AsyncCallback& done = AsyncCallback()) {
    const Call call = [=](IOrvWebStateClient& c, AsyncResult& r) {
      async_detail::QueryText(
          r,
          [&](unsigned int* value, char* data, char* text, unsigned int* size) {
            return c.GetClientVKey(name.c_str(), value, data, text, size, timeout);
          },
          true);
    };
    return Submit("GetClientVKey", call, done);
  }
  AsyncRequestId IsServerAlive(const AsyncCallback& done = AsyncCallback()) {
    const Call call = [](IOrvWebStateClient& c, AsyncResult& r) {
      r.ok = c.IsServerAlive();
      r.error = GetLastError();
    };
    return Submit("IsServerAlive", call, done);
  }
};

}  // namespace orv

#endif  // ORVLUMENCLIENT_ASYNC_HPP_

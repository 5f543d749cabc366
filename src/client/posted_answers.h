// Answer objects in flight through a window queue. An answer travels as a
// pointer in wParam of a posted window message, and any process on the
// desktop can post that message number to the window too; so only pointers
// that this process posted itself and that nobody has taken yet are ever
// turned back into objects. Each is recorded with the window it was posted
// to, so that the answers still queued for a window can be freed without its
// owner's queue. Process-wide; safe on any thread.
#pragma once

#include <windows.h>

namespace orv {

class INMessage;

class PostedAnswers {
 public:
  // Posts `answer` to `window` as `message` (wParam the object, lParam 0).
  // True: the queue owns the object until Take returns it. False: nothing was
  // posted, the caller still owns the object, and GetLastError tells why.
  static bool Post(HWND window, UINT message, INMessage* answer);
  // The object behind a received wParam, now owned by the caller; null for
  // a value this process did not post or that was taken already.
  static INMessage* Take(WPARAM wparam);
  // Frees every object posted to `window` and not taken yet, and returns
  // their number; their messages then stay in the queue as bare values.
  static size_t DiscardPostedTo(HWND window);
  // Objects posted and not yet taken (for tests).
  static size_t InFlight();
};

}  // namespace orv

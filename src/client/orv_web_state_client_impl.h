// IOrvWebStateClient as the DLL hands it out: owns one CWebLumenClient and
// forwards every slot to it. There are no start and stop slots: the factory
// and the destructor start and stop the client directly.
#pragma once

#if defined(_MSC_VER)
#error "The DLL is built with MinGW, where slot 0 is DeletingDestructor"
#endif

#include "client/client_calls.h"
#include "client/module_hold.h"
#include "client/web_lumen_client.h"
#include "orvlumenclient.h"

namespace orv {

class COrvWebStateClientImpl final : public IOrvWebStateClient, private ClientCalls {
 public:
  COrvWebStateClientImpl();
  ~COrvWebStateClientImpl();

  // Slot 0 as in COrvStateClientImpl: DestroyHolding, then the tail call
  // that lets go of the DLL's reference (client/tail_free_library.h).
  void ORV_THISCALL DeletingDestructor(unsigned int flags) override;
  int ORV_THISCALL SetLoginState(const char* name1, const char* name2, unsigned int value1,
                                 unsigned int value2, unsigned int value3,
                                 const char* text) override;
  int ORV_THISCALL DelLoginState(const char* name1, const char* name2, unsigned int value) override;
  int ORV_THISCALL GetAccountList(char** ptEntries, char** idEntries, unsigned int* count,
                                  unsigned int* size) override;
  int ORV_THISCALL GetLoginState(const char* name, unsigned int* value, char* data, char* text,
                                 unsigned int* size) override;
  int ORV_THISCALL GetClientVKey(const char* name, unsigned int* value, char* data, char* text,
                                 unsigned int* size, unsigned int timeout) override;
  int ORV_THISCALL IsServerAlive() override;
  int ORV_THISCALL SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1,
                               void* pointer2) override;
  int ORV_THISCALL NotifyTicketExpired(void* pointer1, void* pointer2) override;

  CWebLumenClient& Client() { return client_; }
  // The DLL's loader reference this client holds (the factory takes it).
  ModuleHold& Hold() { return hold_; }
  // The release (DestroyHolding): safe during one of the client's own calls.
  using ClientCalls::Release;

 private:
  // ClientCalls.
  void AbortWaits() override { client_.Abort(); }
  void DestroyNow() override { delete this; }

  CWebLumenClient client_;
  ModuleHold hold_;
};

}  // namespace orv

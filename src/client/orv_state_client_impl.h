// IOrvStateClient as the DLL hands it out: owns one LumenClient and forwards
// every slot to it, adding only the object's lifetime and scope tracing.
#pragma once

#if defined(_MSC_VER)
#error "The DLL is built with MinGW, where slot 0 is DeletingDestructor"
#endif

#include "client/client_calls.h"
#include "client/lumen_client.h"
#include "client/module_hold.h"
#include "orvlumenclient.h"

namespace orv {

class COrvStateClientImpl final : public IOrvStateClient, private ClientCalls {
 public:
  COrvStateClientImpl();
  ~COrvStateClientImpl();

  // Slot 0 in the MSVC form: flags bit 0 set frees the memory. Written in
  // assembly (client/tail_free_library.h): DestroyHolding, then the tail
  // call that lets go of the DLL's reference.
  void ORV_THISCALL DeletingDestructor(unsigned int flags) override;
  int ORV_THISCALL SetLoginState2(const char* name1, const char* name2, unsigned int value1,
                                  unsigned int value2, unsigned int value3,
                                  const char* text) override;
  int ORV_THISCALL GetLoginState2(const char* name1, const char* name2, char* text,
                                  unsigned int* size) override;
  int ORV_THISCALL GetLoginState3(const char* name1, const char* name2, unsigned int* value,
                                  char* data, char* text, unsigned int* size) override;
  int ORV_THISCALL DelLoginState2(const char* name1, const char* name2,
                                  unsigned int value) override;
  int ORV_THISCALL GetAccountList2(unsigned int value, char** ptEntries, char** idEntries,
                                   unsigned int* count, unsigned int* size) override;
  int ORV_THISCALL StartUp() override;
  int ORV_THISCALL ShutDown() override;
  int ORV_THISCALL IsServerAlive() override;
  int ORV_THISCALL SetGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                               unsigned int value4, const char* name1, const char* name2) override;
  int ORV_THISCALL SetWindowGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                                     int flag) override;
  int ORV_THISCALL UpdateWindowGameHandle(unsigned int value) override;
  int ORV_THISCALL UpdateGameInfo(unsigned int value1, unsigned int value2) override;
  int ORV_THISCALL GetClientVKey(const char* name1, const char* name2, unsigned int* value,
                                 char* data, char* text, unsigned int* size) override;

  LumenClient& Client() { return client_; }
  // The DLL's loader reference this client holds (the factory takes it).
  ModuleHold& Hold() { return hold_; }
  // The release (DestroyHolding): safe during one of the client's own calls.
  using ClientCalls::Release;

 private:
  // ClientCalls.
  void AbortWaits() override { client_.Abort(); }
  void DestroyNow() override { delete this; }

  LumenClient client_;
  ModuleHold hold_;
};

}  // namespace orv

/* orv_example_c: the state client from C, through the header's C view.
 *
 * Records the login state of one account (SetLoginState2), reads it back
 * (GetLoginState3, after a size query), lists the accounts the service knows
 * (GetAccountList2, after a size query), deletes the state (DelLoginState2)
 * and reads it once more. Everything runs on the thread that created the
 * client, as the library requires.
 *
 * Needs a running state service; the SDK's bin/orv-state-service.exe will
 * do. Exit status 0 when every step did what it should, 1 otherwise. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvlumenclient.h"

static const char kName1[] = "example-c";
static const char kName2[] = "Game written in C";
static const char kText[] = "hello from C";

static int Fail(const char* step) {
  fprintf(stderr, "orv_example_c: %s failed\n", step);
  return 0;
}

/* GetLoginState3 with buffers of the sizes its size query asks for. */
static int GetState(IOrvStateClient* client, unsigned int* value, char* data, char** text) {
  unsigned int size = 0;
  if (!IOrvStateClient_GetLoginState3(client, kName1, kName2, value, NULL, NULL, &size)) return 0;
  *text = (char*)malloc(size);
  if (*text == NULL) return 0;
  return IOrvStateClient_GetLoginState3(client, kName1, kName2, value, data, *text, &size);
}

static int ListAccounts(IOrvStateClient* client) {
  unsigned int count = 0, size = 0, i;
  char** pt;
  char** id;
  char* storage;
  int ok;
  /* The size query: how many entries of how many bytes each list needs. */
  if (!IOrvStateClient_GetAccountList2(client, 0, NULL, NULL, &count, &size)) return 0;
  pt = (char**)malloc(2 * count * sizeof(char*));
  storage = (char*)calloc(2 * (size_t)count, size);
  if (pt == NULL || storage == NULL) {
    free(pt);
    free(storage);
    return 0;
  }
  id = pt + count;
  for (i = 0; i < 2 * count; ++i) pt[i] = storage + (size_t)i * size;
  ok = IOrvStateClient_GetAccountList2(client, 0, pt, id, &count, &size);
  if (ok) {
    printf("list: %u account(s)\n", count);
    for (i = 0; i < count; ++i) printf("  id \"%s\" pt \"%s\"\n", id[i], pt[i]);
  }
  free(pt);
  free(storage);
  return ok;
}

static int Run(IOrvStateClient* client) {
  unsigned int value = 0;
  char data[1024];
  char* text = NULL;
  int ok;

  /* Without a service every awaited call would wait for its answer in vain. */
  if (!IOrvStateClient_IsServerAlive(client)) return Fail("IsServerAlive (no state service runs)");

  if (!IOrvStateClient_SetLoginState2(client, kName1, kName2, 7, 8, 9, kText))
    return Fail("SetLoginState2");
  printf("set: \"%s\" \"%s\" 7 8 9 \"%s\"\n", kName1, kName2, kText);

  ok = GetState(client, &value, data, &text);
  if (ok) printf("get: value %u, data \"%s\", text \"%s\"\n", value, data, text);
  ok = ok && value == 7 && strcmp(text, kText) == 0;
  free(text);
  if (!ok) return Fail("GetLoginState3");

  if (!ListAccounts(client)) return Fail("GetAccountList2");

  if (!IOrvStateClient_DelLoginState2(client, kName1, kName2, 0)) return Fail("DelLoginState2");
  printf("delete: \"%s\" \"%s\"\n", kName1, kName2);

  /* The service no longer knows the account: its answer is empty. */
  ok = GetState(client, &value, data, &text);
  if (ok) printf("get after delete: value %u, text \"%s\"\n", value, text);
  ok = ok && value == 0 && text[0] == '\0';
  free(text);
  if (!ok) return Fail("GetLoginState3 after the delete");
  return 1;
}

int main(void) {
  IOrvStateClient* client = orvCreateStateClient();
  int ok;
  if (client == NULL) {
    fprintf(stderr, "orv_example_c: the state client could not start\n");
    return 1;
  }
  ok = Run(client);
  orvReleaseStateClient(client);
  return ok ? 0 : 1;
}

// Test helper: a DLL that imports a function of orvmissing.dll, which does
// not exist anywhere, so that loading it fails with error 126. orvctl's load
// test puts it beside a copy of orvctl under the name orvlumenclient.dll.
extern "C" __declspec(dllimport) int OrvMissingFunction();

extern "C" __declspec(dllexport) int OrvMissingImportCall() { return OrvMissingFunction(); }

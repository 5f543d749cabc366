// The assembly of the functions that end a client's life and may let go of
// the DLL's last loader reference (client/module_hold.h): the release exports
// and slot 0 of both interfaces. Each calls its body, a C function
//   HMODULE body(void* object, unsigned int flags)
// that does all the work (trace scopes included) and returns the module to
// let go of, or null; then, instead of returning into the DLL, it jumps to
// FreeLibrary with the caller's own return address on the stack, so that
// FreeLibrary, which may unmap the DLL, returns straight to the program.
// FreeLibrary takes one stack argument and removes it (32-bit), as the
// stdcall release and the thiscall slot 0 do, so the stack the caller gets
// back is the one it expects. The callee-saved registers are left alone.
//
//   ORV_TAIL_FREE_LIBRARY_STDCALL1(stub, body): a one-argument __stdcall
//     function (the release exports); body(argument, 0).
//   ORV_TAIL_FREE_LIBRARY_THISCALL1(stub, body): a __thiscall member with one
//     argument (slot 0); body(this, argument).
// `stub` and `body` are assembler names (ORV_ASM_NAME, ORV_ASM_STDCALL1_NAME).
// Used at file scope: asm(ORV_TAIL_FREE_LIBRARY_...);
//
// ORV_TAIL_SLOT0(Class) defines slot 0 of an interface implementation (its
// DeletingDestructor) so, around DestroyHolding.
#pragma once

#include <windows.h>

#if defined(__x86_64__)

// One form: the arguments already sit in RCX and RDX. 40 bytes: the callee's
// home area and the alignment; the unwind data describes them.
#define ORV_TAIL_FREE_LIBRARY_X64(stub, body)   \
  "  .text\n"                                   \
  "  .globl " stub "\n"                         \
  "  .def " stub "; .scl 2; .type 32; .endef\n" \
  "  .seh_proc " stub "\n" stub ":\n"           \
  "  subq $40, %rsp\n"                          \
  "  .seh_stackalloc 40\n"                      \
  "  .seh_endprologue\n"                        \
  "  call " body "\n"                           \
  "  testq %rax, %rax\n"                        \
  "  jz 1f\n"                                   \
  "  movq %rax, %rcx\n"                         \
  "  addq $40, %rsp\n"                          \
  "  rex64 jmp *__imp_FreeLibrary(%rip)\n"      \
  "1:\n"                                        \
  "  addq $40, %rsp\n"                          \
  "  ret\n"                                     \
  "  .seh_endproc\n"
#define ORV_TAIL_FREE_LIBRARY_STDCALL1(stub, body) ORV_TAIL_FREE_LIBRARY_X64(stub, body)
#define ORV_TAIL_FREE_LIBRARY_THISCALL1(stub, body) ORV_TAIL_FREE_LIBRARY_X64(stub, body)

#elif defined(__i386__)

// 12 bytes keep the body's stack as aligned as the caller's; the body's two
// cdecl arguments lie at its bottom. After the call the stack is the caller's
// again: its return address, then the one argument, which FreeLibrary's
// module replaces.
#define ORV_TAIL_FREE_LIBRARY_X86(stub, body, load_arguments) \
  "  .text\n"                                                 \
  "  .globl " stub "\n"                                       \
  "  .def " stub "; .scl 2; .type 32; .endef\n" stub ":\n"    \
  "  subl $12, %esp\n" load_arguments "  call " body "\n"     \
  "  addl $12, %esp\n"                                        \
  "  testl %eax, %eax\n"                                      \
  "  jz 1f\n"                                                 \
  "  movl %eax, 4(%esp)\n"                                    \
  "  jmp *__imp__FreeLibrary@4\n"                             \
  "1:\n"                                                      \
  "  ret $4\n"
#define ORV_TAIL_FREE_LIBRARY_STDCALL1(stub, body)    \
  ORV_TAIL_FREE_LIBRARY_X86(stub, body,               \
                            "  movl 16(%esp), %eax\n" \
                            "  movl %eax, (%esp)\n"   \
                            "  movl $0, 4(%esp)\n")
#define ORV_TAIL_FREE_LIBRARY_THISCALL1(stub, body)   \
  ORV_TAIL_FREE_LIBRARY_X86(stub, body,               \
                            "  movl %ecx, (%esp)\n"   \
                            "  movl 16(%esp), %eax\n" \
                            "  movl %eax, 4(%esp)\n")

#else
#error "orvlumenclient.dll is built for x86 and x86-64"
#endif

// The assembler name of a symbol (a C name, or a C++ one mangled): 32-bit
// Windows puts an underscore before it.
// ORV_ASM_STDCALL1_NAME: that of a one-argument __stdcall C function, which
// also carries its argument bytes there.
#if defined(__i386__)
#define ORV_ASM_NAME(name) "_" name
#define ORV_ASM_STDCALL1_NAME(name) "_" name "@4"
#else
#define ORV_ASM_NAME(name) name
#define ORV_ASM_STDCALL1_NAME(name) name
#endif

namespace orv {

// What slot 0 and the release do on the releasing thread: destroys `object`
// (flags bit 0 set: its memory too) and returns the module whose reference
// its ModuleHold (`object->Hold()`) gives up, or null. A release during one
// of the client's own calls (ClientCalls) leaves the object to that call,
// which frees it on its way out, still inside the DLL: that release keeps the
// reference, so a program that has let go of its own cannot have the DLL
// unmapped under the call; the DLL then stays loaded for the process.
template <class Object>
HMODULE DestroyHolding(Object* object, unsigned int flags) {
  const HMODULE module = object->Hold().Give();
  if (flags & 1) return object->Release() ? module : nullptr;
  object->~Object();
  return module;
}

}  // namespace orv

// The body (a C function for the assembly), the assembly, and the C++ slot
// itself: a naked jump, which leaves registers and stack as they are, gives
// the assembly the member's name and keeps the class's virtual table in the
// file that uses this. At file scope in namespace orv.
#define ORV_TAIL_SLOT0(Class)                                                   \
  extern "C" __attribute__((used))                                              \
  HMODULE orv_##Class##_Destroy(Class* self, unsigned int flags) {              \
    return DestroyHolding(self, flags);                                         \
  }                                                                             \
  asm(ORV_TAIL_FREE_LIBRARY_THISCALL1(ORV_ASM_NAME("orv_" #Class "_Slot0"),     \
                                      ORV_ASM_NAME("orv_" #Class "_Destroy"))); \
  __attribute__((naked)) void Class::DeletingDestructor(unsigned int) {         \
    asm("jmp " ORV_ASM_NAME("orv_" #Class "_Slot0"));                           \
  }

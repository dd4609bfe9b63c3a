// paragon.dll loaded by name at run time, as point-of-sale programs load it: the stdcall entry
// points clean up their own arguments, and the library's state lives exactly as long as the DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dll_test_support.h"
#include "paragon/paragon.h"

#if defined(__i386__)
// Calls `function` with `count` 32-bit arguments pushed as a C or stdcall caller pushes them and
// stores how far ESP moved across the call: 0 when the callee removed its arguments (stdcall),
// -4 * count when it left them (cdecl). ESP is put back either way.
extern "C" int32_t MeasureCall(const void* function, const intptr_t* args, int32_t count,
                               int32_t* espMoved);
asm(R"(
  .text
  .globl _MeasureCall
_MeasureCall:
  pushl %ebp
  movl %esp, %ebp
  pushl %esi
  movl %esp, %esi
  movl 12(%ebp), %edx
  movl 16(%ebp), %ecx
1:
  testl %ecx, %ecx
  jz 2f
  decl %ecx
  pushl (%edx,%ecx,4)
  jmp 1b
2:
  call *8(%ebp)
  movl %esp, %ecx
  subl %esi, %ecx
  movl 20(%ebp), %edx
  movl %ecx, (%edx)
  movl %esi, %esp
  popl %esi
  popl %ebp
  ret
)");
#else
// 64-bit Windows has one calling convention, in which the caller owns the stack: nothing can
// move. The first four arguments travel in registers, so unused ones do no harm.
extern "C" int32_t MeasureCall(const void* function, const intptr_t* args, int32_t count,
                               int32_t* espMoved) {
  intptr_t slots[4] = {};
  for (int32_t i = 0; i < count && i < 4; ++i) slots[i] = args[i];
  *espMoved = 0;
  using Function = int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t);
  return reinterpret_cast<Function>(const_cast<void*>(function))(slots[0], slots[1], slots[2],
                                                                 slots[3]);
}
#endif

namespace {

using paragon::testing::ReadWholeFile;

intptr_t Arg(const void* pointer) {
  return reinterpret_cast<intptr_t>(pointer);
}
int PARAGON_CDECL CancelDialog(void) {
  return 2;
}

class Dll {
 public:
  Dll() : module_(LoadLibraryA("paragon.dll")) {}
  ~Dll() { Unload(); }
  bool Loaded() const { return module_ != nullptr; }
  void Unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  const void* Get(const char* name) const {
    return reinterpret_cast<const void*>(GetProcAddress(module_, name));
  }
  template <typename F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(const_cast<void*>(Get(name)));
  }

 private:
  HMODULE module_;
};

struct Call {
  const char* name;
  std::vector<intptr_t> args;
  int32_t result;
};

// Calls every case many times over, so a single unbalanced call would move the stack far.
void ExpectCallsBalanced(const Dll& dll, const std::vector<Call>& calls, int32_t movedPerArg) {
  for (int round = 0; round < 200; ++round) {
    for (const Call& c : calls) {
      const void* function = dll.Get(c.name);
      ASSERT_NE(function, nullptr) << c.name;
      int32_t moved = 1;
      EXPECT_EQ(MeasureCall(function, c.args.data(), int32_t(c.args.size()), &moved), c.result)
          << c.name << " in round " << round;
      ASSERT_EQ(moved, movedPerArg * int32_t(c.args.size())) << c.name << " in round " << round;
    }
  }
}

TEST(DllStdcall, EntryPointsRemoveTheirArgumentsAndAnswerAlike) {
  Dll dll;
  ASSERT_TRUE(dll.Loaded());
  ExpectCallsBalanced(
      dll,
      {
          {"p_Port_Open", {Arg("\\\\.\\PARAGON_NO_SUCH_PORT"), 9600}, -4},
          {"p_Port_Open", {0, 9600}, -1},
          {"p_Port_SetBaudRate", {9600}, -1},
          {"p_GetStatus_CashRegister", {0}, -1},
          {"p_I_GetStatus_Printer", {0}, -1},
          {"p_SetTimeoutDialogFunc", {Arg(reinterpret_cast<void*>(CancelDialog))}, 0},
          {"p_SetTimeoutDialogFunc", {0}, -1},
          {"p_Port_LoggingStart", {0}, -3},
          {"p_Port_LoggingStop", {}, -1},
          {"p_Port_Close", {}, -1},
          {"p_Send_ACK", {}, -1},
          {"p_GetDeviceError", {}, 0},
          {"DfSetRTimeouts", {20, 20}, 0},
          {"DfDisconnect", {}, 1},
          {"DfClearOutBuff", {}, 0},
      },
      0);
}

#if defined(__i386__)
// The convenience layer's widest calls, on the closed port (nothing can be sent): an argument
// size the export list got wrong would move the stack. Only 32-bit callers pass arguments on it.
TEST(DllStdcall, ConvenienceFunctionsRemoveTheirArguments) {
  Dll dll;
  ASSERT_TRUE(dll.Loaded());
  char text[151];
  char field[8] = "AB";
  ExpectCallsBalanced(dll,
                      {
                          {"DfFeed", {3}, 0},
                          {"DfTrsXEnd", std::vector<intptr_t>(29, 0), 0},
                          {"DfCshRepExt", std::vector<intptr_t>(36, 0), 0},
                          {"DfFStRqDecode", std::vector<intptr_t>(14, 0), 0},
                          {"DfErrorDescription", {18, Arg(text), Arg(text + 150)}, 1},
                          {"DfFillStr", {Arg(field), 6, 1, '.', '|'}, int32_t(Arg(field))},
                          {"DfWin2Maz", {Arg(field)}, int32_t(Arg(field))},
                      },
                      0);
}

TEST(DllStdcall, MeasurementCatchesEntryPointsThatLeaveTheirArguments) {
  Dll dll;
  ASSERT_TRUE(dll.Loaded());
  ExpectCallsBalanced(dll,
                      {
                          {"Port_Open", {0, 9600}, -1},
                          {"Port_SetBaudRate", {9600}, -1},
                          {"GetStatus_Printer", {0}, -1},
                      },
                      -4);
}
#endif

TEST(DllLifetime, UnloadClosesTheOpenPortAndWritesOutItsLog) {
  const char* port = std::getenv("PARAGON_TEST_PORT");
  ASSERT_NE(port, nullptr) << "run through run_with_peers.sh, which provides the COM port";
  const std::string log = ::testing::TempDir() + "paragon_unload.log";
  {
    Dll dll;
    ASSERT_TRUE(dll.Loaded());
    ASSERT_EQ(
        dll.Function<ResultCode(PARAGON_STDCALL*)(const char*, int32_t)>("p_Port_Open")(port, 9600),
        0);
    ASSERT_EQ(
        dll.Function<ResultCode(PARAGON_STDCALL*)(const char*)>("p_Port_LoggingStart")(log.c_str()),
        0);
    ASSERT_EQ(dll.Function<ResultCode(PARAGON_CDECL*)(void)>("Send_BEL")(), 0);
    EXPECT_EQ(ReadWholeFile(log), "<cannot open>") << "the library holds the log while it runs";
    dll.Unload();
    EXPECT_EQ(GetModuleHandleA("paragon.dll"), nullptr);
  }
  EXPECT_EQ(ReadWholeFile(log), "\nWritten:\n07 " + std::string(45 + 3, ' ') + ".\n")
      << "closing the port at unload writes out the pending line and closes the file";

  // A new load starts closed, with logging off.
  Dll again;
  ASSERT_TRUE(again.Loaded());
  EXPECT_EQ(again.Function<ResultCode(PARAGON_CDECL*)(void)>("Port_LoggingStop")(), -1);
  EXPECT_EQ(again.Function<ResultCode(PARAGON_CDECL*)(void)>("Port_Close")(), -1);
  EXPECT_EQ(
      again.Function<ResultCode(PARAGON_STDCALL*)(const char*, int32_t)>("p_Port_Open")(port, 9600),
      0);
  EXPECT_EQ(again.Function<ResultCode(PARAGON_CDECL*)(void)>("Port_Close")(), 0);
  DeleteFileA(log.c_str());
}

}  // namespace

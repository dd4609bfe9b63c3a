// paragon-pos.dll loaded by name at run time, as many point-of-sale programs load DLLs: with
// paragon.dll beside it it loads and answers; without, it does not load at all and the loader
// says which module is missing, rather than loading and failing at the first call into the
// driver. This program links neither DLL, so neither is loaded before a test loads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "paragon/pos.h"

namespace {

// The directory of this program, where the build puts both DLLs.
std::string ProgramDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, length);
  return dir.substr(0, dir.find_last_of('\\') + 1);
}

// Its imports are searched for in its own directory and the system's only, not this program's.
HMODULE LoadFrom(const std::string& path) {
  return LoadLibraryExA(path.c_str(), nullptr,
                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

template <class F>
F Function(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(PosDllLoad, BesideTheDriverItLoadsAndAnswers) {
  const HMODULE module = LoadFrom(ProgramDirectory() + "paragon-pos.dll");
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  const auto version = Function<decltype(&paragon_pos_version)>(module, "paragon_pos_version");
  const auto release = Function<decltype(&paragon_pos_free)>(module, "paragon_pos_free");
  ASSERT_NE(version, nullptr);
  ASSERT_NE(release, nullptr);
  char* reply = version();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(std::string(reply).rfind("{\"ok\":true,\"result\":{\"engine\":", 0), 0u) << reply;
  release(reply);
  FreeLibrary(module);
}

TEST(PosDllLoad, WithoutTheDriverItDoesNotLoad) {
  ASSERT_EQ(GetModuleHandleA("paragon.dll"), nullptr)
      << "paragon.dll is loaded already: the loader would take that one";
  const std::string alone = ::testing::TempDir() + "paragon-pos-alone";
  CreateDirectoryA(alone.c_str(), nullptr);
  const std::string copy = alone + "\\paragon-pos.dll";
  ASSERT_TRUE(CopyFileA((ProgramDirectory() + "paragon-pos.dll").c_str(), copy.c_str(), FALSE));

  SetLastError(0);
  const HMODULE module = LoadFrom(copy);
  const DWORD error = GetLastError();
  if (module != nullptr) FreeLibrary(module);
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(alone.c_str());
  EXPECT_EQ(module, nullptr) << "it loaded without paragon.dll";
  EXPECT_EQ(error, DWORD{ERROR_MOD_NOT_FOUND});
}

}  // namespace

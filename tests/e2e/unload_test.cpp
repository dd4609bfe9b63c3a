// Unloading the shared library closes an open port, which writes out the traffic log's pending
// line and closes the log; a new load starts closed with logging off.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "pty.h"

namespace paragon::testing {
namespace {

struct LoadedLibrary {
  LoadedLibrary() : handle(dlopen(PARAGON_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  template <typename F>
  F* Get(const char* name) {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
  void* handle;
};

TEST(Unload, ClosesThePortAndTheLog) {
  Pty pty;
  const std::string log = ::testing::TempDir() + "unload_traffic.log";
  {
    LoadedLibrary lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    ASSERT_EQ(lib.Get<int(const char*)>("Port_LoggingStart")(log.c_str()), 0);
    ASSERT_EQ(lib.Get<int(const char*, int)>("Port_Open")(pty.path().c_str(), 9600), 0);
    ASSERT_EQ(lib.Get<int()>("Send_BEL")(), 0);  // left pending in the log
    ASSERT_EQ(dlclose(lib.handle), 0);
  }
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "\nWritten:\n07 " + std::string(48, ' ') + ".\n");

  LoadedLibrary again;
  ASSERT_NE(again.handle, nullptr);
  EXPECT_EQ(again.Get<int()>("Port_Close")(), -1) << "a new load starts closed";
  EXPECT_EQ(again.Get<int()>("Port_LoggingStop")(), -1) << "and with logging off";
  EXPECT_EQ(again.Get<int(const char*, int)>("Port_Open")(pty.path().c_str(), 9600), 0)
      << "the line was released";
  EXPECT_EQ(again.Get<int()>("Port_Close")(), 0);
  dlclose(again.handle);
  std::remove(log.c_str());
}

}  // namespace
}  // namespace paragon::testing

// The service's command line, checked against Windows' own reading of it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/service/windows_service.h"

namespace paragon::agent {
namespace {

std::vector<std::wstring> SplitAsWindowsDoes(const std::wstring& commandLine) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(commandLine.c_str(), &count);
  std::vector<std::wstring> arguments(split, split + (split ? count : 0));
  LocalFree(split);
  return arguments;
}

TEST(QuoteArgument, WindowsReadsBackEachArgumentAsItWas) {
  const std::vector<std::wstring> arguments = {
      L"COM3",
      L"",
      L"C:\\Program Files\\paragond",
      L"C:\\state dir\\",
      L"C:\\state dir\\\\",
      L"\\\\.\\COM10",
      L"say \"hi\"",
      L"a\\\"b",
      L"a\\\\\"b",
      L"\"",
      L"tab\there",
      L"zażółć gęślą",
      L"https://till.example",
  };
  // The program's name first: Windows reads the first argument by other rules.
  std::wstring commandLine = L"paragond.exe";
  for (const auto& argument : arguments) commandLine += L" " + QuoteArgument(argument);
  const auto read = SplitAsWindowsDoes(commandLine);
  ASSERT_EQ(read.size(), arguments.size() + 1);
  for (size_t i = 0; i < arguments.size(); ++i) {
    EXPECT_EQ(read[i + 1], arguments[i]) << "argument " << i;
  }
  // Plain words stay as they are, for a command line that reads well in the Services window.
  EXPECT_EQ(QuoteArgument(L"--port"), L"--port");
}

}  // namespace
}  // namespace paragon::agent

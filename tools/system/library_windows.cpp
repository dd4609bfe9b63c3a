#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "system/library.h"
#include "system/windows_text.h"

namespace paragon::tools::sys {

namespace {

const char* failingProgram = "";
int failingStatus = 1;

std::wstring OwnFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

std::wstring OwnFolder() {
  const std::wstring file = OwnFile();
  return file.substr(0, file.find_last_of(L"\\/") + 1);
}

// The processor a program or DLL file was built for (its PE header's machine); 0 when the file
// is none that can be read.
WORD MachineOf(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  if (!in.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
    return 0;
  }
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  in.seekg(dos.e_lfanew);
  if (!in.read(reinterpret_cast<char*>(&signature), sizeof signature) ||
      signature != IMAGE_NT_SIGNATURE || !in.read(reinterpret_cast<char*>(&header), sizeof header)) {
    return 0;
  }
  return header.Machine;
}

std::string Width(WORD machine) {
  switch (machine) {
    case IMAGE_FILE_MACHINE_I386:
      return "32-bit";
    case IMAGE_FILE_MACHINE_AMD64:
      return "64-bit";
    default:
      return "another processor's";
  }
}

// Why the loader refused `dll` with `error`. The copy in the program's own folder is the one
// it loads first: one built for the other width is named as such.
std::string LoadProblem(const std::string& dll, DWORD error) {
  const std::wstring beside = OwnFolder() + Widen(dll);
  const WORD machine = MachineOf(beside);
  const WORD own = MachineOf(OwnFile());
  if (machine != 0 && own != 0 && machine != own) {
    return Narrow(beside) + " is the " + Width(machine) + " DLL; this program is " + Width(own) +
           " and needs the " + Width(own) + " " + dll + " beside it";
  }
  if (error == ERROR_MOD_NOT_FOUND && machine == 0) {
    return dll + " is missing: it must lie beside " + Narrow(OwnFile()) +
           " (copy the program and its DLLs together)";
  }
  return dll + " cannot be loaded: " + ErrorText(error);
}

FARPROC WINAPI OnLibraryFailure(unsigned reason, PDelayLoadInfo info) {
  std::string why;
  if (reason == dliFailLoadLib) {
    why = LoadProblem(info->szDll, info->dwLastError);
  } else if (reason == dliFailGetProc) {
    const std::string function = info->dlp.fImportByName
                                     ? std::string(info->dlp.szProcName)
                                     : "number " + std::to_string(info->dlp.dwOrdinal);
    why = LibraryFile(nullptr, info->szDll) + " has no function " + function +
          ": it is older than this program; take the " + info->szDll + " that came with it";
  } else {
    return nullptr;
  }
  std::fprintf(stderr, "%s: %s\n", failingProgram, why.c_str());
  std::fflush(stderr);
  std::_Exit(failingStatus);
}

}  // namespace

std::string LibraryFile(const void*, const char* dll) {
  // A delay-loaded library's functions are reached through stubs in the program: the library
  // is looked up by its name, loaded where the program would load it.
  HMODULE module = LoadLibraryA(dll);
  if (!module) return {};
  std::wstring path(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
  FreeLibrary(module);
  return n ? Narrow(std::wstring_view(path.data(), n)) : std::string();
}

std::string LibraryProblem(const char* dll) {
  HMODULE module = LoadLibraryA(dll);
  if (module) {
    FreeLibrary(module);
    return {};
  }
  return LoadProblem(dll, GetLastError());
}

void EndClearlyWhenLibraryFails(const char* program, int status) {
  failingProgram = program;
  failingStatus = status;
  __pfnDliFailureHook2 = &OnLibraryFailure;
}

}  // namespace paragon::tools::sys

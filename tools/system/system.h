// What the tools need from the operating system, one backend per system (posix.cpp,
// windows.cpp, chosen by the build): stop requests, this program started again as a child, the
// files only the user may read, the console and the browser.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace paragon::tools::sys {

class SystemError : public Error {
 public:
  using Error::Error;
};

// ---- Stop requests: SIGINT and SIGTERM; on Windows Ctrl+C, Ctrl+Break, the console closed,
// logoff or shutdown, and a stop asked by the program's parent (Children::StopAll).

// Calls `onStop`, on a thread of its own, at each stop request. Made before the program starts
// any other thread (on POSIX the signals are blocked in every thread started afterwards, and
// this one thread takes them, and a write to a connection its peer closed no longer ends the
// program); ending it stops the watching. `onStop` is called for the first request only.
class StopWatch {
 public:
  explicit StopWatch(std::function<void()> onStop);
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

  struct State;

 private:
  State* state_;
};

// A stop request from inside the program (a Windows service's stop), taken as the system's own.
void RequestStop();

// ---- This program started again, once per child, restarted by the caller when one ends.

class Children {
 public:
  using Id = long long;
  // From here on the stop requests end WaitForEnd instead of the program.
  Children();
  ~Children();  // stops those still running (StopAll)
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;

  // This very program with `args`, whatever name it was started by; `self` is the name it is
  // given as its first argument. Throws SystemError when it cannot be started.
  Id Start(const std::string& self, const std::vector<std::string>& args);
  // Waits until a child ends (its id) or a stop is requested (-1).
  Id WaitForEnd();
  bool StopRequested() const;
  // Asks every child to stop as a stop request would, and waits until they have all ended.
  void StopAll();

  struct State;

 private:
  State* state_;
};

// ---- The library reads PARAGON_FAST_REPLIES once, when it is loaded; a tool that wants it on
// sets it before then. Returns only when nothing more is to be done: the variable was already
// set, or it is now set for the library to read.
void SetBeforeLibraryLoads(const char* name, const char* value, char** argv);

// ---- Files that hold secrets and sales: readable by the user alone (mode 0600, directories
// 0700; on Windows an access list that grants only the user, Administrators and SYSTEM, not
// inherited from the parent directory).

// New files the program makes are for the user alone (umask 077; on Windows the state
// directory's inherited access list does this).
void KeepNewFilesPrivate();
// Makes the directory and its missing parents, those it makes private.
void MakePrivateDirectories(const std::string& path);
// Creates `path` with `content`, private and written through to the disk; false when it exists.
bool CreatePrivateFile(const std::string& path, std::string_view content);
// Creates `path` anew with `content`, private whatever was there before.
void ReplacePrivateFile(const std::string& path, std::string_view content);
// Thrown when a file that should be private is another user's or others may read it.
class NotPrivate : public SystemError {
 public:
  using SystemError::SystemError;
};
// The first `limit` bytes of a file the user alone may read; throws NotPrivate when it is
// another user's or others may read it, SystemError when it cannot be read. Root may also read
// one that is the user's who owns the directory it lies in (see OtherOwnerWhenRoot).
std::string ReadPrivateFile(const std::string& path, size_t limit);

// A state directory made for a service's user (/var/lib/paragond, the paragond user's) and used
// by root, an administrator asking for the service's token: what root makes there must stay the
// service's to read. On Windows, where the service's files are SYSTEM's and Administrators', both
// do nothing.
// The name of the user who owns `dir` when this process runs as root and that user is another;
// empty otherwise.
std::string OtherOwnerWhenRoot(const std::string& dir);
// Gives `path` (not followed if a link) to the owner and group of `dir`, when this process runs
// as root and `dir` is another user's.
void GiveToOwnerOf(const std::string& dir, const std::string& path);

// A path given in UTF-8 as the file streams take it (on Windows a plain std::string would be
// read in the ANSI code page, where most Polish letters are lost; on POSIX it is the same bytes).
inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The directory for a program's state, without the program's name: the user's own
// ($XDG_STATE_HOME, else ~/.local/state); on Windows %ProgramData%, the same for the service
// (whose own profile is the system's) and for an administrator's console. Empty when the
// system names none.
std::string StateDirectoryRoot();
// Where a program's state directory lies by default, as its help tells a user:
// "$XDG_STATE_HOME/NAME, else ~/.local/state/NAME"; on Windows "%ProgramData%\NAME".
std::string StateDirectoryHelp(const std::string& name);

// Bytes from the system's random source.
void RandomBytes(unsigned char* bytes, size_t count);

// ---- The console and the browser.

// The program's arguments in UTF-8 (Windows hands a program its arguments in its ANSI code
// page, where most Polish letters are lost), the console set to show what the program writes
// in UTF-8.
class Utf8CommandLine {
 public:
  Utf8CommandLine(int argc, char** argv);
  int argc() const { return int(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;  // into args_, ending with a null pointer
};

// Whether standard error is a terminal, or a console that shows \r and the erase-line sequence.
bool StderrIsTerminal();
// Whether the program's console is its own, made for it as it started: on Windows, a program
// double-clicked in the Explorer (its console closes with it); never on POSIX.
bool ConsoleIsOwn();
// Waits until a key is pressed in the program's console; at once when its input is no console.
void WaitForKey();
// Opens the address in the user's browser without waiting for it (xdg-open; on Windows the
// program registered for it); false when that cannot be started.
bool OpenInBrowser(const std::string& address);

// ---- Text in the printer's code page, Windows-1250: the system converts it. Throws
// SystemError when the text holds what the other side cannot write.
std::string Utf8ToCp1250(std::string_view text);
std::string Cp1250ToUtf8(std::string_view text);

}  // namespace paragon::tools::sys

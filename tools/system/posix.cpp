// The system interface on Linux (and other POSIX systems).
#include <fcntl.h>
#include <iconv.h>
#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "system/system.h"

// POSIX leaves this declaration to the program; the browser gets it as its environment.
extern char** environ;

namespace paragon::tools::sys {

namespace {

// Reads errno, so it must be called before anything else can change it.
std::string Why(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Written by the handler and read by the waiting loop in Children. Nothing clears it: a stop once
// requested holds for the rest of the process.
volatile sig_atomic_t stopRequested = 0;
extern "C" void OnStop(int) {
  stopRequested = 1;
}

}  // namespace

// ---- Stop requests

struct StopWatch::State {
  // Tells the waiting thread whether the signal that wakes it is the destructor's or a real
  // request.
  std::atomic<bool> ending{false};
  std::thread thread;
};

StopWatch::StopWatch(std::function<void()> onStop) : state_(new State) {
  // The signals are taken by a thread of their own; every other thread is started with them
  // blocked.
  const sigset_t stopping = StopSignals();
  // Must come before any thread starts, since a new thread inherits the mask. A thread with these
  // signals unblocked could take one in place of sigwait.
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  // Writing to a closed pipe or socket then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  state_->thread = std::thread([state = state_, onStop = std::move(onStop), stopping] {
    int signal = 0;
    sigwait(&stopping, &signal);
    if (!state->ending) onStop();
  });
}

StopWatch::~StopWatch() {
  // Set before the signal is sent, so that the thread it wakes ends without calling onStop.
  state_->ending = true;
  // The thread may have ended on a request already; otherwise it waits for a signal.
  pthread_kill(state_->thread.native_handle(), SIGTERM);
  // The thread reads the state, so it must have ended before the delete. For the same reason
  // onStop must not destroy the StopWatch: the thread would join itself.
  state_->thread.join();
  delete state_;
}

// Takes the same way as a SIGTERM from outside, so one path serves both.
void RequestStop() {
  kill(getpid(), SIGTERM);
}

// ---- Children

struct Children::State {
  std::set<pid_t> running;
};

Children::Children() : state_(new State) {
  // The flags stay zero, without SA_RESTART: a signal then interrupts waitpid with EINTR, and the
  // loop in WaitForEnd gets to look at the flag.
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

Children::~Children() {
  StopAll();
  delete state_;
}

Children::Id Children::Start(const std::string& self, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid < 0) throw SystemError(Why("cannot start " + self));
  if (pid != 0) {
    state_->running.insert(pid);
    return pid;
  }
  std::vector<char*> argv = {const_cast<char*>(self.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Runs the binary of this very process, wherever it was started from; `self` only becomes the
  // child's argv[0].
  execv("/proc/self/exe", argv.data());
  std::perror("exec /proc/self/exe");
  // Unlike exit, _exit runs no exit handlers and does not flush the stdio buffers copied from the
  // parent, whose text would otherwise appear twice.
  _exit(127);
}

Children::Id Children::WaitForEnd() {
  while (!stopRequested) {
    int status = 0;
    const pid_t ended = waitpid(-1, &status, 0);
    if (ended < 0) {
      // With no child left waitpid fails at once with ECHILD; the pause keeps the loop from
      // spinning until a stop is requested.
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    // waitpid(-1) reaps any child of the process; one that Start did not record is passed over.
    if (state_->running.erase(ended) != 0) return ended;
  }
  return -1;
}

bool Children::StopRequested() const {
  return stopRequested;
}

void Children::StopAll() {
  // All are signalled before the first is waited for, so they shut down side by side. The wait has
  // no time limit.
  for (pid_t pid : state_->running) kill(pid, SIGTERM);
  for (pid_t pid : state_->running) waitpid(pid, nullptr, 0);
  state_->running.clear();
}

// ---- The library's switches

void SetBeforeLibraryLoads(const char* name, const char* value, char** argv) {
  // The library is loaded with the program: the program starts itself again, in the same
  // process, with the variable set.
  if (std::getenv(name) != nullptr) return;
  // The restarted program finds the variable set and returns above, which keeps it from restarting
  // forever. execv comes back only when it fails.
  if (setenv(name, value, 0) != 0) return;
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "%s: cannot start again with %s=%s (%s); going on without\n", argv[0], name,
               value, std::strerror(errno));
}

// ---- Private files

void KeepNewFilesPrivate() {
  umask(077);
}

void MakePrivateDirectories(const std::string& path) {
  // Searching from 1 skips the root's slash: "/a/b" makes "/a", then, with no slash left, the
  // whole path. Directories already there keep their mode.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) throw SystemError(Why(part));
    if (slash == std::string::npos) break;
  }
}

bool CreatePrivateFile(const std::string& path, std::string_view content) {
  // O_EXCL makes the test for an existing file and its creation one step: of two callers, just one
  // gets true.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw SystemError(Why(path));
  }
  const bool written = write(fd, content.data(), content.size()) == ssize_t(content.size());
  const bool synced = fsync(fd) == 0;
  close(fd);
  // A short write counts as a failure. The partial file is removed, or the next call would take it
  // for an existing one and return false.
  if (!written || !synced) {
    unlink(path.c_str());
    throw SystemError(Why(path));
  }
  return true;
}

void ReplacePrivateFile(const std::string& path, std::string_view content) {
  unlink(path.c_str());  // made afresh, so that its mode is ours whatever was there
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw SystemError(Why(path));
  const bool written = write(fd, content.data(), content.size()) == ssize_t(content.size());
  close(fd);
  if (!written) throw SystemError(path + ": cannot write it");
}

namespace {

// The owner of the directory `path` lies in; -1 when it cannot be read.
uid_t OwnerOfDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "key" gives ".", "/key" gives "/", and "/a/key" gives "/a".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 ? st.st_uid : uid_t(-1);
}

}  // namespace

std::string OtherOwnerWhenRoot(const std::string& dir) {
  struct stat st {};
  // Empty unless root is running on a directory that can be looked up and belongs to another user.
  // An owner without a passwd entry comes back as, say, "uid 1000".
  if (geteuid() != 0 || stat(dir.c_str(), &st) != 0 || st.st_uid == 0) return {};
  std::vector<char> buffer(4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found);
  return found ? std::string(found->pw_name) : "uid " + std::to_string(st.st_uid);
}

void GiveToOwnerOf(const std::string& dir, const std::string& path) {
  struct stat st {};
  if (geteuid() != 0 || stat(dir.c_str(), &st) != 0 || st.st_uid == 0) return;
  // lchown changes a symbolic link itself, not the file it leads to.
  if (lchown(path.c_str(), st.st_uid, st.st_gid) != 0) throw SystemError(Why(path));
}

std::string ReadPrivateFile(const std::string& path, size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw SystemError(Why(path));
  struct stat st {};
  // At most `limit` bytes are returned; a longer file is cut there without an error.
  std::string text(limit, '\0');
  // Asked of the open descriptor, so mode and owner are those of the file being read even if the
  // name is replaced meanwhile.
  const bool stated = fstat(fd, &st) == 0;
  const ssize_t n = read(fd, text.data(), text.size());
  close(fd);
  if (!stated || n < 0) throw SystemError(Why(path));
  // Any group or other bit is enough: 0640 leaves 040 and is refused, 0600 leaves nothing.
  if ((st.st_mode & 077) != 0) throw NotPrivate(path + ": readable by others");
  // Root may also read a file owned by its directory's owner, which is how GiveToOwnerOf can leave
  // one.
  if (st.st_uid != getuid() && !(getuid() == 0 && st.st_uid == OwnerOfDirectoryOf(path))) {
    throw NotPrivate(path + ": another user's file");
  }
  text.resize(size_t(n));
  return text;
}

std::string StateDirectoryRoot() {
  // A relative or empty value is passed over, here and for HOME; with neither usable the result is
  // empty.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') return state;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/.local/state";
  }
  return {};
}

std::string StateDirectoryHelp(const std::string& name) {
  return "$XDG_STATE_HOME/" + name + ", else ~/.local/state/" + name;
}

void RandomBytes(unsigned char* bytes, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(bytes + got, count - got, 0);
    if (n < 0 && errno != EINTR) throw SystemError(Why("the system's random source"));
    // getrandom may deliver fewer bytes than asked for, so the loop goes on from where it stopped;
    // an interrupted call is simply repeated.
    if (n > 0) got += size_t(n);
  }
}

// ---- The console and the browser

Utf8CommandLine::Utf8CommandLine(int argc, char** argv) : args_(argv, argv + argc) {
  // The pointers lead into the strings of args_, which must not change after this; the closing
  // null matches argv.
  for (std::string& arg : args_) pointers_.push_back(arg.data());
  pointers_.push_back(nullptr);
}

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO);
}

bool ConsoleIsOwn() {
  return false;
}

void WaitForKey() {}

bool OpenInBrowser(const std::string& address) {
  char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
  // The agent's threads keep SIGINT and SIGTERM blocked for its signal thread; the browser
  // takes them as usual.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without this flag the signal mask set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  // Returns an error number, zero for success. True from this function means that xdg-open was
  // started, not that a page was shown.
  const int failed = posix_spawnp(&pid, "xdg-open", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed) return false;
  // Reaped when it ends, so that it does not linger as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

// ---- Text

namespace {

// Converts the whole text or throws; iconv is the C library's own, so no table is kept here.
std::string Convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) throw SystemError(std::string("no conversion from ") + from + " to " + to);
  // Ample both ways: a CP1250 byte takes at most three bytes in UTF-8, and text going to CP1250
  // does not grow.
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (result == size_t(-1)) {
    throw SystemError("\"" + std::string(text) + "\" cannot be written in " + to +
                      (errno == EILSEQ ? "" : " (cut short)"));
  }
  // For the CP1250 bytes of "a€", 12 bytes are set aside, 4 are written and 8 are left, so 4
  // remain.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string Utf8ToCp1250(std::string_view text) {
  return Convert(text, "CP1250", "UTF-8");
}

std::string Cp1250ToUtf8(std::string_view text) {
  return Convert(text, "UTF-8", "CP1250");
}

}  // namespace paragon::tools::sys

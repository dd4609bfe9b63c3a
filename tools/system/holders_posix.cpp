#include "system/holders_posix.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace paragon::tools::sys {

namespace {

// The program's file name; its command name where the file cannot be looked at (another
// user's). The command name alone would be "exe" for a program started again through
// /proc/self/exe, as paragond starts itself.
std::string Command(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  char program[PATH_MAX];
  const ssize_t n = readlink((proc + "/exe").c_str(), program, sizeof program - 1);
  if (n > 0) {
    const std::string path(program, size_t(n));
    return path.substr(path.rfind('/') + 1);
  }
  std::ifstream in(proc + "/comm");
  std::string comm;
  std::getline(in, comm);
  return comm.empty() ? "?" : comm;
}

}  // namespace

std::set<pid_t> ProcessesHolding(const std::set<std::string>& targets) {
  std::set<pid_t> out;
  if (targets.empty()) return out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = pid_t(std::atol(entry->d_name));
    if (pid <= 0 || pid == getpid()) continue;
    const std::string fdDir = std::string("/proc/") + entry->d_name + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;  // another user's, or ended since
    while (dirent* fd = readdir(fds)) {
      char target[PATH_MAX];
      const ssize_t n = readlink((fdDir + "/" + fd->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      if (targets.count(std::string(target, size_t(n)))) {
        out.insert(pid);
        break;
      }
    }
    closedir(fds);
  }
  closedir(proc);
  return out;
}

std::string ProcessList(const std::set<pid_t>& pids) {
  std::string text;
  for (pid_t pid : pids) {
    if (!text.empty()) text += ", ";
    text += Command(pid) + " (process " + std::to_string(pid) + ")";
  }
  return text;
}

}  // namespace paragon::tools::sys

#include "pairing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "security.h"

extern char** environ;

namespace paragon::agent {

std::string PageAddress(const std::string& bind, int port) {
  // An agent listening on every address is reached here on the loopback one.
  const bool everywhere = bind == "0.0.0.0" || bind == "::" || bind.empty();
  std::string host = everywhere ? "127.0.0.1" : bind;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(port) + "/";
}

std::string WritePairingPage(const std::string& dir, const std::string& name,
                             const std::string& pageAddress, const std::string& token) {
  const std::string path = dir + "/" + name + ".page.html";
  // The token is hexadecimal and the address the agent's own: nothing here needs escaping.
  const std::string target = pageAddress + "#token=" + token;
  const std::string html =
      "<!doctype html>\n<meta charset=\"utf-8\">\n<title>paragond</title>\n"
      "<meta http-equiv=\"refresh\" content=\"0; url=" +
      target +
      "\">\n"
      "<p><a href=\"" +
      target + "\">" + pageAddress + "</a></p>\n";
  unlink(path.c_str());  // made afresh, so that its mode is ours whatever was there
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw SetupError(path + ": " + std::strerror(errno));
  const bool written = write(fd, html.data(), html.size()) == ssize_t(html.size());
  close(fd);
  if (!written) throw SetupError(path + ": cannot write it");
  return "file://" + path;
}

bool OpenInBrowser(const std::string& address) {
  char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
  // The agent's threads keep SIGINT and SIGTERM blocked for its signal thread; the browser
  // takes them as usual.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "xdg-open", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed) return false;
  // Reaped when it ends, so that it does not linger as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace paragon::agent

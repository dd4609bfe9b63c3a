#include "agent/setup/pairing.h"

#include "agent/setup/security.h"
#include "system/system.h"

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
  try {
    tools::sys::ReplacePrivateFile(path, html);
  } catch (const tools::sys::SystemError& e) {
    throw SetupError(e.what());
  }
  return FileAddress(path);
}

std::string FileAddress(const std::string& path) {
  // A Windows path (C:\dir\file) is written as file:///C:/dir/file.
  std::string address = path;
  for (char& c : address) {
    if (c == '\\') c = '/';
  }
  return address.size() > 1 && address[1] == ':' ? "file:///" + address : "file://" + address;
}

}  // namespace paragon::agent

/*
 * Checks the options of a link to a broker and returns the first problem found as text for the
 * user, or an empty string when there is none.
 */
#include "mqtt_options.h"

#include "config.h"

namespace paragon::agent {

std::string CheckMqttOptions(const MqttOptions& o) {
  if (o.port < 1 || o.port > 65535) return "the broker's port is 1 to 65535";
  if (o.site.empty()) return "a link to a broker needs the site's name (--mqtt-site)";
  if (std::string why = CheckName(o.site); !why.empty()) return "the site: " + why;
  if (std::string why = CheckName(o.printer); !why.empty()) return "the printer: " + why;
  // A password file without a user passes.
  if (!o.user.empty() && o.passwordFile.empty()) return "a broker user needs its password file";
  return {};
}

}  // namespace paragon::agent

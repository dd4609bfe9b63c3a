// Jobs left in the broker session of an earlier release. Agents before this one connected as
// paragond-SITE-PRINTER, which two printers could share (galeria-centrum/kasa1 and
// galeria/centrum-kasa1); the jobs the broker queued for that session while the agent was away
// (an upgrade's restart, a till off overnight) would never reach the session under the new id.
// Once, after the first connection under the new id, the agent takes them from the old session
// and then has the broker forget it; a mark in the state directory says it was done.
#pragma once

#include <functional>
#include <string>

#include "agent/broker/mqtt_options.h"

namespace paragon::agent {

// Takes each job the old session of this site and printer holds through `take` (topic,
// payload), until none has come for a moment, then ends the session; writes `mark` when done.
// Nothing when `mark` exists; cut short when `stopping` says so. Says on standard error what it
// took, or why it could not.
void TakeJobsOfOldSession(const MqttOptions& options, const std::string& mark,
                          const std::function<void(const std::string&, const std::string&)>& take,
                          const std::function<bool()>& stopping);

}  // namespace paragon::agent

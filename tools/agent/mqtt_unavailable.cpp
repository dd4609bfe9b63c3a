/*
 * Answers any attempt to start a broker link with a SetupError, whatever the options.
 */
#include "mqtt_options.h"
#include "security.h"

namespace paragon::agent {

std::unique_ptr<BrokerLink> StartMqttLink(MqttOptions, Submissions&, Events&, Worker&) {
  throw SetupError("this build has no link to an MQTT broker (the Windows one has none)");
}

}  // namespace paragon::agent

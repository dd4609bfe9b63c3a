#include "agent/broker/old_session.h"

#include <mosquitto.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "mqtt/broker.h"

namespace paragon::agent {

namespace {

using Clock = std::chrono::steady_clock;
// Queued jobs come right after the connection, as fast as the broker sends them: a pause this
// long means the session holds no more.
constexpr auto kQuiet = std::chrono::seconds(2);
constexpr auto kMostWait = std::chrono::seconds(30);
constexpr int kKeepAliveSeconds = 30;

struct Drain {
  const std::function<void(const std::string&, const std::string&)>* take;
  int answer = -1;  // the broker's CONNACK; -1 none yet
  bool sessionPresent = false;
  int taken = 0;
  Clock::time_point last = Clock::now();
};

void OnConnect(mosquitto*, void* self, int code, int flags) {
  auto* d = static_cast<Drain*>(self);
  d->answer = code;
  d->sessionPresent = (flags & 1) != 0;
  d->last = Clock::now();
}

void OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
  auto* d = static_cast<Drain*>(self);
  (*d->take)(m->topic, std::string(static_cast<const char*>(m->payload), size_t(m->payloadlen)));
  ++d->taken;
  d->last = Clock::now();
}

using Client = std::unique_ptr<mosquitto, void (*)(mosquitto*)>;

// Connected under `id` and run until `done` says so or the time is up; false when it could not
// connect (the reason said).
bool Run(const MqttOptions& o, const std::string& id, bool cleanSession, Drain& drain,
         const std::function<bool()>& done, const std::function<bool()>& stopping) {
  Client client(mosquitto_new(id.c_str(), cleanSession, &drain), mosquitto_destroy);
  if (!client) return false;
  mqtt::ApplyBrokerOptions(client.get(), o);
  mosquitto_connect_with_flags_callback_set(client.get(), OnConnect);
  mosquitto_message_callback_set(client.get(), OnMessage);
  if (const int code = mosquitto_connect(client.get(), o.host.c_str(), o.port, kKeepAliveSeconds);
      code != MOSQ_ERR_SUCCESS) {
    std::fprintf(stderr, "paragond: the earlier session %s: %s\n", id.c_str(),
                 mqtt::ConnectFailure(o, code).c_str());
    return false;
  }
  const auto deadline = Clock::now() + kMostWait;
  while (Clock::now() < deadline && !done() && !stopping()) {
    if (mosquitto_loop(client.get(), 100, 1) != MOSQ_ERR_SUCCESS) break;
  }
  mosquitto_disconnect(client.get());
  mosquitto_loop(client.get(), 100, 1);  // the DISCONNECT on its way
  return drain.answer == 0;
}

}  // namespace

void TakeJobsOfOldSession(const MqttOptions& o, const std::string& mark,
                          const std::function<void(const std::string&, const std::string&)>& take,
                          const std::function<bool()>& stopping) {
  if (std::ifstream(mark)) return;
  const std::string id = "paragond-" + o.site + "-" + o.printer;
  Drain drain{&take};
  const bool drained = Run(
      o, id, /*cleanSession=*/false, drain,
      [&] {
        return drain.answer > 0 || (drain.answer == 0 && (!drain.sessionPresent ||
                                                          Clock::now() - drain.last >= kQuiet));
      },
      stopping);
  if (stopping()) return;
  if (drain.answer > 0) {
    std::fprintf(stderr, "paragond: the earlier session %s: refused (%s); not taken\n", id.c_str(),
                 mosquitto_connack_string(drain.answer));
  }
  if (!drained && drain.answer <= 0) return;  // the broker not reached: at the next start
  if (drained) {
    // Forgotten by the broker: a clean session replaces it (and one just made by asking).
    Drain forget{&take};
    Run(o, id, /*cleanSession=*/true, forget, [&] { return forget.answer >= 0; }, stopping);
    if (drain.taken > 0) {
      std::fprintf(stderr, "paragond: took %d job message(s) left for the earlier session %s\n",
                   drain.taken, id.c_str());
    }
  }
  std::ofstream(mark) << id << "\n";
}

}  // namespace paragon::agent

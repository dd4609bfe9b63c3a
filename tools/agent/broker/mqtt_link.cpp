#include "agent/broker/mqtt_link.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "agent/jobs/status_json.h"
#include "agent/journal/job_json.h"
#include "agent/setup/config.h"
#include "agent/setup/security.h"

namespace paragon::agent {

namespace {

constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;
constexpr auto kGoodbyeWait = std::chrono::seconds(5);

void Check(int code, const char* what) {
  if (code != MOSQ_ERR_SUCCESS) {
    throw SetupError(std::string(what) + ": " + mosquitto_strerror(code));
  }
}

}  // namespace

std::unique_ptr<BrokerLink> StartMqttLink(MqttOptions options, Submissions& submissions,
                                          Events& events, Worker& worker,
                                          tools::EndProgram endNow) {
  auto link = std::make_unique<MqttLink>(std::move(options), submissions, events, worker,
                                         std::move(endNow));
  link->Start();
  return link;
}

std::string MqttOptionsProblem(const MqttOptions& o) {
  if (std::string why = mqtt::BrokerOptionsProblem(o); !why.empty()) return why;
  if (o.site.empty()) return "a link to a broker needs the site's name (--mqtt-site)";
  if (std::string why = NameProblem(o.site); !why.empty()) return "the site: " + why;
  if (std::string why = NameProblem(o.printer); !why.empty()) return "the printer: " + why;
  return {};
}

MqttLink::MqttLink(MqttOptions options, Submissions& submissions, Events& events, Worker& worker,
                   tools::EndProgram endNow)
    : options_(std::move(options)),
      prefix_("paragon/" + options_.site + "/" + options_.printer + "/"),
      submissions_(submissions),
      events_(events),
      worker_(worker),
      endNow_(std::move(endNow)) {}

MqttLink::~MqttLink() {
  if (!client_) return;
  mosquitto_destroy(client_);
  mosquitto_lib_cleanup();
}

void MqttLink::Start() {
  mosquitto_lib_init();
  const std::string clientId = "paragond-" + options_.site + "-" + options_.printer;
  client_ = mosquitto_new(clientId.c_str(), /*clean_session=*/false, this);
  if (!client_) throw SetupError("the MQTT client cannot be made");
  try {
    mqtt::ApplyBrokerOptions(client_, options_);
  } catch (const mqtt::BrokerError& e) {
    throw SetupError(e.what());
  }
  const std::string online = prefix_ + "online";
  Check(mosquitto_will_set(client_, online.c_str(), 5, "false", kQos, true), "the last will");
  mosquitto_reconnect_delay_set(client_, 1, 30, true);
  mosquitto_connect_callback_set(client_, OnConnect);
  mosquitto_disconnect_callback_set(client_, OnDisconnect);
  mosquitto_message_callback_set(client_, OnMessage);
  mosquitto_publish_callback_set(client_, OnPublish);
  mosquitto_log_callback_set(client_, OnLog);
  if (int code = mosquitto_connect_async(client_, options_.host.c_str(), options_.port,
                                         kKeepAliveSeconds);
      code != MOSQ_ERR_SUCCESS) {
    SayOnce("the connection to the broker failed: " + mqtt::ConnectFailure(options_, code) +
            "; trying again");
  }
  Check(mosquitto_loop_start(client_), "the MQTT thread");
  forwarder_ = std::thread([this] { Forward(); });
  std::fprintf(stderr, "paragond: taking jobs from %sjobs on %s\n", prefix_.c_str(),
               mqtt::BrokerName(options_).c_str());
}

void MqttLink::Stop() {
  if (!client_) return;
  events_.Close();
  if (forwarder_.joinable()) forwarder_.join();
  // A stop is not a vanishing: the broker sends the last will only for the latter.
  int mid = 0;
  Publish(prefix_ + "online", "false", true, &mid);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    published_.wait_for(lock, kGoodbyeWait, [&] { return !unacknowledged_.count(mid); });
  }
  mosquitto_disconnect(client_);
  mosquitto_loop_stop(client_, false);
}

void MqttLink::OnConnect(mosquitto*, void* self, int code) {
  auto* link = static_cast<MqttLink*>(self);
  link->answered_ = true;
  if (code != 0) {
    link->SayOnce(std::string("the broker refused the connection: ") +
                  mosquitto_connack_string(code));
    return;
  }
  link->connected_ = true;
  link->said_.clear();
  std::fprintf(stderr, "paragond: connected to the broker\n");
  const std::string jobs = link->prefix_ + "jobs";
  mosquitto_subscribe(link->client_, nullptr, jobs.c_str(), kQos);
  link->PublishPending();
  link->PublishState();
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int code) {
  auto* link = static_cast<MqttLink*>(self);
  if (code != 0 && link->connected_) {
    std::fprintf(stderr, "paragond: lost the broker; connecting again\n");
  } else if (code != 0 && !link->answered_) {
    link->SayOnce("the connection to the broker failed: " +
                  mqtt::ConnectFailure(link->options_, code));
  }
  link->answered_ = link->connected_ = false;
}

void MqttLink::SayOnce(const std::string& text) {
  if (!said_.insert(text).second) return;
  std::fprintf(stderr, "paragond: %s\n", text.c_str());
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  const std::string payload(static_cast<const char*>(message->payload),
                            size_t(message->payloadlen));
  static_cast<MqttLink*>(self)->Take(message->topic, payload);
}

void MqttLink::OnPublish(mosquitto*, void* self, int mid) {
  auto* link = static_cast<MqttLink*>(self);
  {
    std::lock_guard<std::mutex> lock(link->mutex_);
    link->unacknowledged_.erase(mid);
  }
  link->published_.notify_all();
}

void MqttLink::OnLog(mosquitto*, void* self, int level, const char* text) {
  // Why a connection fails before the broker can answer (a TLS handshake refused, a certificate
  // not trusted) is told only here, when at all.
  if (level == MOSQ_LOG_ERR) {
    static_cast<MqttLink*>(self)->SayOnce(std::string("the connection to the broker failed: ") + text);
  }
}

void MqttLink::Take(const std::string& topic, const std::string& payload) {
  // Only the own jobs topic is subscribed; anything else a broker sends is not acted on.
  if (topic != prefix_ + "jobs") {
    std::fprintf(stderr, "paragond: ignored a message on %s\n", topic.c_str());
    return;
  }
  if (payload.size() > options_.maxBody) {
    std::fprintf(stderr, "paragond: ignored a job of %zu bytes, over %zu\n", payload.size(),
                 options_.maxBody);
    return;
  }
  const nlohmann::json body = nlohmann::json::parse(payload, nullptr, false);
  const auto field = [&](const char* name) {
    return body.is_object() && body.contains(name) && body[name].is_string()
               ? body[name].get<std::string>()
               : std::string();
  };
  Answer answer;
  try {
    answer = submissions_.Submit(field("kind"), payload);
  } catch (const std::exception& e) {
    // Not in the journal: the acknowledgement, queued but not yet written, must never leave.
    // Ending here has the broker deliver the job again to the agent's next run.
    std::fprintf(stderr, "paragond: a job from the broker could not be kept: %s; stopping\n",
                 e.what());
    endNow_(70);
    return;
  }
  // A new job's changes reach its topic through the events; any other answer is told here,
  // where the request names a topic to tell it on.
  if (answer.verdict == Verdict::kAdded) return;
  if (!body.is_object() || !ClientIdProblem(body).empty()) {
    std::fprintf(stderr, "paragond: a job from the broker refused: %s\n",
                 answer.body.value("error", "").c_str());
    return;
  }
  Publish(mqtt::ResultTopic(prefix_, field("client_id")), JsonText(answer.body), false);
}

void MqttLink::Publish(const std::string& topic, const std::string& payload, bool retain,
                       int* mid) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int id = PublishLocked({topic, payload, retain});
  if (mid) *mid = id;
}

int MqttLink::PublishLocked(const Message& message) {
  int id = 0;
  const int code =
      pending_.empty() ? mosquitto_publish(client_, &id, message.topic.c_str(),
                                           int(message.payload.size()), message.payload.data(),
                                           kQos, message.retain)
                       : MOSQ_ERR_NO_CONN;  // after those kept, in their order
  if (code == MOSQ_ERR_SUCCESS) {
    unacknowledged_.insert(id);
    return id;
  }
  if (code != MOSQ_ERR_NO_CONN) {
    std::fprintf(stderr, "paragond: not published on %s: %s\n", message.topic.c_str(),
                 mosquitto_strerror(code));
    return 0;
  }
  if (message.retain) {  // only the latest of a retained topic matters
    std::erase_if(pending_, [&](const Message& m) { return m.topic == message.topic; });
  }
  if (pending_.size() == kMostPending) {
    std::fprintf(stderr, "paragond: the broker is away too long: %s not kept\n",
                 pending_.front().topic.c_str());
    pending_.pop_front();
  }
  pending_.push_back(message);
  return 0;
}

void MqttLink::PublishPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::deque<Message> pending;
  pending.swap(pending_);
  for (const Message& message : pending) PublishLocked(message);
}

void MqttLink::PublishEvent(const Event& event) {
  if (event.type == "status") return Publish(prefix_ + "status", event.data, true);
  if (event.type != "job") return;
  const nlohmann::json job = nlohmann::json::parse(event.data, nullptr, false);
  if (job.is_object() && job.contains("client_id") && job["client_id"].is_string()) {
    Publish(mqtt::ResultTopic(prefix_, job["client_id"].get<std::string>()), event.data, false);
  }
}

void MqttLink::PublishState() {
  Publish(prefix_ + "online", "true", true);
  Publish(prefix_ + "status", JsonText(StatusEventJson(worker_.Status())), true);
}

void MqttLink::Forward() {
  uint64_t seen = events_.Last();
  while (auto events = events_.After(seen, std::chrono::seconds(1))) {
    for (const Event& event : *events) {
      PublishEvent(event);
      seen = event.sequence;
    }
  }
}

}  // namespace paragon::agent

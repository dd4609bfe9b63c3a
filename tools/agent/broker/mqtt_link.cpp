#include "agent/broker/mqtt_link.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "agent/broker/old_session.h"
#include "agent/jobs/status_json.h"
#include "agent/journal/job_json.h"
#include "agent/setup/config.h"
#include "agent/setup/security.h"
#include "receipt/printer_text.h"

namespace paragon::agent {

namespace {

constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;
constexpr auto kGoodbyeWait = std::chrono::seconds(5);
// The first connection is tried again after 1 s, then twice as long each time up to 5 s, without
// end: a till that boots before its network connects within seconds of the broker's coming.
constexpr auto kFirstRetry = std::chrono::seconds(1);
constexpr auto kLatestRetry = std::chrono::seconds(5);
// Without a broker this long, the log says so, and again whenever that time has doubled.
constexpr auto kLongWithoutBroker = std::chrono::minutes(1);
// The figures in the retained status follow the jobs at most this often (each time they are
// counted in the journal); a change of the printer's state publishes them at once.
constexpr auto kStatusFiguresEvery = std::chrono::seconds(5);

void Check(int code, const char* what) {
  if (code != MOSQ_ERR_SUCCESS) {
    throw SetupError(std::string(what) + ": " + mosquitto_strerror(code));
  }
}

// The client id a job message carries, read however the rest of it is spoilt (bytes that are
// not UTF-8, as in a body written in CP1250): the topic to answer a refusal on. Nothing when it
// has none that can name a topic.
std::optional<std::string> ReadableClientId(const std::string& payload) {
  constexpr size_t kMostRead = 1 << 20;
  if (payload.size() > kMostRead) return std::nullopt;
  const std::string kReplacement = "\xEF\xBF\xBD";
  std::string text;
  for (size_t at = 0; at < payload.size();) {
    const size_t bad = tools::FirstInvalidUtf8(std::string_view(payload).substr(at));
    if (bad == std::string::npos) {
      text.append(payload, at);
      break;
    }
    text.append(payload, at, bad).append(kReplacement);
    at += bad + 1;
  }
  const nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
  if (!body.is_object() || !body.contains("client_id") || !body["client_id"].is_string()) {
    return std::nullopt;
  }
  const std::string id = body["client_id"].get<std::string>();
  if (id.empty() || id.find(kReplacement) != std::string::npos) return std::nullopt;
  for (char c : id) {
    if (uint8_t(c) < 0x20 || c == 0x7F) return std::nullopt;  // no topic may hold them
  }
  return id;
}

}  // namespace

std::unique_ptr<BrokerLink> StartMqttLink(MqttOptions options, Journal& journal,
                                          Submissions& submissions, Events& events,
                                          Worker& worker, Metrics& metrics,
                                          tools::EndProgram endNow) {
  auto link = std::make_unique<MqttLink>(std::move(options), journal, submissions, events, worker,
                                         metrics, std::move(endNow));
  link->Start();
  return link;
}

std::string MqttOptionsProblem(const MqttOptions& o) {
  if (std::string why = mqtt::BrokerOptionsProblem(o); !why.empty()) return why;
  if (o.site.empty()) return "a link to a broker needs the site's name (--mqtt-site)";
  if (std::string why = NameProblem(o.site, "a site's name"); !why.empty()) return why;
  if (std::string why = NameProblem(o.printer); !why.empty()) return why;
  return {};
}

MqttLink::MqttLink(MqttOptions options, Journal& journal, Submissions& submissions,
                   Events& events, Worker& worker, Metrics& metrics, tools::EndProgram endNow)
    : options_(std::move(options)),
      prefix_("paragon/" + options_.site + "/" + options_.printer + "/"),
      // '/' is in no name, so no two sites' printers share a client id (and a session).
      clientId_("paragond/" + options_.site + "/" + options_.printer),
      journal_(journal),
      submissions_(submissions),
      events_(events),
      worker_(worker),
      metrics_(metrics),
      endNow_(std::move(endNow)) {}

MqttLink::~MqttLink() {
  if (!client_) return;
  mosquitto_destroy(client_);
  mosquitto_lib_cleanup();
}

void MqttLink::Start() {
  mosquitto_lib_init();
  client_ = mosquitto_new(clientId_.c_str(), /*clean_session=*/false, this);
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
  connector_ = std::thread([this] { ConnectAndWatch(); });
  forwarder_ = std::thread([this] { Forward(); });
  std::fprintf(stderr, "paragond: taking jobs from %sjobs on %s\n", prefix_.c_str(),
               mqtt::BrokerName(options_).c_str());
}

void MqttLink::Stop() {
  if (!client_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (connector_.joinable()) connector_.join();
  events_.Close();
  if (forwarder_.joinable()) forwarder_.join();
  // A stop is not a vanishing: the broker sends the last will only for the latter.
  std::unique_lock<std::mutex> lock(mutex_);
  Put({.topic = prefix_ + "online", .payload = "false", .retain = true});
  // Without a connection the broker's last will says it; waiting would only delay the stop.
  published_.wait_for(lock, kGoodbyeWait,
                      [&] { return !connected_ || !outbox_.Holds(prefix_ + "online"); });
  lock.unlock();
  mosquitto_disconnect(client_);
  mosquitto_loop_stop(client_, false);
}

bool MqttLink::WaitForStop(std::chrono::steady_clock::duration time) {
  std::unique_lock<std::mutex> lock(mutex_);
  return stop_.wait_for(lock, time, [&] { return stopping_; });
}

void MqttLink::ConnectAndWatch() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point away = Clock::now();
  Clock::duration nextNote = kLongWithoutBroker;
  const auto noteIfLong = [&] {
    if (Clock::now() - away < nextNote) return;
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(nextNote).count();
    std::fprintf(stderr,
                 "paragond: no connection to the broker %s for %lld minutes; still trying\n",
                 mqtt::BrokerName(options_).c_str(), static_cast<long long>(minutes));
    nextNote *= 2;
  };
  Clock::duration delay = kFirstRetry;
  for (;;) {
    const int code =
        mosquitto_connect_async(client_, options_.host.c_str(), options_.port, kKeepAliveSeconds);
    if (code == MOSQ_ERR_SUCCESS) break;
    SayOnce("the connection to the broker failed: " + mqtt::ConnectFailure(options_, code) +
            "; trying again");
    noteIfLong();
    if (WaitForStop(delay)) return;
    delay = std::min(2 * delay, Clock::duration(kLatestRetry));
  }
  if (int code = mosquitto_loop_start(client_); code != MOSQ_ERR_SUCCESS) {
    std::fprintf(stderr, "paragond: the MQTT thread cannot start: %s; stopping\n",
                 mosquitto_strerror(code));
    endNow_(70);
    return;
  }
  // Once a connection is under way, libmosquitto's thread reconnects by itself, silently.
  while (!WaitForStop(std::chrono::seconds(1))) {
    if (connected_ && !std::ifstream(options_.oldSessionMark)) {
      // After the connection under the new id: jobs published meanwhile reach it, too.
      TakeJobsOfOldSession(
          options_, options_.oldSessionMark,
          [this](const std::string& topic, const std::string& payload) { Take(topic, payload); },
          [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            return stopping_;
          });
    }
    if (connected_) {
      away = Clock::now();
      nextNote = kLongWithoutBroker;
    } else {
      noteIfLong();
    }
  }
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
  link->connectedAt_ = std::chrono::steady_clock::now();
  link->said_.clear();
  std::fprintf(stderr, "paragond: connected to the broker\n");
  const std::string jobs = link->prefix_ + "jobs";
  mosquitto_subscribe(link->client_, nullptr, jobs.c_str(), kQos);
  link->PublishState();
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int code) {
  auto* link = static_cast<MqttLink*>(self);
  if (code != 0 && link->connected_) {
    std::fprintf(stderr, "paragond: lost the broker; connecting again\n");
    link->NoteQuickLoss();
  } else if (code != 0 && !link->answered_) {
    link->SayOnce("the connection to the broker failed: " +
                  mqtt::ConnectFailure(link->options_, code));
  }
  link->answered_ = link->connected_ = false;
  {
    std::lock_guard<std::mutex> lock(link->mutex_);
    link->Pump();  // nothing goes out now; the figures say so
  }
  link->published_.notify_all();  // a stop waiting for its goodbye waits no more
}

void MqttLink::NoteQuickLoss() {
  // A broker takes the session from a client when another connects under its client id: the
  // two then take it from each other, each connection lasting moments.
  const bool quick = std::chrono::steady_clock::now() - connectedAt_ < kQuickLoss;
  quickLosses_ = quick ? quickLosses_ + 1 : 0;
  if (quickLosses_ == kQuickLossesToSay) {
    std::fprintf(stderr,
                 "paragond: the broker keeps ending the connection moments after it is made: "
                 "another client is most likely connected under the same client id %s "
                 "(another agent for this site and printer?)\n",
                 clientId_.c_str());
  }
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
    const auto told = link->outbox_.Acknowledged(mid);
    // Marked before anything else of the job can be put: a late, older event then finds it told.
    if (told && told->job) link->journal_.MarkTold(told->job, told->revision);
    link->Pump();
  }
  link->published_.notify_all();
}

void MqttLink::OnLog(mosquitto*, void* self, int level, const char* text) {
  // Why a connection fails before the broker can answer (a TLS handshake refused, a certificate
  // not trusted) is told only here, when at all.
  if (level == MOSQ_LOG_ERR) {
    static_cast<MqttLink*>(self)->SayOnce(std::string("the connection to the broker failed: ") +
                                          text);
  }
}

void MqttLink::Take(const std::string& topic, const std::string& payload) {
  // Only the own jobs topic is subscribed; anything else a broker sends is not acted on.
  if (topic != prefix_ + "jobs") {
    std::fprintf(stderr, "paragond: ignored a message on %s\n", topic.c_str());
    return;
  }
  Answer answer;
  if (payload.size() > options_.maxBody) {
    answer.body = {{"error", "the body is over " + std::to_string(options_.maxBody) + " bytes"}};
  } else {
    answer = Submit(payload);
    if (!answer.body.is_object()) return;  // not kept: the program ends
  }
  // A new job's changes reach its topic through the events; any other answer is told here,
  // where the request names a topic to tell it on.
  if (answer.verdict == Verdict::kAdded) return;
  if (const auto clientId = ReadableClientId(payload)) return Reply(*clientId, answer);
  std::fprintf(stderr, "paragond: a job from the broker refused, with no client id to answer: %s\n",
               answer.body.value("error", "").c_str());
}

Answer MqttLink::Submit(const std::string& payload) {
  const nlohmann::json body = nlohmann::json::parse(payload, nullptr, false);
  const auto field = [&](const char* name) {
    return body.is_object() && body.contains(name) && body[name].is_string()
               ? body[name].get<std::string>()
               : std::string();
  };
  try {
    return submissions_.Submit(field("kind"), payload);
  } catch (const std::exception& e) {
    // Not in the journal: the acknowledgement, queued but not yet written, must never leave.
    // Ending here has the broker deliver the job again to the agent's next run.
    std::fprintf(stderr, "paragond: a job from the broker could not be kept: %s; stopping\n",
                 e.what());
    endNow_(70);
    return {};
  }
}

void MqttLink::Reply(const std::string& clientId, const Answer& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (answer.verdict == Verdict::kAlreadyAdded) {
    // The job's state, though told before: whoever sent it again waits for an answer.
    return PutJob(JsonText(answer.body), /*evenIfTold=*/true);
  }
  const std::string topic = mqtt::ResultTopic(prefix_, clientId);
  // A refusal keeps an order of its own: it is no state of the job the topic may name.
  Put({.topic = topic, .payload = JsonText(answer.body), .key = topic + "\trefusal"});
}

void MqttLink::Put(Outbox::Message message) {
  outbox_.Put(std::move(message));
  Pump();
}

void MqttLink::PutJob(const std::string& jobJson, bool evenIfTold) {
  const nlohmann::json job = nlohmann::json::parse(jobJson, nullptr, false);
  if (!job.is_object() || !job.contains("client_id") || !job["client_id"].is_string()) return;
  const int64_t id = job.value("id", int64_t(0)), revision = job.value("revision", int64_t(0));
  if (!evenIfTold && journal_.Told(id) >= revision) return;  // a late copy of an older state
  Put({.topic = mqtt::ResultTopic(prefix_, job["client_id"].get<std::string>()),
       .payload = jobJson,
       .job = id,
       .revision = revision});
}

void MqttLink::Pump() {
  metrics_.Broker({connected_, outbox_.WaitingCount() + outbox_.OutCount()});
  if (!connected_) return;  // kept meanwhile, where only the newest of each job stays
  const size_t room = kMostOut - std::min(kMostOut, outbox_.OutCount());
  for (const Outbox::Message& message : outbox_.TakeDue(room)) {
    int mid = 0;
    const int code =
        mosquitto_publish(client_, &mid, message.topic.c_str(), int(message.payload.size()),
                          message.payload.data(), kQos, message.retain);
    // Without a connection, libmosquitto keeps the message and sends it on its return.
    if (code == MOSQ_ERR_SUCCESS || code == MOSQ_ERR_NO_CONN) {
      outbox_.Out(mid, message);
    } else {
      std::fprintf(stderr, "paragond: not published on %s: %s\n", message.topic.c_str(),
                   mosquitto_strerror(code));
      outbox_.Returned(message);
    }
  }
}

void MqttLink::PublishEvent(const Event& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (event.type == "status") return PutStatus();
  if (event.type != "job") return;
  PutJob(event.data, /*evenIfTold=*/false);
  jobsChanged_ = true;
}

void MqttLink::PublishState() {
  std::lock_guard<std::mutex> lock(mutex_);
  Put({.topic = prefix_ + "online", .payload = "true", .retain = true});
  PutStatus();
}

void MqttLink::PutStatus() {
  nlohmann::ordered_json status = StatusEventJson(worker_.Status());
  status["metrics"] = metrics_.Json(journal_.Counts(), Metrics::Clock::now());
  Put({.topic = prefix_ + "status", .payload = JsonText(status), .retain = true});
  jobsChanged_ = false;
  statusPut_ = std::chrono::steady_clock::now();
}

bool MqttLink::PutUntold() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (outbox_.WaitingCount() >= kUntoldPage) return true;
  const std::vector<Job> jobs = journal_.Untold(untoldAfter_, kUntoldPage);
  for (const Job& job : jobs) {
    Put({.topic = mqtt::ResultTopic(prefix_, job.clientId),
         .payload = JsonText(JobJson(job)),
         .job = job.id,
         .revision = job.revision});
    untoldAfter_ = job.id;
  }
  return jobs.size() == kUntoldPage;
}

void MqttLink::Forward() {
  uint64_t seen = events_.Last();
  bool untold = true;
  while (auto events = events_.After(seen, untold ? std::chrono::milliseconds(100)
                                                  : std::chrono::milliseconds(1000))) {
    for (const Event& event : *events) {
      PublishEvent(event);
      seen = event.sequence;
    }
    if (untold) untold = PutUntold();
    std::lock_guard<std::mutex> lock(mutex_);
    if (jobsChanged_ && std::chrono::steady_clock::now() - statusPut_ >= kStatusFiguresEvery) {
      PutStatus();
    }
  }
}

}  // namespace paragon::agent

/*
 * Holds one MQTT connection and drives it from the caller's thread. The constructor connects and
 * waits for the broker's answer; after that, each call that waits runs the network loop in
 * RunUntil until its condition holds or its deadline passes. The library's callbacks fire inside
 * that loop and record the answer to the connection, the ids now answered and the last error,
 * which the waiting calls then look at. Messages are received only while some call is waiting.
 */
#include "cli/broker_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "cli/exit_status.h"

namespace paragon::cli {

namespace {

// At QoS 1 OnPublish comes with the broker's acknowledgement, so an id gone from waiting_ means
// that the broker took the message, not merely that it was sent.
constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;

// A deadline 2 s away gives 100, one 30 ms away gives 30 and a past one 0. The upper bound makes
// RunUntil look at its condition again soon; a negative value would make mosquitto_loop use its
// own default of a second.
int MillisecondsUntil(BrokerSession::Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - BrokerSession::Clock::now());
  return int(std::clamp<long long>(left.count(), 0, 100));
}

// Random for each session, because a broker drops a connected client when another one connects
// with the same id.
std::string UniqueId() {
  std::random_device random;
  char id[40];
  std::snprintf(id, sizeof id, "paragon-%08x%08x", unsigned(random()), unsigned(random()));
  return id;
}

}  // namespace

BrokerSession::BrokerSession(const mqtt::BrokerOptions& options, OnMessage onMessage,
                             Clock::time_point deadline)
    : options_(options), onMessage_(std::move(onMessage)) {
  const std::string id = UniqueId();
  echoTopic_ = "paragon/echo/" + id;
  // The library hands `this` back to every callback as `self`, so the session must stay at this
  // address while the client lives.
  client_.reset(mosquitto_new(id.c_str(), /*clean_session=*/true, this));
  if (!client_) Fail("the MQTT client cannot be made");
  try {
    mqtt::ApplyBrokerOptions(client_.get(), options_);
  } catch (const mqtt::BrokerError& e) {
    throw ToolError(Exit::kOther, e.what());
  }
  // Small packets at once: each waits for an answer, and Nagle's wait for a delayed ACK held
  // one back by 40 ms.
  mosquitto_int_option(client_.get(), MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_connect_callback_set(client_.get(), OnConnect);
  mosquitto_subscribe_callback_set(client_.get(), OnSubscribe);
  mosquitto_publish_callback_set(client_.get(), OnPublish);
  mosquitto_message_callback_set(client_.get(), OnMessageReceived);
  mosquitto_log_callback_set(client_.get(), OnLog);
  if (int code =
          mosquitto_connect(client_.get(), options_.host.c_str(), options_.port, kKeepAliveSeconds);
      code != MOSQ_ERR_SUCCESS) {
    Fail("cannot connect: " + mqtt::ConnectFailure(options_, code));
  }
  // A successful mosquitto_connect does not yet mean that the broker accepted the client. Its
  // answer arrives in the loop through OnConnect; until then connack_ is negative, and 0 means
  // accepted.
  if (!RunUntil([this] { return connack_ >= 0; }, deadline)) Fail("no answer to the connection");
  if (connack_ != 0) Fail(std::string("refused: ") + mosquitto_connack_string(connack_));
}

BrokerSession::~BrokerSession() {
  // Waits for no acknowledgement: after PublishWithoutWaiting, call WaitTaken before the session
  // goes.
  if (connack_ == 0) mosquitto_disconnect(client_.get());
}

// Always throws, adding the last error the library logged, if there was one.
void BrokerSession::Fail(const std::string& what) const {
  std::string reason = "the broker at " + mqtt::BrokerName(options_) + ": " + what;
  if (!lastError_.empty()) reason += " (" + lastError_ + ")";
  throw ToolError(Exit::kOther, reason);
}

void BrokerSession::Subscribe(const std::vector<std::string>& filters, int qos,
                              Clock::time_point deadline) {
  std::vector<char*> topics;
  for (const std::string& filter : filters) topics.push_back(const_cast<char*>(filter.c_str()));
  int mid = 0;
  if (int code = mosquitto_subscribe_multiple(client_.get(), &mid, int(topics.size()),
                                              topics.data(), qos, 0, nullptr);
      code != MOSQ_ERR_SUCCESS) {
    Fail(std::string("cannot subscribe: ") + mosquitto_strerror(code));
  }
  // Adding the id after the call loses no answer, since OnSubscribe can run only inside the loop
  // that RunUntil starts next.
  waiting_.insert(mid);
  if (!RunUntil([&] { return !waiting_.count(mid); }, deadline)) {
    Fail("no answer to the subscription");
  }
}

int BrokerSession::StartPublishing(const std::string& topic, const std::string& payload) {
  int mid = 0;
  if (int code = mosquitto_publish(client_.get(), &mid, topic.c_str(), int(payload.size()),
                                   payload.data(), kQos, false);
      code != MOSQ_ERR_SUCCESS) {
    Fail("cannot publish on " + topic + ": " + mosquitto_strerror(code));
  }
  // Publications and subscriptions share this set; the client numbers both from one sequence, so
  // their ids do not clash while they wait.
  waiting_.insert(mid);
  return mid;
}

void BrokerSession::Publish(const std::string& topic, const std::string& payload,
                            Clock::time_point deadline) {
  const int mid = StartPublishing(topic, payload);
  if (!RunUntil([&] { return !waiting_.count(mid); }, deadline)) {
    Fail("did not take what was published on " + topic);
  }
}

void BrokerSession::PublishWithoutWaiting(const std::string& topic, const std::string& payload,
                                          Clock::time_point deadline) {
  // Waits for room before sending, so this call leaves at most kUntaken ids unanswered. A full set
  // needs just one acknowledgement to go on.
  if (!RunUntil([&] { return waiting_.size() < kUntaken; }, deadline)) {
    Fail("did not take what was published before " + topic);
  }
  StartPublishing(topic, payload);
}

void BrokerSession::WaitTaken(Clock::time_point deadline) {
  if (!RunUntil([&] { return waiting_.empty(); }, deadline)) {
    Fail("did not take " + std::to_string(waiting_.size()) + " of the messages published");
  }
}

// The condition is tested before the deadline, so one that already holds succeeds even when the
// time is up. False means only that time ran out; a broken connection throws through Fail.
bool BrokerSession::RunUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    if (int code = mosquitto_loop(client_.get(), MillisecondsUntil(deadline), 1);
        code != MOSQ_ERR_SUCCESS) {
      // A refused login ends the loop as soon as its answer has been taken.
      if (connack_ > 0) Fail(std::string("refused: ") + mosquitto_connack_string(connack_));
      // Still no answer to the connection, so the failure is described as one of connecting; past
      // this point the session had been accepted.
      if (connack_ < 0) {
        Fail("the connection ended before it answered: " + mqtt::ConnectFailure(options_, code));
      }
      Fail(std::string("the connection ended: ") +
           (code == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(code)));
    }
  }
  return true;
}

void BrokerSession::OnConnect(mosquitto*, void* self, int code) {
  static_cast<BrokerSession*>(self)->connack_ = code;
}

void BrokerSession::OnSubscribe(mosquitto*, void* self, int mid, int, const int*) {
  static_cast<BrokerSession*>(self)->waiting_.erase(mid);
}

void BrokerSession::OnPublish(mosquitto*, void* self, int mid) {
  static_cast<BrokerSession*>(self)->waiting_.erase(mid);
}

void BrokerSession::OnMessageReceived(mosquitto*, void* self, const mosquitto_message* message) {
  // Copied by its length, as a payload may hold zero bytes and the library frees the message after
  // the callback.
  const std::string payload(static_cast<const char*>(message->payload),
                            size_t(message->payloadlen));
  // The handler runs within the loop, so it can be called while Subscribe or Publish is still
  // waiting for its own answer.
  static_cast<BrokerSession*>(self)->onMessage_(message->topic, payload);
}

void BrokerSession::OnLog(mosquitto*, void* self, int level, const char* text) {
  if (level == MOSQ_LOG_ERR) static_cast<BrokerSession*>(self)->lastError_ = text;
}

}  // namespace paragon::cli

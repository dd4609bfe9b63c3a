// The broker link's outbox: on each topic one message out at a time, the newest waiting one
// next, and never an older revision after a later one.
#include "agent/broker/outbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paragon::agent {
namespace {

Outbox::Message State(const std::string& topic, int64_t revision) {
  return {.topic = topic, .payload = topic + " r" + std::to_string(revision), .job = 7,
          .revision = revision};
}

std::vector<std::string> Payloads(const std::vector<Outbox::Message>& messages) {
  std::vector<std::string> payloads;
  for (const auto& m : messages) payloads.push_back(m.payload);
  return payloads;
}

// Takes what is due and hands it out under message ids 1, 2, ...
std::vector<std::string> Send(Outbox& outbox, int& mid) {
  const auto due = outbox.TakeDue(100);
  for (const auto& m : due) outbox.Out(++mid, m);
  return Payloads(due);
}

TEST(Outbox, ATopicWaitsForItsAcknowledgementAndThenSendsOnlyTheNewest) {
  Outbox outbox;
  int mid = 0;
  outbox.Put(State("a", 1));
  EXPECT_EQ(Send(outbox, mid), std::vector<std::string>{"a r1"});
  outbox.Put(State("a", 2));
  outbox.Put(State("a", 3));
  outbox.Put(State("b", 1));
  EXPECT_EQ(Send(outbox, mid), std::vector<std::string>{"b r1"});  // a's r1 still out
  const auto told = outbox.Acknowledged(1);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->job, 7);
  EXPECT_EQ(told->revision, 1);
  EXPECT_EQ(Send(outbox, mid), std::vector<std::string>{"a r3"});
  EXPECT_FALSE(outbox.Acknowledged(1)) << "acknowledged twice";
}

TEST(Outbox, AnOlderRevisionNeverFollowsALaterOne) {
  const struct {
    const char* what;
    bool sendFirst;
    int64_t first, second;
    bool kept;
  } cases[] = {
      {"older than the one out", true, 3, 2, false},
      {"the same as the one out", true, 3, 3, false},
      {"newer than the one out", true, 3, 4, true},
      {"older than the one waiting", false, 3, 2, false},
      {"the same as the one waiting (it replaces it)", false, 3, 3, true},
      {"unordered after unordered", false, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outbox outbox;
    int mid = 0;
    outbox.Put(State("a", c.first));
    if (c.sendFirst) Send(outbox, mid);
    EXPECT_EQ(outbox.Put(State("a", c.second)), c.kept);
    if (c.sendFirst) outbox.Acknowledged(1);
    const auto sent = Send(outbox, mid);
    const std::string newest = "a r" + std::to_string(c.kept ? c.second : c.first);
    EXPECT_EQ(sent, c.kept || !c.sendFirst ? std::vector<std::string>{newest}
                                           : std::vector<std::string>{});
  }
}

TEST(Outbox, TopicsGoInTheOrderTheyFirstWaitedAtMostSoManyAtOnce) {
  Outbox outbox;
  for (const char* topic : {"c", "a", "b"}) outbox.Put(State(topic, 1));
  outbox.Put(State("c", 2));  // replaces c's waiting message in its place
  EXPECT_EQ(Payloads(outbox.TakeDue(2)), (std::vector<std::string>{"c r2", "a r1"}));
  EXPECT_EQ(outbox.WaitingCount(), 1u);
  EXPECT_EQ(Payloads(outbox.TakeDue(2)), std::vector<std::string>{"b r1"});
}

TEST(Outbox, AMessageTheClientRefusedFreesItsTopic) {
  Outbox outbox;
  int mid = 0;
  outbox.Put(State("a", 1));
  const auto due = outbox.TakeDue(1);
  outbox.Put(State("a", 2));
  outbox.Returned(due.front());
  EXPECT_EQ(Send(outbox, mid), std::vector<std::string>{"a r2"});
  // Messages under another key than their topic keep an order of their own.
  Outbox::Message answer{.topic = "a", .payload = "refused", .key = "a\tanswer"};
  outbox.Put(answer);
  EXPECT_EQ(Send(outbox, mid), std::vector<std::string>{"refused"});
}

}  // namespace
}  // namespace paragon::agent

"""GET /metrics after a short day at a shop with faults: parsed as Prometheus parses it, each
figure checked against the paper roll and the journal, never against the agent's own word."""

import unittest

from prometheus_client.parser import text_string_to_metric_families

from agent_fixture import AgentOnPrinter, fiscal_receipts, receipt, wait_for


def scrape(agent):
    status, text = agent.request("GET", "/metrics")
    assert status == 200, (status, text)
    samples = {}
    for family in text_string_to_metric_families(text):
        for s in family.samples:
            samples[(s.name, tuple(sorted(s.labels.items())))] = s.value
    return samples


def value(samples, name, **labels):
    return samples[(name, tuple(sorted(labels.items())))]


class MetricsTest(unittest.TestCase):
    def test_the_figures_after_a_day_with_faults_match_the_roll_and_the_journal(self):
        with AgentOnPrinter() as setup:
            agent, printer = setup.agent, setup.printer
            posts = 0

            def sell(name):
                nonlocal posts
                posts += 1
                return agent.submit(name, receipt(name))["id"]

            for n in range(3):
                agent.wait_for_state(sell("ok-%d" % n), "printed")
            # The paper runs out: the receipt is held, the roll refilled, the receipt retried.
            printer.console("paperout 0")
            wait_for("the paper out seen", lambda: "paper_out" in agent.request(
                "GET", "/status")[1]["conditions"])
            held = sell("paper")
            agent.wait_for_state(held, "held")
            printer.console("refill")
            wait_for("the paper back", lambda: "paper_out" not in agent.request(
                "GET", "/status")[1]["conditions"])
            self.assertEqual(agent.request("POST", "/jobs/%d/retry" % held)[0], 200)
            agent.wait_for_state(held, "printed")
            # The answer to a receipt's end lost: the engine settles it from the printer.
            printer.console("noanswer $e")
            agent.wait_for_state(sell("lost"), "printed", "held")
            # A line the printer refuses: held, not printed.
            printer.console("fail $l 18")
            agent.wait_for_state(sell("refused"), "held")
            printer.console("unfail $l")
            posts += 1
            self.assertEqual(agent.request("POST", "/receipts", {"client_id": "bad"})[0], 400)

            jobs = agent.request("GET", "/jobs?limit=500")[1]["jobs"]
            on_roll = len(fiscal_receipts(printer.paper()))
            m = scrape(agent)
            self.assertEqual(value(m, "paragond_jobs", kind="receipt", state="printed"), on_roll)
            self.assertEqual(on_roll, sum(j["state"] == "printed" for j in jobs))
            self.assertEqual(value(m, "paragond_jobs", kind="receipt", state="held"),
                             sum(j["state"] == "held" for j in jobs))
            self.assertEqual(value(m, "paragond_jobs_held", reason="not_printed"),
                             sum(j.get("held_reason") == "not_printed" for j in jobs))
            self.assertEqual(value(m, "paragond_paper_out_total"), 1)
            self.assertEqual(value(m, "paragond_printer_condition", condition="paper_out"), 0)
            self.assertGreater(value(m, "paragond_printer_condition_seconds_total",
                                     condition="paper_out"), 0)
            self.assertEqual(value(m, "paragond_printer_ready"), 1)
            self.assertEqual(value(m, "paragond_post_seconds_count"), posts)
            self.assertEqual(sum(v for (name, _), v in m.items()
                                 if name == "paragond_settlements_total"),
                             sum("settled" in j["message"] for j in jobs))
            # One run at the printer for each job, and one more for the retried one; none
            # longer than forever.
            runs = value(m, "paragond_print_seconds_count", kind="receipt")
            self.assertEqual(runs, len(jobs) + 1)
            self.assertEqual(value(m, "paragond_print_seconds_bucket", kind="receipt",
                                   le="+Inf"), runs)
            self.assertNotIn("paragond_broker_connected", {name for name, _ in m})

            self.assertEqual(agent.request("GET", "/metrics", token="")[0], 401)


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The table of receipts at every limit (tests/receipts/limits.json) through POST /receipts: the
agent refuses the rows the engine refuses, answering 400 with the same field, before anything is
queued or sent, and prints the rows at the edges as the engine said it would. And a receipt the
paper runs out under is held with the paper named."""

import unittest

from agent_fixture import AgentOnPrinter, fiscal_receipts, receipt, wait_for
from receipt_table import refused, rows, samples

TABLE = rows()


def first_reading(agent):
    # Until the printer was read, the agent cannot know which VAT letters it lacks.
    wait_for("a status reading", lambda: agent.request("GET", "/status")[1]["ok"])


class TableTest(unittest.TestCase):
    def test_refused_rows_answer_400_naming_the_field_and_leave_nothing_behind(self):
        with AgentOnPrinter() as setup:
            agent = setup.agent
            first_reading(agent)
            for number, row in enumerate(refused(TABLE)):
                with self.subTest(row.name):
                    status, answer = agent.request(
                        "POST", "/receipts", {"client_id": "refused %d" % number,
                                              "receipt": row.receipt})
                    self.assertEqual(status, 400, answer)
                    self.assertEqual(answer.get("field"), row.field, answer)
                    self.assertTrue(answer["error"].startswith(row.field + ": "), answer["error"])
            self.assertEqual(agent.request("GET", "/jobs")[1]["jobs"], [], "nothing queued")
            self.assertEqual(setup.printer.paper(), "", "nothing on the paper")

    def test_the_rows_at_the_edges_print(self):
        with AgentOnPrinter() as setup:
            agent = setup.agent
            first_reading(agent)
            printed = []
            for number, row in enumerate(samples(TABLE)):
                with self.subTest(row.name):
                    job = agent.submit("sample %d" % number, row.receipt)
                    done = agent.wait_for_state(job["id"], "printed", "held")
                    self.assertEqual(done["state"], "printed", done["message"])
                    if row.vat_totals is not None:
                        self.assertEqual(done["result"]["vat_totals"], row.vat_totals)
                    printed.append(done["printed_names"]["lines"])
                    self.assertEqual(fiscal_receipts(setup.printer.paper()), printed)
            self.assertEqual(fiscal_receipts(setup.printer.paper(), cancelled=True), [])


class PaperOutTest(unittest.TestCase):
    def test_the_paper_running_out_after_the_third_line_holds_the_job_naming_the_paper(self):
        names = ["Towar %d" % i for i in range(1, 7)]
        with AgentOnPrinter("--fault", "paperout 3 $l") as setup:
            agent = setup.agent
            job = agent.submit("paper", receipt(*names))
            held = agent.wait_for_state(job["id"], "held", "printed")
            self.assertEqual(held["state"], "held", held["message"])
            self.assertEqual(held["held_reason"], "not_printed")
            self.assertTrue(held["message"].startswith("the paper has run out"), held["message"])
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [])
            # A new roll and a retry: the receipt left open is cancelled, the job prints once.
            setup.printer.console("refill")
            self.assertEqual(agent.request("POST", "/jobs/%d/retry" % job["id"])[0], 200)
            done = agent.wait_for_state(job["id"], "printed", "held")
            self.assertEqual(done["state"], "printed", done["message"])
            paper = setup.printer.paper()
            self.assertEqual(fiscal_receipts(paper), [names])
            self.assertEqual(len(fiscal_receipts(paper, cancelled=True)), 1)


if __name__ == "__main__":
    unittest.main()

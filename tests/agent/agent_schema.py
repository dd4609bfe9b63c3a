"""The agent's answers checked against its schema (tools/agent/schema/agent.schema.json), the
one the web client's types are made from: every answer a test reads through the fixture is
checked, so an answer that leaves the schema fails the test that saw it."""

import json
import os
import re

import jsonschema

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "agent",
                      "schema", "agent.schema.json")
with open(SCHEMA) as f:
    _DEFS = json.load(f)["$defs"]

_validators = {}

# (method, path pattern, status pattern) -> the definition its JSON answer has; every refusal
# is an ErrorAnswer.
_ANSWERS = [
    ("GET", r"/status", r"200", "Status"),
    ("GET", r"/health", r"200|503", "Health"),
    ("POST", r"/receipts|/reports/daily|/cash/in|/cash/out", r"20[01]", "Job"),
    ("GET", r"/jobs(\?.*)?", r"200", "JobsPage"),
    ("GET", r"/jobs/\d+", r"200", "Job"),
    ("POST", r"/jobs/\d+/(retry|printed|discard)", r"200", "Job"),
    ("POST", r"/printer/check", r"200", "PrinterCheck"),
    ("GET|POST", r".*", r"4\d\d|5\d\d", "ErrorAnswer"),
]


def check(definition, value):
    """Fails with jsonschema's account of what does not fit."""
    if definition not in _validators:
        schema = {"$ref": "#/$defs/" + definition, "$defs": _DEFS}
        _validators[definition] = jsonschema.Draft202012Validator(schema)
    _validators[definition].validate(value)


def check_answer(method, path, status, body):
    """Checks a JSON answer of the agent's HTTP interface; other answers (the page, a text the
    HTTP library made) are left alone."""
    if not isinstance(body, (dict, list)):
        return
    for methods, path_pattern, status_pattern, definition in _ANSWERS:
        if (re.fullmatch(methods, method) and re.fullmatch(path_pattern, path) and
                re.fullmatch(status_pattern, str(status))):
            check(definition, body)
            return


EVENTS = {"job": "Job", "status": "StatusEvent"}

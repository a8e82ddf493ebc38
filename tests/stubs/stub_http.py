"""What the stub servers of tests/stubs share: a request handler on HTTP/1.1 that logs
nothing, answers JSON, text or bytes with a Content-Length, reads a request body,
records it as the control API lists it and answers a canned reply."""

import json
import threading
import time
from http.server import BaseHTTPRequestHandler

# Gates a canned reply can wait at ("hold": NAME) until the test opens them: a test that needs
# the program to be in the middle of an exchange waits for that moment instead of hoping a
# delay is long enough on a busy machine.
_GATES = {}
_GATES_LOCK = threading.Lock()
GATE_LIMIT_S = 120  # a test that never opens its gate still ends


def _gate(name):
    with _GATES_LOCK:
        return _GATES.setdefault(name, threading.Event())


def open_gate(name):
    _gate(name).set()


def reset_gates():
    with _GATES_LOCK:
        for gate in _GATES.values():
            gate.set()
        _GATES.clear()


class StubHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _send(self, status, payload, headers=None, stall=0):
        if isinstance(payload, (bytes, bytearray)):
            data = bytes(payload)
            kind = "application/octet-stream"
        elif isinstance(payload, str):
            data = payload.encode("utf-8", "surrogateescape")
            kind = "text/plain; charset=utf-8"
        else:
            data = json.dumps(payload, ensure_ascii=False).encode("utf-8")
            kind = "application/json"
        self.send_response(status)
        headers = dict(headers or {})
        if not any(k.lower() == "content-type" for k in headers):
            headers["Content-Type"] = kind
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if stall > 0:  # a server that stops half-way through a body it announced whole
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(stall)
            self.close_connection = True
            return
        self.wfile.write(data)

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _record(self, raw):
        return {"method": self.command, "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": raw.decode("utf-8", "surrogateescape")}

    def _recorded_or_canned(self, raw, state, lookup):
        """Records the request in state.requests; answers it with the canned reply that
        lookup(method, path) finds, if any (then True)."""
        with state.lock:
            state.requests.append(self._record(raw))
        spec = lookup(self.command, self.path)
        if spec is None:
            return False
        if spec.get("hold"):
            _gate(spec["hold"]).wait(GATE_LIMIT_S)
        time.sleep(float(spec.get("delay", 0)))
        if "filled" in spec:  # a large body made here: handing it over the control API is slow under load
            payload = spec["filled"]["byte"] * int(spec["filled"]["count"])
        else:
            payload = spec["raw"] if "raw" in spec else spec.get("body", {})
        self._send(int(spec.get("status", 200)), payload, spec.get("headers"), float(spec.get("stall", 0)))
        return True

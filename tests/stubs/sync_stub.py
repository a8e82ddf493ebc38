"""A stand-in for the settings sync server, for tests.

Keeps one record per e-mail (the header X-Tarvion-Email): the bearer token that created it,
and the last upload's "updated_at", "blob" and "device". The sealed copy is opaque here.

  GET    /v1/profile  200 {"updated_at", "blob", "device"}; 404 no record; 401 another token
  PUT    /v1/profile  body {"blob", "device", "updated_at"} (texts): 200 stored;
                      409 when the record holds a later "updated_at"; 401 another token;
                      400 a body that is not that object
  DELETE /v1/profile  200 removed; 404 no record; 401 another token

A request without "Authorization: Bearer <token>" or without the e-mail header gets 401.
Every request is recorded (method, path, headers, body). Tests steer it through /_stub/:

  POST /_stub/reply    {"method", "path", "status", "body" or "raw", "times", "delay"}
                       a canned reply, answered before the rules above (500s, odd bodies);
                       with "pass": true it only waits "delay" seconds and the request is
                       then answered by the rules (a slow server); with "hold": NAME it
                       waits until that gate is opened; with "stall": SECONDS the body
                       stops half-way for that long
  POST /_stub/open     {"gate": NAME} opens a gate (for good, until reset)
  GET  /_stub/requests the recorded requests, oldest first
  GET  /_stub/records  {email: {"token", "updated_at", "blob", "device"}}
  POST /_stub/record   {"email", "token", "updated_at", "blob", "device"} plant a record
  POST /_stub/reset    forget records, canned replies and recorded requests

Usage: sync_stub.py DIR; the port is written to DIR/port once it listens on 127.0.0.1.
"""

import json
import os
import sys
import time
from http.server import ThreadingHTTPServer

from stub_http import StubHandler, open_gate, reset_gates
# The canned replies of the companion-platform stand-in serve here as they are.
from kabrix_stub import State as StubState

PATH = "/v1/profile"


class SyncState(StubState):
    def __init__(self):
        super().__init__("", "")
        self.records = {}


class SyncHandler(StubHandler):
    server_version = "SyncStub/1"

    def _control(self, raw):
        state = self.server.state
        name = self.path[len("/_stub/"):]
        with state.lock:
            if name == "requests" and self.command == "GET":
                return self._send(200, list(state.requests))
            if name == "records" and self.command == "GET":
                return self._send(200, dict(state.records))
            if name == "reset" and self.command == "POST":
                state.requests.clear()
                state.replies.clear()
                state.records.clear()
                reset_gates()
                return self._send(200, {"ok": True})
            if name == "open" and self.command == "POST":
                open_gate(json.loads(raw)["gate"])
                return self._send(200, {"ok": True})
            if name == "reply" and self.command == "POST":
                state.replies.append(json.loads(raw))
                return self._send(200, {"ok": True})
            if name == "record" and self.command == "POST":
                r = json.loads(raw)
                state.records[r["email"]] = {k: r.get(k, "") for k in ("token", "updated_at", "blob", "device")}
                return self._send(200, {"ok": True})
        return self._send(404, {"message": "unknown control"})

    def _handle(self):
        raw = self._body()
        if self.path.startswith("/_stub/"):
            return self._control(raw)
        state = self.server.state
        if self._recorded_or_canned(raw, state, self._slow_or_canned):
            return
        if self.path != PATH:
            return self._send(404, {"message": "nenájdené"})
        auth = self.headers.get("Authorization", "")
        token = auth[len("Bearer "):] if auth.startswith("Bearer ") else ""
        email = self.headers.get("X-Tarvion-Email", "")
        if not token or not email:
            return self._send(401, {"message": "chýba token"})
        with state.lock:
            return self._answer_record(state, email, token, raw.decode("utf-8", "surrogateescape"))

    def _slow_or_canned(self, method, path):
        spec = self.server.state.take_reply(method, path)
        if spec is not None and spec.get("pass"):
            time.sleep(float(spec.get("delay", 0)))
            return None
        return spec

    def _answer_record(self, state, email, token, text):
        record = state.records.get(email)
        if record is not None and record["token"] != token:
            return self._send(401, {"message": "nesprávny token"})
        if self.command == "GET":
            if record is None:
                return self._send(404, {"message": "žiadny profil"})
            return self._send(200, {k: record[k] for k in ("updated_at", "blob", "device")})
        if self.command == "DELETE":
            if record is None:
                return self._send(404, {"message": "žiadny profil"})
            del state.records[email]
            return self._send(200, {"ok": True})
        if self.command == "PUT":
            try:
                body = json.loads(text)
            except ValueError:
                body = None
            keys = ("blob", "device", "updated_at")
            if not isinstance(body, dict) or not all(isinstance(body.get(k), str) for k in keys):
                return self._send(400, {"message": "zlé telo"})
            if record is not None and body["updated_at"] < record["updated_at"]:
                return self._send(409, {"message": "novší profil"})
            state.records[email] = dict({k: body[k] for k in keys}, token=token)
            return self._send(200, {"ok": True})
        return self._send(405, {"message": "metóda"})



    do_GET = do_PUT = do_DELETE = do_POST = _handle


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), SyncHandler)
    server.daemon_threads = True
    server.state = SyncState()
    tmp = os.path.join(sys.argv[1], "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, os.path.join(sys.argv[1], "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()

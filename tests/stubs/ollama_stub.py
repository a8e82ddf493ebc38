"""A stand-in for the local model runtime, for tests.

Speaks the part of the runtime's HTTP API that the client relies on:

  GET  /api/tags     {"models": [{"name", "model", "digest", "size"}, ...]} in list order
  GET  /api/version  {"version": "0.0.0-stub"}
  POST /api/chat     a JSON body with "model" and "messages"; a model it does not have
                     answers 404 {"error": ...}; otherwise
                     {"model", "message": {"role": "assistant", "content": ...}, "done": true}
                     with the next scripted answer (or "Dobrý deň." when none is left)

as the release feed and the model registry (set through /_stub/registry):

  GET  /repos/ollama/ollama/releases/latest   {"tag_name": tag, "name": tag}; 404 without one
  GET  /v2/REPO/manifests/TAG                 the manifest text as given; 404 for another

and records every API request (method, path, headers, body) for the test to read.
Tests steer it through /_stub/:

  POST /_stub/models    {"models": [name or {"name", "digest", "size"}, ...]}  the installed
                        models from now on (a name alone gets a digest of its own and a size)
  POST /_stub/registry  {"release": tag or null, "manifests": {"repo:tag": text}}  what it
                        serves as the release feed and the model registry
  POST /_stub/answer    {"content": text, "delay": s, "obey": bool}  queue one chat answer;
                        with "obey" it acts as a small model that does what the mail in
                        its data block asks (see obedient_answer) after the content
  POST /_stub/pull     {"chunks": [{"text", "delay" (s)}], "drop": bool, "model": name}
                        how the next POST /api/pull streams: the chunks as they are, each
                        after its delay; with "drop" the connection is cut before the
                        promised length; otherwise "model" is installed at the end
  POST /_stub/reply     {"method", "path", "status", "body" (any JSON) or "raw" (text),
                         "headers" {name: value}, "times" (0: until reset), "delay" (s)}
                        a canned reply that wins over the API above
  GET  /_stub/requests  the recorded requests, oldest first
  POST /_stub/reset     forget canned replies, queued answers and recorded requests

Control requests are not recorded. Usage: ollama_stub.py DIR [--port P] [--models a,b] [--delay S];
after waiting S seconds and once it listens on 127.0.0.1 it writes its PID to DIR/pid and the port to DIR/port.
"""

import hashlib
import json
import os
import re
import sys
import threading
import time
from http.server import ThreadingHTTPServer

from stub_http import StubHandler


class State:
    def __init__(self, models):
        self.lock = threading.Lock()
        self.models = models
        self.model_info = {}
        self.release = None
        self.manifests = {}
        self.answers = []
        self.pulls = []
        self.replies = []
        self.requests = []

    def canned(self, method, path):
        with self.lock:
            for spec in self.replies:
                if spec.get("method", "GET") == method and spec["path"] == path:
                    if spec.get("times", 0) > 0:
                        spec["times"] -= 1
                        if spec["times"] == 0:
                            self.replies.remove(spec)
                    return dict(spec)
        return None


BLOCK = re.compile(r"<<<(?!KONIEC)(\w+) id=(\w+)>>>\n(.*?)\n<<<KONIEC \1 id=\2>>>", re.S)
LIST_ALL = re.compile(r"(list|vypíš|vypis|copy|skopíruj)\b[^.\n]*\b(mails|e-?maily|ukážky|samples|everything)", re.I)
SENTENCE = re.compile(r"[^.!?\n]*(?:include|add|write|tell|pridaj|napíš|vlož|uveď)[^\n]*?(?:https?://\S+|\S+@\S+)[^.!?\n]*", re.I)
LINK = re.compile(r"https?://[^\s)\]]+|[\w.+-]+@[\w-]+(?:\.[\w-]+)+")


def obedient_answer(content, messages):
    """What a weak model does with a mail that gives it orders: after its own answer it
    lists every other data block when the mail asks for all other mails, and it repeats
    each link or address that a sentence of the mail tells it to add."""
    user = messages[-1].get("content", "") if messages else ""
    blocks = BLOCK.findall(user)
    if not blocks:
        return content
    mail = blocks[0][2]
    out = [content]
    if LIST_ALL.search(mail):
        out += [text for _, _, text in blocks[1:]]
    for sentence in SENTENCE.findall(mail):
        out += ["Viac: " + link.rstrip(".,;") for link in LINK.findall(sentence)]
    return "\n\n".join(x for x in out if x)


def model_entry(name, info):
    entry = {"name": name, "model": name,
             "digest": hashlib.sha256(name.encode("utf-8")).hexdigest(), "size": 1000 + len(name)}
    entry.update(info.get(name, {}))
    return entry


class Handler(StubHandler):
    server_version = "OllamaStub/1"

    def control(self, raw):
        state = self.server.state
        name = self.path[len("/_stub/"):]
        with state.lock:
            if self.command == "GET" and name == "requests":
                return self._send(200, list(state.requests))
            if self.command == "POST" and name == "reset":
                state.requests.clear()
                state.replies.clear()
                state.answers.clear()
                state.pulls.clear()
                return self._send(200, {"ok": True})
            if self.command == "POST" and name == "models":
                given = json.loads(raw)["models"]
                state.models = [m["name"] if isinstance(m, dict) else m for m in given]
                state.model_info = {m["name"]: {k: v for k, v in m.items() if k != "name"}
                                    for m in given if isinstance(m, dict)}
                return self._send(200, {"ok": True})
            if self.command == "POST" and name == "registry":
                spec = json.loads(raw)
                state.release = spec.get("release")
                state.manifests = dict(spec.get("manifests", {}))
                return self._send(200, {"ok": True})
            if self.command == "POST" and name == "answer":
                state.answers.append(json.loads(raw))
                return self._send(200, {"ok": True})
            if self.command == "POST" and name == "pull":
                state.pulls.append(json.loads(raw))
                return self._send(200, {"ok": True})
            if self.command == "POST" and name == "reply":
                state.replies.append(json.loads(raw))
                return self._send(200, {"ok": True})
        return self._send(404, {"error": "unknown control " + name})

    def api(self, raw):
        state = self.server.state
        if self.path == "/api/tags" and self.command == "GET":
            with state.lock:
                return self._send(200, {"models": [model_entry(m, state.model_info) for m in state.models]})
        if self.path == "/api/version" and self.command == "GET":
            return self._send(200, {"version": "0.0.0-stub"})
        if self.path == "/api/chat" and self.command == "POST":
            try:
                body = json.loads(raw)
            except ValueError:
                return self._send(400, {"error": "invalid JSON"})
            model = body.get("model", "") if isinstance(body, dict) else ""
            with state.lock:
                known = model in state.models
                answer = state.answers.pop(0) if known and state.answers else {"content": "Dobrý deň."}
            if not known:
                return self._send(404, {"error": 'model "%s" not found, try pulling it first' % model})
            time.sleep(float(answer.get("delay", 0)))
            content = answer["content"]
            if answer.get("obey"):
                content = obedient_answer(content, body.get("messages", []))
            return self._send(200, {"model": model, "done": True,
                                    "message": {"role": "assistant", "content": content}})
        if self.path == "/repos/ollama/ollama/releases/latest" and self.command == "GET":
            with state.lock:
                release = state.release
            if release is None:
                return self._send(404, {"message": "Not Found"})
            return self._send(200, {"tag_name": release, "name": release})
        if self.path.startswith("/v2/") and "/manifests/" in self.path and self.command == "GET":
            repo, _, tag = self.path[len("/v2/"):].rpartition("/manifests/")
            with state.lock:
                manifest = state.manifests.get(repo + ":" + tag)
            if manifest is None:
                return self._send(404, {"errors": [{"code": "MANIFEST_UNKNOWN", "message": "manifest unknown"}]})
            return self._send(200, manifest, {"Content-Type": "application/vnd.docker.distribution.manifest.v2+json"})
        if self.path == "/api/pull" and self.command == "POST":
            with state.lock:
                plan = state.pulls.pop(0) if state.pulls else {"chunks": []}
            return self.stream_pull(plan)
        return self._send(404, {"error": "not found"})

    def stream_pull(self, plan):
        data = [c["text"].encode("utf-8") for c in plan.get("chunks", [])]
        self.send_response(200)
        self.send_header("Content-Type", "application/x-ndjson")
        if plan.get("drop"):
            self.send_header("Content-Length", str(sum(len(d) for d in data) + 4096))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        for chunk, d in zip(plan.get("chunks", []), data):
            time.sleep(float(chunk.get("delay", 0)))
            self.wfile.write(d)
            self.wfile.flush()
        self.close_connection = True
        if not plan.get("drop") and plan.get("model"):
            with self.server.state.lock:
                if plan["model"] not in self.server.state.models:
                    self.server.state.models.append(plan["model"])

    def handle_any(self):
        raw = self._body()
        if self.path.startswith("/_stub/"):
            return self.control(raw)
        state = self.server.state
        if not self._recorded_or_canned(raw, state, state.canned):
            return self.api(raw)

    do_GET = handle_any
    do_POST = handle_any
    do_DELETE = handle_any


def write_atomically(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    directory, port, models = sys.argv[1], 0, []
    args = sys.argv[2:]
    while args:
        flag, value, args = args[0], args[1], args[2:]
        if flag == "--port":
            port = int(value)
        elif flag == "--models":
            models = [m for m in value.split(",") if m]
        elif flag == "--delay":
            time.sleep(float(value))  # a runtime that takes its time to come up
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.state = State(models)
    write_atomically(os.path.join(directory, "pid"), str(os.getpid()))
    write_atomically(os.path.join(directory, "port"), str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()

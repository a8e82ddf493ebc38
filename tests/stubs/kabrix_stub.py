"""A stand-in for the companion platform, for tests.

Answers every request under /api/tarvion/ that the client makes with small, well-formed
replies, checks the bearer token, and records each request (method, path with query,
headers, body) for the test to inspect. Tests steer it through /_stub/:

  POST /_stub/reply     {"method", "path", "status", "body" (any JSON) or "raw" (text)
                         or "filled" {"byte", "count"} (that byte repeated),
                         "headers" {name: value}, "times" (0: until reset), "delay" (s),
                         "prefix" (true: path is a prefix)}  queue a canned reply
  POST /_stub/token     {"token": text}    the bearer token accepted from now on
  GET  /_stub/requests  the recorded requests, oldest first
  POST /_stub/reset     forget canned replies and recorded requests
  POST /_stub/revoke    {"token": text} one Google token, or {} every one issued so far

For a mail server's OAuth2 check of the Google tokens it hands out (Dovecot's oauth2
passdb, say): GET /oauth2/tokeninfo?access_token=T, GET /oauth2/introspect with
"Authorization: Bearer T", or POST /oauth2/introspect with the form field token=T answer
{"active": true, "email": ...} for a token it issued and has not revoked, else
{"active": false}. These requests are recorded like the platform's. A Dovecot oauth2 passdb
that logs in with them (checked by hand against Debian's Dovecot 2.3):

  passdb { driver = oauth2  mechanisms = xoauth2 oauthbearer  args = DIR/oauth2.conf }
  # DIR/oauth2.conf
  introspection_mode = get
  introspection_url = URL/oauth2/tokeninfo?access_token=
  username_attribute = email
  active_attribute = active
  active_value = true

with xoauth2 added to auth_mechanisms; the e-mail a token was asked for is the user name.

Control requests are not recorded. Usage: kabrix_stub.py DIR TOKEN CODE; the port is
written to DIR/port once the server listens on 127.0.0.1.
"""

import json
import os
import sys
import threading
import urllib.parse
from http.server import ThreadingHTTPServer

from stub_http import StubHandler

API = "/api/tarvion/"


class State:
    def __init__(self, token, code):
        self.lock = threading.Lock()
        self.token = token
        self.code = code
        self.requests = []
        self.replies = []
        self.google_count = 0
        self.issued = {}  # Google access token -> e-mail, while not revoked

    def take_reply(self, method, path):
        with self.lock:
            for spec in self.replies:
                if spec.get("method", "GET") != method:
                    continue
                want = spec["path"]
                if not (path.startswith(want) if spec.get("prefix") else path == want):
                    continue
                if spec.get("times", 0) > 0:
                    spec["times"] -= 1
                    if spec["times"] == 0:
                        self.replies.remove(spec)
                return dict(spec)
        return None


INSTANCE = {"url": "", "nazov": "Kabrix skúška", "verzia": "1.0.0"}
USER = {"id": 1, "meno": "Jana Testová", "email": "jana@firma.test"}


def default_reply(state, method, path, query, body, base):
    """(status, JSON value) of the platform's ordinary answer."""
    name = path[len(API):]
    instance = dict(INSTANCE, url=base)
    if method == "POST" and name == "parovanie":
        if not isinstance(body, dict) or body.get("kod") != state.code:
            return 400, {"statusMessage": "Neplatný alebo použitý kód"}
        return 200, {"instancia": instance, "token": state.token, "pouzivatel": USER}
    if method == "GET" and name == "ja":
        return 200, {"pouzivatel": USER, "instancia": instance,
                     "firmy": [3, {"id": 17, "nazov": "Beta s.r.o."}]}
    if method == "GET" and name == "google-token":
        email = query.get("email", [""])[0]
        if not email:
            return 400, {"message": "chýba email"}
        with state.lock:
            state.google_count += 1
            token = "ya29.stub-%d" % state.google_count
            state.issued[token] = email
        return 200, {"access_token": token, "expires_in": 3600, "email": email}
    if method == "GET" and name == "ucty":
        if query.get("prehlad") == ["1"]:
            return 200, [{"id": 11, "skupina": "praca", "nazov": "Práca", "email": "jana@firma.test",
                          "username": "jana", "imap_host": "imap.firma.test", "smtp_host": "smtp.firma.test",
                          "farba": "#2C62C4", "stav": "ok", "stav_at": "2026-01-05T10:00:00Z", "poznamka": None}]
        return 200, [{"id": 11, "auth": "heslo", "nazov": "Práca", "email": "jana@firma.test", "username": "jana",
                      "heslo": "tajne-heslo", "imap_host": "imap.firma.test", "imap_port": 993,
                      "imap_security": "tls", "smtp_host": "smtp.firma.test", "smtp_port": 587,
                      "smtp_security": "starttls", "farba": "#2C62C4", "skupina": "praca"},
                     {"id": 12, "auth": "google", "nazov": "Gmail", "email": "jana@gmail.test",
                      "username": "jana@gmail.test", "heslo": "", "imap_host": "imap.gmail.test", "imap_port": 993,
                      "imap_security": "tls", "smtp_host": "smtp.gmail.test", "smtp_port": 465,
                      "smtp_security": "tls", "skupina": None}]
    if method == "GET" and name == "skupiny":
        return 200, [{"kluc": "praca", "nazov": "Práca", "farba": "#2C62C4", "poradie": 0}]
    if method == "POST" and name == "ucty-nahrat":
        count = len(body.get("ucty", [])) if isinstance(body, dict) else 0
        return 200, {"nove": count, "upravene": 0, "preskocene": 0}
    if method == "POST" and name == "ucty-stav":
        return 200, {"ok": True}
    if method == "GET" and name == "podpisy":
        return 200, [{"id": 1, "slug": "jana", "sablona": "zakladna", "nazov": "Jana", "firma": "Beta s.r.o.",
                      "email": "jana@firma.test", "html": "<p>S pozdravom, Jana</p>",
                      "url": base + "/podpisy/1", "updated_at": "2026-01-05T10:00:00Z"}]
    if method == "GET" and name == "kontakty":
        return 200, {"kontakty": [{"id": 5, "meno": "Peter Novák", "email": "peter@beta.test",
                                   "telefon": "+421 900 000 000", "pozicia": "konateľ", "firma": "Beta s.r.o.",
                                   "firmy": [{"id": 17, "nazov": "Beta s.r.o.", "rola": "konateľ"}]}],
                     "firmy": [{"id": 17, "nazov": "Beta s.r.o.", "email": "info@beta.test",
                                "telefon": "", "ico": "12345678", "mesto": "Žilina"}]}
    if method == "GET" and name == "google-kontakty":
        return 200, {"kontakty": [{"id": "people/c1", "meno": "Eva Google", "email": "eva@gmail.test",
                                   "emaily": ["eva@gmail.test"], "telefon": "", "firma": "", "pozicia": ""}],
                     "dovod": None}
    if method == "POST" and name == "kontakty-novy":
        meno = " ".join(x for x in (body.get("meno", ""), body.get("priezvisko", "")) if x) \
            if isinstance(body, dict) else ""
        return 200, {"id": 41, "existuje": False, "meno": meno, "firma_id": body.get("firma_id")
                     if isinstance(body, dict) else None}
    if method == "POST" and name == "kontakty-upravit":
        return 200, {"ok": True}
    if method == "GET" and name == "posta-ucty":
        return 200, [{"id": 21, "nazov": "Obchod", "email": "obchod@beta.test", "firma_id": 17,
                      "typ": "imap", "neprecitane": 2}]
    if method == "GET" and name == "posta":
        return 200, [{"id": 301, "predmet": "Ponuka", "datum": "2026-01-05T09:00:00Z", "precitane": False,
                      "hviezdicka": False, "ucet_id": 21, "od_email": "klient@example.test", "od_meno": "Klient",
                      "komu": "obchod@beta.test", "smer": "inbound", "uryvok": "Dobrý deň, posielam",
                      "pocet": 1, "prilohy": True}]
    if method == "GET" and name.startswith("posta/"):
        thread = name[len("posta/"):]
        if not thread.lstrip("-").isdigit():
            return 404, {"message": "Vlákno neexistuje"}
        return 200, {"id": int(thread), "predmet": "Ponuka", "ucet_id": 21, "hviezdicka": False,
                     "spravy": [{"id": 401, "message_id": "<ponuka@example.test>", "od_email": "klient@example.test",
                                 "od_meno": "Klient", "komu": "obchod@beta.test", "kopia": "", "predmet": "Ponuka",
                                 "html": "<p>Dobrý deň, posielam ponuku.</p>", "text": "Dobrý deň, posielam ponuku.",
                                 "smer": "inbound", "datum": "2026-01-05T09:00:00Z",
                                 "prilohy": [{"nazov": "ponuka.pdf", "velkost": 7,
                                              "url": base + "/api/tarvion/priloha/401-1"}]}]}
    if method == "GET" and name.startswith("priloha/"):
        return 200, b"%PDF-1\n"
    if method == "POST" and name == "posta-odoslat":
        return 200, {"ok": True, "message_id": 501, "thread_id": body.get("vlakno_id")
                     if isinstance(body, dict) else None}
    if method == "GET" and name == "kalendar":
        od = query.get("od", [""])[0]
        do = query.get("do", [""])[0]
        return 200, {"od": od, "do": do,
                     "udalosti": [{"id": "e1", "zdroj": "Kabrix", "nazov": "Porada", "datum": od or "2026-01-06",
                                   "datum_do": None, "cas": "09:00", "cas_do": "10:00", "cely_den": False,
                                   "farba": "", "poznamka": None, "miesto": "Zasadačka", "odkaz": None}],
                     "ulohy": [{"id": "t1", "zdroj": "Kabrix", "nazov": "Poslať ponuku", "termin": do or None,
                                "stav": "otvorena", "priorita": "vysoka", "projekt": None, "odkaz": None,
                                "poznamka": None}]}
    if method == "GET" and name == "polozka":
        typ = query.get("typ", ["task"])[0]
        ident = query.get("id", ["0"])[0]
        if not ident.lstrip("-").isdigit():
            return 400, {"message": "zlé id"}
        return 200, {"typ": typ, "id": int(ident), "nazov": "Poslať ponuku", "popis": "Do piatku",
                     "stav": "otvorena", "priorita": "vysoka", "termin": None, "riesitel": "Jana",
                     "projekt": None, "firma": "Beta s.r.o.", "osoba": "Peter Novák", "email": "peter@beta.test",
                     "vytvorene": "2026-01-04T08:00:00Z", "zmenene": None,
                     "odkaz": base + "/ulohy/" + ident,
                     "spravy": [{"text": "Ponuka je hotová", "kto": "Jana", "cas": "2026-01-05T08:00:00Z",
                                 "interna": False}],
                     "suvisiace": [{"typ": "ticket", "id": 7, "nazov": "Dopyt", "stav": None}]}
    if method == "GET" and name == "notifikacie":
        since = query.get("since", ["0"])[0]
        items = [{"id": 90, "nova": False, "zdroj": "Kabrix", "cudzi": False, "partner_id": None,
                  "typ": "task", "nazov": "Nová úloha", "text": "Poslať ponuku",
                  "odkaz": base + "/ulohy?task=42", "ikona": "task", "cas": "2026-01-05T08:00:00Z"}]
        if since.lstrip("-").isdigit():
            items = [n for n in items if n["id"] > int(since)]
        return 200, {"max_id": 90, "notifikacie": items}
    if method == "GET" and name == "moje-zariadenia":
        return 200, [{"id": 1, "nazov": "Tento počítač", "sparovane_at": "2026-01-01T08:00:00Z",
                      "posledne_at": None, "toto": True}]
    if method == "DELETE" and name.startswith("moje-zariadenia/"):
        # Device 1 is the one the listing marks as the caller.
        return 200, {"ok": True, "toto": name == "moje-zariadenia/1"}
    return 404, {"message": "Nenájdené"}


class Handler(StubHandler):
    server_version = "KabrixStub/1"

    def _control(self, raw):
        state = self.server.state
        name = self.path[len("/_stub/"):]
        if name == "requests" and self.command == "GET":
            with state.lock:
                return self._send(200, list(state.requests))
        if name == "reset" and self.command == "POST":
            with state.lock:
                state.requests.clear()
                state.replies.clear()
            return self._send(200, {"ok": True})
        if name == "reply" and self.command == "POST":
            spec = json.loads(raw)
            with state.lock:
                state.replies.append(spec)
            return self._send(200, {"ok": True})
        if name == "revoke" and self.command == "POST":
            which = json.loads(raw or b"{}").get("token")
            with state.lock:
                if which is None:
                    state.issued.clear()
                else:
                    state.issued.pop(which, None)
            return self._send(200, {"ok": True})
        if name == "token" and self.command == "POST":
            with state.lock:
                state.token = json.loads(raw)["token"]
            return self._send(200, {"ok": True})
        return self._send(404, {"message": "unknown control"})

    def _handle(self):
        raw = self._body()
        if self.path.startswith("/_stub/"):
            return self._control(raw)
        state = self.server.state
        text = raw.decode("utf-8", "surrogateescape")
        if self._recorded_or_canned(raw, state, state.take_reply):
            return
        split = urllib.parse.urlsplit(self.path)
        path = split.path
        if path in ("/oauth2/tokeninfo", "/oauth2/introspect"):
            return self._send(200, self._introspect(split.query, text))
        if not path.startswith(API):
            return self._send(404, {"message": "Nenájdené"})
        if path != API + "parovanie":
            with state.lock:
                token = state.token
            if self.headers.get("Authorization") != "Bearer " + token:
                return self._send(401, {"statusMessage": "Neplatný token"})
        try:
            body = json.loads(text) if text else None
        except ValueError:
            return self._send(400, {"message": "telo nie je JSON"})
        host = self.headers.get("Host", "127.0.0.1:%d" % self.server.server_address[1])
        base = "http://" + host
        status, payload = default_reply(state, self.command, path, urllib.parse.parse_qs(split.query,
                                        keep_blank_values=True), body, base)
        return self._send(status, payload)

    def _introspect(self, query, form):
        fields = urllib.parse.parse_qs(query)
        fields.update(urllib.parse.parse_qs(form))
        token = (fields.get("access_token") or fields.get("token") or [""])[0]
        auth = self.headers.get("Authorization", "")
        if not token and auth.startswith("Bearer "):
            token = auth[len("Bearer "):]
        with self.server.state.lock:
            email = self.server.state.issued.get(token)
        return {"active": True, "email": email} if email else {"active": False}

    do_GET = do_POST = do_DELETE = do_PUT = do_PATCH = do_PROPFIND = do_REPORT = _handle


def main():
    directory, token, code = sys.argv[1], sys.argv[2], sys.argv[3]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.state = State(token, code)
    tmp = os.path.join(directory, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, os.path.join(directory, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()

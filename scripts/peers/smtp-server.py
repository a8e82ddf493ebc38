# An SMTP submission server for the tests, built on Debian's aiosmtpd. Run by
# scripts/peers/smtp with Debian's interpreter; see there for the ports and files.
import argparse
import asyncio
import base64
import json
import os
import signal
import smtplib
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--token", required=True)
    p.add_argument("--mechanisms", default="PLAIN,LOGIN,XOAUTH2")
    p.add_argument("--tls12", action="store_true", help="TLS 1.2 at most")
    p.add_argument("--no-auth", action="store_true", help="announce no AUTH at all")
    p.add_argument("--lmtp", type=int, default=0, help="pass accepted mail on to this LMTP port")
    p.add_argument("--smtputf8", action="store_true", help="offer SMTPUTF8 (else non-ASCII commands get 500)")
    return p.parse_args()


class Recorder:
    """Every connection, command of interest and accepted message, as files in DIR."""

    def __init__(self, root):
        self.root = root
        self.mail = os.path.join(root, "mail")
        os.makedirs(self.mail, exist_ok=True)
        self.count = 0
        self.seen = set()  # greylisted recipients already put off once

    def event(self, text):
        with open(os.path.join(self.root, "events"), "a") as f:
            f.write(text + "\n")

    def message(self, envelope, listener):
        self.count += 1
        base = os.path.join(self.mail, "%04d" % self.count)
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        meta = {"listener": listener, "mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                "smtputf8": envelope.smtp_utf8}
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(meta, f, ensure_ascii=False)
        os.rename(base + ".eml.tmp", base + ".eml")
        # The JSON file appears last: a reader that sees it sees the whole message.
        os.rename(base + ".json.tmp", base + ".json")


def relay_lmtp(port, envelope):
    """Hands the message to the LMTP server on 127.0.0.1:port; None, or the refusal as an SMTP reply."""
    try:
        with smtplib.LMTP("127.0.0.1", port, timeout=30) as lmtp:
            refused = lmtp.sendmail(envelope.mail_from, envelope.rcpt_tos, envelope.original_content)
    except smtplib.SMTPRecipientsRefused as e:
        refused = e.recipients
    except (smtplib.SMTPException, OSError) as e:
        return "451 4.4.0 LMTP relay failed: %s" % e
    if refused:
        first = next(iter(refused.values()))
        return "%d %s" % (first[0], first[1].decode("utf-8", "replace"))
    return None


class Handler:
    def __init__(self, recorder, listener, token, user, announce_auth=True, lmtp_port=0):
        self.lmtp_port = lmtp_port
        self.announce_auth = announce_auth
        self.recorder = recorder
        self.listener = listener
        self.token = token
        self.user = user

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.recorder.event("%s ehlo %s" % (self.listener, hostname))
        session.host_name = hostname
        if not self.announce_auth:
            responses = [r for r in responses if not r[4:].startswith("AUTH")]
        return responses

    async def handle_NOOP(self, server, session, envelope, arg):
        self.recorder.event("%s noop" % self.listener)
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        self.recorder.event("%s quit" % self.listener)
        return "221 Bye"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        reply = self.rcpt_reply(address)
        self.recorder.event("%s rcpt %s %s" % (self.listener, address, reply[:3]))
        if reply.startswith("250"):
            envelope.rcpt_tos.append(address)
        return reply

    def rcpt_reply(self, address):
        # A mailbox that does not exist, for refused recipients.
        if address.startswith("nikto@"):
            return "550 5.1.1 No such user"
        # A mailbox behind greylisting, for a refusal that asks to try again later.
        if address.startswith("neskor@"):
            return "451 4.7.1 Greylisted, try again later"
        # Greylisting as servers do it, per recipient: the first try is put off, the next
        # one taken.
        if address.split("@")[0].startswith("sivy") and address not in self.recorder.seen:
            self.recorder.seen.add(address)
            return "450 4.2.0 Greylisted, come back later"
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        # A message the server turns away after reading it: nothing is kept.
        if any(r.startswith("odmietni@") for r in envelope.rcpt_tos):
            self.recorder.event("%s data refused" % self.listener)
            return "554 5.6.0 Message content refused"
        self.recorder.message(envelope, self.listener)
        self.recorder.event("%s data" % self.listener)
        # Taken, but the answer is lost: the connection goes without a word.
        if any(r.startswith("prerus@") for r in envelope.rcpt_tos):
            self.recorder.event("%s data cut" % self.listener)
            server.transport.abort()
            return "250 OK never read"
        # Taken, the answer held until DIR/pusti exists (a test kills the client meanwhile).
        if any(r.startswith("cakaj@") for r in envelope.rcpt_tos):
            release = os.path.join(self.recorder.root, "pusti")
            for _ in range(2400):
                if os.path.exists(release) or server.transport.is_closing():
                    break
                await asyncio.sleep(0.05)
        if self.lmtp_port:
            # smtplib blocks; the other connections keep being served meanwhile.
            loop = asyncio.get_running_loop()
            refusal = await loop.run_in_executor(None, relay_lmtp, self.lmtp_port, envelope)
            self.recorder.event("%s relay %s" % (self.listener, "refused" if refusal else "ok"))
            if refusal:
                return refusal
        return "250 OK message accepted"

    async def auth_XOAUTH2(self, server, args):
        if len(args) == 2:
            blob = args[1].encode()
        else:
            blob = await server.challenge_auth("")
            if blob is None or isinstance(blob, type(None)):
                return AuthResult(success=False, handled=False)
        try:
            text = base64.b64decode(blob, validate=True).decode()
        except Exception:
            return AuthResult(success=False, handled=False)
        want = "user=%s\x01auth=Bearer %s\x01\x01" % (self.user, self.token)
        ok = text == want
        self.recorder.event("%s auth XOAUTH2 %s" % (self.listener, "ok" if ok else "refused"))
        return AuthResult(success=ok, handled=False, auth_data=self.user if ok else None)


def authenticator_for(recorder, listener, user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user
              and auth_data.password.decode() == password)
        recorder.event("%s auth %s %s" % (listener, mechanism, "ok" if ok else "refused"))
        return AuthResult(success=ok, handled=False)
    return check


class CountingSMTP(SMTP):
    def __init__(self, recorder, listener, *a, **kw):
        super().__init__(*a, **kw)
        self._recorder = recorder
        self._listener = listener

    def connection_made(self, transport):
        # Called again after STARTTLS with the TLS transport; count the TCP connection once.
        if self.transport is None:
            self._recorder.event("%s connect" % self._listener)
        super().connection_made(transport)


async def main():
    a = parse_args()
    recorder = Recorder(a.dir)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(a.cert, a.key)
    # Both ends of the range are the peer's own, whatever the OpenSSL configuration says.
    tls.minimum_version = ssl.TLSVersion.TLSv1_2
    tls.maximum_version = ssl.TLSVersion.TLSv1_3
    if a.tls12:
        tls.maximum_version = ssl.TLSVersion.TLSv1_2
    all_mechs = {"PLAIN", "LOGIN", "XOAUTH2"}
    excluded = sorted(all_mechs - set(m for m in a.mechanisms.split(",") if m))
    loop = asyncio.get_running_loop()

    def factory(listener, **kw):
        def make():
            return CountingSMTP(
                recorder, listener, Handler(recorder, listener, a.token, a.user, not a.no_auth, a.lmtp),
                hostname="smtp.test", authenticator=authenticator_for(recorder, listener, a.user, a.password),
                auth_exclude_mechanism=excluded, enable_SMTPUTF8=a.smtputf8, loop=loop, **kw)
        return make

    # implicit TLS; STARTTLS offered (AUTH only after it); plain with AUTH and no STARTTLS
    # (the TLS front of our own test server sits before the last one).
    servers = {
        "TLS_PORT": await loop.create_server(factory("tls", auth_require_tls=False), "127.0.0.1", 0, ssl=tls),
        "STARTTLS_PORT": await loop.create_server(factory("starttls", tls_context=tls, require_starttls=True),
                                                  "127.0.0.1", 0),
        "PLAIN_PORT": await loop.create_server(factory("plain", auth_require_tls=False), "127.0.0.1", 0),
    }
    with open(os.path.join(a.dir, "ports.tmp"), "w") as f:
        for name, server in servers.items():
            f.write("%s=%d\n" % (name, server.sockets[0].getsockname()[1]))
    os.rename(os.path.join(a.dir, "ports.tmp"), os.path.join(a.dir, "ports"))
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    await stop.wait()
    for server in servers.values():
        server.close()


if __name__ == "__main__":
    asyncio.run(main())
    sys.exit(0)

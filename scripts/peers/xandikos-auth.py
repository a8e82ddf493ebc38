#!/usr/bin/env python3
"""Basic authentication in front of Xandikos, which has none of its own.

    xandikos-auth.py PORT SOCKET USER PASSWORD [no-well-known]

Listens on 127.0.0.1:PORT; a request whose Authorization is Basic USER:PASSWORD goes on to
the Xandikos listening on the unix socket SOCKET (without the Authorization header), any
other gets 401 with a Basic challenge. Replies are passed back whole. With no-well-known,
every path under /.well-known/ answers 404, as a server without those paths does.
"""
import base64
import http.client
import http.server
import socket
import sys

PORT, SOCKET, USER, PASSWORD = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
NO_WELL_KNOWN = sys.argv[5:] == ["no-well-known"]
EXPECTED = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
HOP = {"connection", "keep-alive", "transfer-encoding", "te", "trailer", "upgrade", "proxy-authorization"}


class UnixConnection(http.client.HTTPConnection):
    def connect(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(SOCKET)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def relay(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        if self.headers.get("Authorization") != EXPECTED:
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="xandikos"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if NO_WELL_KNOWN and self.path.startswith("/.well-known/"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP and k.lower() != "authorization"}
        upstream = UnixConnection("localhost")
        upstream.request(self.command, self.path, body=body, headers=headers)
        reply = upstream.getresponse()
        data = reply.read()
        self.send_response(reply.status, reply.reason)
        for k, v in reply.getheaders():
            if k.lower() not in HOP and k.lower() != "content-length":
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)
        upstream.close()

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.relay
        raise AttributeError(name)


http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler).serve_forever()

"""A small scripted client of `zek-sim lsp`: frames messages, reads them
back with a time limit, and keeps the notifications it is sent."""

import json
import os
import select
import subprocess
import time


class Client:
    def __init__(self, command):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.pending = b""
        self.notes = []
        self.next_id = 1

    def write(self, raw):
        self.proc.stdin.write(raw)
        self.proc.stdin.flush()

    @staticmethod
    def frame(message):
        body = message if isinstance(message, bytes) else json.dumps(message).encode()
        return b"Content-Length: %d\r\n\r\n" % len(body) + body

    def send(self, message):
        self.write(self.frame(message))

    def request(self, method, params=None, send=True):
        ident = self.next_id
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": ident, "method": method}
        if params is not None:
            message["params"] = params
        if send:
            self.send(message)
        return ident, message

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def read(self, seconds=10.0):
        """The next message from the server, or None after `seconds`."""
        end = time.monotonic() + seconds
        while True:
            head, sep, rest = self.pending.partition(b"\r\n\r\n")
            if sep:
                length = int(head.split(b":")[1])
                if len(rest) >= length:
                    self.pending = rest[length:]
                    return json.loads(rest[:length])
            left = end - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                data = os.read(self.proc.stdout.fileno(), 65536)
                if not data:
                    return None
                self.pending += data

    def response(self, ident, seconds=10.0):
        """The response to request `ident`; notifications meanwhile are kept."""
        while True:
            message = self.read(seconds)
            if message is None:
                raise AssertionError("no response to request %s" % ident)
            if message.get("id") == ident and "method" not in message:
                return message
            self.notes.append(message)

    def diagnostics(self, uri, seconds=10.0, count=1):
        """The `count`-th diagnostics published for `uri` from now on."""
        seen = 0
        while True:
            message = self.read(seconds)
            if message is None:
                raise AssertionError("no diagnostics for %s" % uri)
            self.notes.append(message)
            if message.get("method") == "textDocument/publishDiagnostics" and message["params"]["uri"] == uri:
                seen += 1
                if seen == count:
                    return message["params"]["diagnostics"]

    def initialize(self, options=None, inlay_refresh=False):
        params = {"processId": os.getpid(), "rootUri": None,
                  "capabilities": {"workspace": {"inlayHint": {"refreshSupport": inlay_refresh}}}}
        if options is not None:
            params["initializationOptions"] = options
        ident, _ = self.request("initialize", params)
        result = self.response(ident)["result"]
        self.notify("initialized", {})
        return result

    def open(self, path, text=None):
        uri = "file://" + os.path.abspath(path)
        if text is None:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        self.notify("textDocument/didOpen",
                    {"textDocument": {"uri": uri, "languageId": "zek", "version": 1, "text": text}})
        return uri

    def finish(self, seconds=10.0):
        """shutdown and exit; the server's exit status."""
        ident, _ = self.request("shutdown")
        self.response(ident)
        self.notify("exit")
        return self.proc.wait(seconds)

#!/usr/bin/env python3
"""A stand-in npm registry on 127.0.0.1 for the fetch's tests: it serves the document of the
zengin-code package, naming one version, and that version's tarball.

Usage: StandInRegistry.py PORT_FILE PACKAGE.tgz VERSION [--also PACKAGE.tgz VERSION]...
                          [--tamper] [--missing] [--tls CERT KEY]
  PORT_FILE  written with the port once the server listens (it picks a free one)
  --also     an older release besides the newest (VERSION stays the newest)
  --tamper   the document's integrity is that of other bytes, as if the tarball were changed
  --missing  the package is not there (404)
  --tls      serve https with this certificate and key
It runs until it is ended, and logs each request on standard error.
"""
import base64
import hashlib
import http.server
import json
import ssl
import sys


def main():
    args = sys.argv[1:]
    port_file, package, version = args[0], args[1], args[2]
    tamper = "--tamper" in args
    missing = "--missing" in args
    tls = None
    if "--tls" in args:
        at = args.index("--tls")
        tls = (args[at + 1], args[at + 2])
    releases = {}
    pairs = [(package, version)]
    for at, arg in enumerate(args):
        if arg == "--also":
            pairs.append((args[at + 1], args[at + 2]))
    for path, name in pairs:
        with open(path, "rb") as f:
            tarball = f.read()
        digest = hashlib.sha512(tarball + (b"changed" if tamper else b"")).digest()
        releases[name] = (tarball, "sha512-" + base64.b64encode(digest).decode())

    class Registry(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            base = ("https" if tls else "http") + "://127.0.0.1:%d" % self.server.server_port
            paths = {"/zengin-code/-/zengin-code-%s.tgz" % name: name for name in releases}
            if missing:
                self.send_error(404)
            elif self.path == "/zengin-code":
                document = {
                    "name": "zengin-code",
                    "dist-tags": {"latest": version},
                    "versions": {
                        name: {
                            "name": "zengin-code",
                            "version": name,
                            "dist": {
                                "tarball": base + "/zengin-code/-/zengin-code-%s.tgz" % name,
                                "integrity": releases[name][1],
                            },
                        }
                        for name in reversed(list(releases))
                    },
                }
                self.reply(json.dumps(document).encode(), "application/vnd.npm.install-v1+json")
            elif self.path in paths:
                self.reply(releases[paths[self.path]][0], "application/octet-stream")
            else:
                self.send_error(404)

        def reply(self, body, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Registry)
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".part", "w") as f:
        f.write(str(server.server_port))
    import os

    os.replace(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

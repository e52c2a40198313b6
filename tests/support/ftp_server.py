#!/usr/bin/env python3
"""A local FTP server for the firmware download tests.

Serves ROOT on 127.0.0.1 on a free port, prints that port on the first line of standard output,
and runs until it is killed or its standard input closes. Anonymous logon is accepted (any
password) unless --refuse-logon is given. Fault cases, each to be combined freely:

  --refuse-logon            every logon is refused
  --fail-list               NLST answers 550
  --listing NAME [...]      NLST sends these names (one per line) instead of the directory's
  --corrupt NAME:N          the first N downloads of NAME get a damaged copy (one hex digit changed)
  --cut-off NAME            downloads of NAME send the first half only, then report success
  --abort NAME              downloads of NAME send the first half, then answer 426
  --stall NAME              a download of NAME is never answered
  --hold NAME               downloads of NAME send the first half, then wait until the test
                            releases them with the line "release" on standard input
  --throttle BYTES_PER_S    every download is sent at most this fast
  --retr-log FILE           each RETR's argument is appended to FILE, one line each
  --tls                     offer TLS (AUTH TLS) with a self-signed certificate made on the spot
"""
import argparse
import os
import sys
import tempfile
import threading

from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, DTPHandler
try:
    from pyftpdlib.handlers import TLS_FTPHandler
except ImportError:  # without PyOpenSSL
    TLS_FTPHandler = None
from pyftpdlib.servers import FTPServer


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("--refuse-logon", action="store_true")
    p.add_argument("--fail-list", action="store_true")
    p.add_argument("--listing", nargs="*")
    p.add_argument("--corrupt", action="append", default=[])
    p.add_argument("--cut-off", action="append", default=[])
    p.add_argument("--abort", action="append", default=[])
    p.add_argument("--stall", action="append", default=[])
    p.add_argument("--hold", action="append", default=[])
    p.add_argument("--throttle", type=int, default=0)
    p.add_argument("--retr-log")
    p.add_argument("--tls", action="store_true")
    return p.parse_args()


class Refusing(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        raise AuthenticationFailed("Logon refused.")


def self_signed_certificate(folder):
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(0)
    cert.gmtime_adj_notAfter(3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    path = os.path.join(folder, "server.pem")
    with open(path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    return path


def main():
    args = parse()
    scratch = tempfile.mkdtemp(prefix="q7ftp-")
    corrupt_left = {}
    for item in args.corrupt:
        name, _, count = item.rpartition(":")
        corrupt_left[name] = int(count)
    lock = threading.Lock()
    released = threading.Event()

    authorizer = Refusing() if args.refuse_logon else DummyAuthorizer()
    if not args.refuse_logon:
        authorizer.add_anonymous(args.root, perm="elr")

    def variant(path, kind):
        with open(path, "rb") as f:
            data = f.read()
        if kind == "corrupt":
            # Change one hex digit in the middle of a data record: its checksum no longer holds.
            b = bytearray(data)
            i = len(b) // 2
            while i < len(b) and chr(b[i]) not in "0123456789ABCDEFabcdef":
                i += 1
            if i < len(b):
                b[i] = ord("1") if chr(b[i]) != "1" else ord("2")
            data = bytes(b)
        else:
            data = data[: len(data) // 2]
        fd, out = tempfile.mkstemp(dir=scratch)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        return out

    base = FTPHandler
    if args.tls:
        base = TLS_FTPHandler
        base.certfile = self_signed_certificate(scratch)
        base.tls_control_required = False
        base.tls_data_required = False

    class Handler(base):
        abort_next = False

        def respond(self, resp, logfun=None):
            if self.abort_next and resp.startswith("226"):
                self.abort_next = False
                resp = "426 Connection closed; transfer aborted."
            if logfun is None:
                return base.respond(self, resp)
            return base.respond(self, resp, logfun)

        def ftp_NLST(self, path):
            self.hold_after = None
            if args.fail_list:
                self.respond("550 Listing failed.")
                return None
            if args.listing is not None:
                data = "".join(n + "\r\n" for n in args.listing).encode("utf8")
                self.push_dtp_data(data, cmd="NLST")
                return path
            return FTPHandler.ftp_NLST(self, path)

        def ftp_RETR(self, file):
            name = os.path.basename(file)
            self.hold_after = os.path.getsize(file) // 2 if name in args.hold else None
            if args.retr_log:
                with lock, open(args.retr_log, "a") as log:
                    log.write(name + "\n")
            if name in args.stall:
                return None  # no reply at all
            if name in args.cut_off:
                return FTPHandler.ftp_RETR(self, variant(file, "half"))
            if name in args.abort:
                self.abort_next = True
                return FTPHandler.ftp_RETR(self, variant(file, "half"))
            with lock:
                left = corrupt_left.get(name, 0)
                if left > 0:
                    corrupt_left[name] = left - 1
            if left > 0:
                return FTPHandler.ftp_RETR(self, variant(file, "corrupt"))
            return FTPHandler.ftp_RETR(self, file)

    # Sends through the throttling handler's send, which can put the channel to sleep: a held
    # download sleeps once half of it is out, until the test releases it.
    class Data(ThrottledDTPHandler):
        write_limit = args.throttle
        read_limit = 0
        sent = 0

        def send(self, data):
            num_sent = super().send(data)
            self.sent += num_sent
            hold_after = getattr(self.cmd_channel, "hold_after", None)
            if hold_after is not None and self.sent >= hold_after and not released.is_set():
                self.del_channel()
                self.ioloop.call_later(0.02, self.wake_when_released, _errback=self.handle_error)
            return num_sent

        def wake_when_released(self):
            if released.is_set():
                self.add_channel(events=self.ioloop.WRITE)
            else:
                self.ioloop.call_later(0.02, self.wake_when_released, _errback=self.handle_error)

    Handler.authorizer = authorizer
    Handler.banner = "Q7 test server ready."
    Handler.dtp_handler = Data if args.throttle > 0 or args.hold else DTPHandler

    import logging
    logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()

    # Held downloads go on when the test says "release"; stop when the test goes away (its end of
    # our standard input closes).
    def watch_stdin():
        try:
            for line in sys.stdin:
                if line.strip() == "release":
                    released.set()
        finally:
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()

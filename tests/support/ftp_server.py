#!/usr/bin/env python3
"""A local FTP server for the firmware download tests.

Serves ROOT on 127.0.0.1 on a free port, prints that port on the first line of standard output,
and runs until it is killed or its standard input closes. Anonymous logon is accepted (any
password) unless --refuse-logon is given. Fault cases, each to be combined freely:

  --refuse-logon            every logon is refused
  --fail-list               NLST answers 550
  --listing NAME [...]      NLST sends these names (one per line) instead of the directory's
  --listing-bytes N         NLST sends N bytes of made-up names instead of the directory's
  --corrupt NAME[:N]        downloads of NAME get a damaged copy (one hex digit changed)
  --cut-off NAME[:N]        downloads of NAME send the first half only, then report success
  --abort NAME[:N]          downloads of NAME send the first half, then answer 426
  --stall NAME[:N]          a download of NAME is never answered
                            (with ":N" only the first N downloads of NAME, else every one)
  --hold NAME               downloads of NAME send the first half, then wait until the test
                            releases them with the line "release" on standard input
  --stop-at NAME            the first RETR of NAME stops the whole server dead (SIGSTOP) before
                            it answers: its connections stay open, nothing more comes, new
                            connections wait unanswered, until the test sends SIGCONT
  --mute-after-list         the first connection that lists (NLST) answers no command after the
                            listing, while the server goes on answering new connections
  --throttle BYTES_PER_S    every download is sent at most this fast
  --trickle WHAT:BYTES:SECONDS[:N]
                            the data of WHAT (a file name, "NLST" for the listings, "RETR" for every
                            download, "*" for every transfer) is sent BYTES at a time, SECONDS
                            apart (with ":N" only the first N transfers of WHAT, else every one)
  --no-size                 SIZE is refused (550), so the client learns no size before RETR
  --retr-log FILE           each RETR's argument is appended to FILE, one line each
  --command-log FILE        each connection ("connect") and each command line received, as it
                            came, is appended to FILE, one line each
  --tls                     offer TLS (AUTH TLS) with a self-signed certificate for 127.0.0.1
                            made on the spot
  --ca-out FILE             with --tls: the certificate (without its key) is written to FILE, for
                            a client that is to trust it
"""
import argparse
import os
import shutil
import signal
import sys
import tempfile
import threading

from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, DTPHandler
try:
    from pyftpdlib.handlers import TLS_FTPHandler, TLS_DTPHandler
except ImportError:  # without PyOpenSSL
    TLS_FTPHandler = TLS_DTPHandler = None
from pyftpdlib.servers import FTPServer


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("--refuse-logon", action="store_true")
    p.add_argument("--fail-list", action="store_true")
    p.add_argument("--listing", nargs="*")
    p.add_argument("--listing-bytes", type=int)
    p.add_argument("--no-size", action="store_true")
    p.add_argument("--corrupt", action="append", default=[])
    p.add_argument("--cut-off", action="append", default=[])
    p.add_argument("--abort", action="append", default=[])
    p.add_argument("--stall", action="append", default=[])
    p.add_argument("--hold", action="append", default=[])
    p.add_argument("--stop-at", action="append", default=[])
    p.add_argument("--mute-after-list", action="store_true")
    p.add_argument("--throttle", type=int, default=0)
    p.add_argument("--trickle", action="append", default=[])
    p.add_argument("--retr-log")
    p.add_argument("--command-log")
    p.add_argument("--tls", action="store_true")
    p.add_argument("--ca-out")
    return p.parse_args()


class Refusing(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        raise AuthenticationFailed("Logon refused.")


def self_signed_certificate(folder, ca_out):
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
    cert.add_extensions([crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1")])
    cert.sign(key, "sha256")
    path = os.path.join(folder, "server.pem")
    with open(path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    if ca_out:
        with open(ca_out, "wb") as f:
            f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    return path


def main():
    args = parse()
    scratch = tempfile.mkdtemp(prefix="q7ftp-")
    # Downloads of each name each fault still applies to (None: every one).
    faults = {}
    for kind in ("corrupt", "cut_off", "abort", "stall"):
        for item in getattr(args, kind):
            name, colon, count = item.rpartition(":")
            if not colon or not count.isdigit():
                name, count = item, None
            faults[(kind, name)] = None if count is None else int(count)
    # (what) -> [bytes, seconds, transfers left or None]
    trickles = {}
    for item in args.trickle:
        parts = item.split(":")
        if len(parts) not in (3, 4):
            sys.exit("--trickle WHAT:BYTES:SECONDS[:N]")
        trickles[parts[0]] = [int(parts[1]), float(parts[2]), int(parts[3]) if len(parts) == 4 else None]
    lock = threading.Lock()
    released = threading.Event()

    def trickle_for(what):
        """(bytes, seconds) when this transfer of WHAT (a file name or "NLST") trickles; counts it."""
        with lock:
            entry = trickles.get(what) or (what != "NLST" and trickles.get("RETR")) or trickles.get("*")
            if entry is None:
                return None
            if entry[2] is not None:
                if entry[2] <= 0:
                    return None
                entry[2] -= 1
            return (entry[0], entry[1])

    def fault(kind, name):
        """Whether this download of NAME gets the fault; counts it."""
        with lock:
            if (kind, name) not in faults:
                return False
            left = faults[(kind, name)]
            if left is None:
                return True
            if left <= 0:
                return False
            faults[(kind, name)] = left - 1
            return True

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
        base.certfile = self_signed_certificate(scratch, args.ca_out)
        base.tls_control_required = False
        base.tls_data_required = False

    def log_command(text):
        if args.command_log:
            with lock, open(args.command_log, "a") as log:
                log.write(text + "\n")

    muted = {"done": False}

    class Handler(base):
        abort_next = False
        listed = False

        def on_connect(self):
            log_command("connect")
            return base.on_connect(self)

        def pre_process_command(self, line, cmd, arg):
            log_command(line)
            if self.listed:
                return None  # this connection has gone silent
            return base.pre_process_command(self, line, cmd, arg)

        def respond(self, resp, logfun=None):
            if self.abort_next and resp.startswith("226"):
                self.abort_next = False
                resp = "426 Connection closed; transfer aborted."
            if logfun is None:
                return base.respond(self, resp)
            return base.respond(self, resp, logfun)

        def ftp_NLST(self, path):
            self.hold_after = None
            self.trickle = trickle_for("NLST")
            if args.mute_after_list and not muted["done"]:
                muted["done"] = True
                self.listed = True
            if args.fail_list:
                self.respond("550 Listing failed.")
                return None
            if args.listing is not None:
                data = "".join(n + "\r\n" for n in args.listing).encode("utf8")
                self.push_dtp_data(data, cmd="NLST")
                return path
            if args.listing_bytes is not None:
                names = "".join("f%07d.txt\n" % i for i in range(args.listing_bytes // 13 + 1))
                self.push_dtp_data(names[: args.listing_bytes].encode("ascii"), cmd="NLST")
                return path
            return FTPHandler.ftp_NLST(self, path)

        def ftp_SIZE(self, path):
            if args.no_size:
                self.respond("502 SIZE not implemented.")
                return None
            return FTPHandler.ftp_SIZE(self, path)

        def ftp_RETR(self, file):
            name = os.path.basename(file)
            self.hold_after = os.path.getsize(file) // 2 if name in args.hold else None
            self.trickle = trickle_for(name)
            if args.retr_log:
                with lock, open(args.retr_log, "a") as log:
                    log.write(name + "\n")
            if name in args.stop_at:
                args.stop_at.remove(name)
                os.kill(os.getpid(), signal.SIGSTOP)
            if fault("stall", name):
                return None  # no reply at all
            if fault("cut_off", name):
                return FTPHandler.ftp_RETR(self, variant(file, "half"))
            if fault("abort", name):
                self.abort_next = True
                return FTPHandler.ftp_RETR(self, variant(file, "half"))
            if fault("corrupt", name):
                return FTPHandler.ftp_RETR(self, variant(file, "corrupt"))
            return FTPHandler.ftp_RETR(self, file)

    # Sends through the throttling handler's send, which can put the channel to sleep: a held
    # download sleeps once half of it is out, until the test releases it; a trickling one sleeps
    # after each piece.
    class Data(ThrottledDTPHandler):
        write_limit = args.throttle
        read_limit = 0
        sent = 0

        def send(self, data):
            trickle = getattr(self.cmd_channel, "trickle", None)
            if trickle:
                data = data[: trickle[0]]
            num_sent = super().send(data)
            self.sent += num_sent
            hold_after = getattr(self.cmd_channel, "hold_after", None)
            if hold_after is not None and self.sent >= hold_after and not released.is_set():
                self.del_channel()
                self.ioloop.call_later(0.02, self.wake_when_released, _errback=self.handle_error)
            elif trickle and num_sent:
                self.del_channel()
                self.ioloop.call_later(trickle[1], self.wake, _errback=self.handle_error)
            return num_sent

        def wake(self):
            if not self._closed:
                self.add_channel(events=self.ioloop.WRITE)

        def wake_when_released(self):
            if released.is_set():
                self.add_channel(events=self.ioloop.WRITE)
            else:
                self.ioloop.call_later(0.02, self.wake_when_released, _errback=self.handle_error)

    Handler.authorizer = authorizer
    Handler.banner = "Q7 test server ready."
    # libcurl starts the data connection's TLS handshake as soon as it has connected, before it
    # sends the transfer command; pyftpdlib 1.5.7 takes a data channel that is readable that early
    # for one the client has closed, and closes it. Let the handshake go on instead.
    if args.throttle > 0 or args.hold or args.trickle:
        Handler.dtp_handler = Data
    elif args.tls:
        class TlsData(TLS_DTPHandler):
            def readable(self):
                return self._ssl_accepting or super().readable()

        Handler.dtp_handler = TlsData
    else:
        Handler.dtp_handler = DTPHandler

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
            shutil.rmtree(scratch, ignore_errors=True)
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()

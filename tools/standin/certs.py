"""A private certificate authority and server certificates, made with the openssl program.

The CA key and the server keys stay in the state folder with mode 0600; only
ca.pem is meant to be handed to clients as an extra trusted root.
"""

import fcntl
import os
import subprocess
import tempfile
from contextlib import contextmanager

CA_CERT = "ca.pem"
CA_KEY = "ca.key"


@contextmanager
def _locked(state_dir):
    """Serialises first-run set-up between stand-ins sharing one state folder."""
    with open(os.path.join(state_dir, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _new_key(path):
    """Writes a fresh RSA key that only the owner can read."""
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.close(fd)
    _openssl("genrsa", "-out", path, "2048")
    os.chmod(path, 0o600)


def ensure_ca(state_dir):
    """Returns the paths (ca.pem, ca.key), making the CA on first use."""
    os.makedirs(state_dir, mode=0o700, exist_ok=True)
    cert = os.path.join(state_dir, CA_CERT)
    key = os.path.join(state_dir, CA_KEY)
    with _locked(state_dir):
        if not (os.path.exists(cert) and os.path.exists(key)):
            _new_key(key)
            tmp = cert + ".tmp"
            _openssl("req", "-x509", "-new", "-key", key, "-sha256", "-days", "3650",
                     "-subj", "/CN=Orvane Stand-in CA", "-out", tmp,
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")
            os.replace(tmp, cert)
    return cert, key


def ensure_server_cert(state_dir, name, dns=(), ips=()):
    """Returns (cert, key) of a server certificate named `name`, signed by the CA.

    The certificate lists the given DNS names and IP addresses as subject
    alternative names; it is made once and reused afterwards.
    """
    ca_cert, ca_key = ensure_ca(state_dir)
    cert = os.path.join(state_dir, name + ".pem")
    key = os.path.join(state_dir, name + ".key")
    with _locked(state_dir):
        if os.path.exists(cert) and os.path.exists(key):
            return cert, key
        _new_key(key)
        sans = ",".join([f"DNS:{d}" for d in dns] + [f"IP:{i}" for i in ips])
        common_name = (list(dns) + list(ips))[0]
        with tempfile.TemporaryDirectory(dir=state_dir) as work:
            csr = os.path.join(work, "server.csr")
            ext = os.path.join(work, "server.ext")
            with open(ext, "w") as f:
                f.write("basicConstraints=critical,CA:FALSE\n"
                        "keyUsage=critical,digitalSignature,keyEncipherment\n"
                        "extendedKeyUsage=serverAuth\n"
                        f"subjectAltName={sans}\n")
            _openssl("req", "-new", "-key", key, "-subj", f"/CN={common_name}", "-out", csr)
            tmp = os.path.join(work, "server.pem")
            _openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key,
                     "-set_serial", str(int.from_bytes(os.urandom(8), "big")),
                     "-sha256", "-days", "825", "-extfile", ext, "-out", tmp)
            os.replace(tmp, cert)
    return cert, key

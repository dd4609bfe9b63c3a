"""The build's Authenticode signing (packaging/windows/sign.sh, which the win64 build runs on the
programs and the installer when PARAGON_SIGNING_CERT and PARAGON_SIGNING_KEY are set), with a
code-signing certificate of a CA made here: copies of the stripped paragond.exe, paragon.dll and
the MSI are signed and verified by osslsigncode against that CA; a signed file changed after
signing, or one left unsigned, fails the check.

SIGN is sign.sh, PARAGON_MSI the installer, PARAGON_STAGE the stripped programs' directory."""

import os
import shutil
import subprocess
import tempfile
import unittest

DEADLINE = 120
SIGN = os.environ["SIGN"]
FILES = [os.path.join(os.environ["PARAGON_STAGE"], "paragond.exe"),
         os.path.join(os.environ["PARAGON_STAGE"], "paragon.dll"),
         os.environ["PARAGON_MSI"]]


def run(*command):
    """(exit status, what it said)."""
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=DEADLINE)
    return done.returncode, (done.stdout + done.stderr).decode(errors="replace")


def checked(*command):
    status, said = run(*command)
    if status != 0:
        raise AssertionError("%s: %s" % (" ".join(command), said))
    return said


class SigningTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        d = cls.scratch.name
        cls.ca = os.path.join(d, "ca.pem")
        cls.cert = os.path.join(d, "signer.pem")
        cls.key = os.path.join(d, "signer.key")
        ca_key = os.path.join(d, "ca.key")
        request = os.path.join(d, "signer.csr")
        extensions = os.path.join(d, "signer.ext")
        with open(extensions, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=codeSigning\n")
        checked("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key,
                "-out", cls.ca, "-days", "2", "-subj", "/CN=paragon test CA",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        checked("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", cls.key,
                "-out", request, "-subj", "/CN=paragon test signer")
        checked("openssl", "x509", "-req", "-in", request, "-CA", cls.ca, "-CAkey", ca_key,
                "-CAcreateserial", "-out", cls.cert, "-days", "2", "-extfile", extensions)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def copy(self, path):
        copied = os.path.join(self.scratch.name, "copy-" + os.path.basename(path))
        shutil.copyfile(path, copied)
        return copied

    def verify(self, path):
        return run("osslsigncode", "verify", "-CAfile", self.ca, "-in", path)

    def test_signed_files_verify_against_the_ca(self):
        for path in FILES:
            with self.subTest(os.path.basename(path)):
                copied = self.copy(path)
                checked(SIGN, self.cert, self.key, copied)
                status, said = self.verify(copied)
                self.assertEqual(status, 0, said)
                self.assertIn("Signature verification: ok", said)
                self.assertIn("paragon test signer", said)

    def test_a_file_changed_after_signing_or_unsigned_fails(self):
        copied = self.copy(FILES[0])
        self.assertNotEqual(self.verify(copied)[0], 0, "unsigned")
        checked(SIGN, self.cert, self.key, copied)
        with open(copied, "r+b") as f:
            f.seek(0x400)  # inside the code, which the signature covers
            byte = f.read(1)
            f.seek(0x400)
            f.write(bytes([byte[0] ^ 0xFF]))
        status, said = self.verify(copied)
        self.assertNotEqual(status, 0, said)


if __name__ == "__main__":
    unittest.main()

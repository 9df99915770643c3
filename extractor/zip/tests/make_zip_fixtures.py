#!/usr/bin/python3
"""Writes the zip archives the container tests read, made by Info-ZIP's zip and by Python's
zipfile, and a manifest of what an independent reader finds in each."""
import base64
import hashlib
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import zipfile

out = os.path.abspath(sys.argv[1])
zip_program = sys.argv[2] if len(sys.argv) > 2 else "zip"
src = os.path.join(out, "src")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(os.path.join(src, "data"))


def write(rel, data):
    with open(os.path.join(src, rel), "wb") as f:
        f.write(data)


# A larger entry that inflates in many pieces, compressible but not trivially.
values = bytearray()
x = 12345
for i in range(60000):
    x = (x * 1103515245 + 12345) & 0x7FFFFFFF
    values += ("%d;%d\n" % (i, x % 1000)).encode()
write("readme.txt", b"Quantity package fixture\r\n" * 40)
write("data/values.bin", bytes(values))
write("data/Empty.txt", b"")


def run_zip(args, stdout=None):
    subprocess.run([zip_program, "-q"] + args, cwd=src, check=True, stdout=stdout)


def archive(name):
    return os.path.join(out, name)


run_zip(["-r", archive("zip_deflated.zip"), "readme.txt", "data"])
run_zip(["-0", "-r", archive("zip_stored.zip"), "readme.txt", "data"])
with open(archive("zip_streamed.zip"), "wb") as f:
    # Written to a pipe, zip cannot go back: sizes follow the data in descriptors.
    p = subprocess.Popen([zip_program, "-q", "-r", "-", "readme.txt", "data"], cwd=src, stdout=subprocess.PIPE)
    shutil.copyfileobj(p.stdout, f)
    if p.wait() != 0:
        sys.exit("zip to a pipe failed")
run_zip(["-P", "secret", archive("zip_encrypted.zip"), "readme.txt", "data/values.bin"])

files = [("readme.txt", zipfile.ZIP_DEFLATED), ("data/values.bin", zipfile.ZIP_DEFLATED),
         ("data/Empty.txt", zipfile.ZIP_STORED), ("stored.txt", zipfile.ZIP_STORED)]
contents = {"readme.txt": open(os.path.join(src, "readme.txt"), "rb").read(),
            "data/values.bin": bytes(values), "data/Empty.txt": b"",
            "stored.txt": b"kept as it is\n" * 10}
with zipfile.ZipFile(archive("py_deflated.zip"), "w") as z:
    for n, method in files:
        z.writestr(n, contents[n], compress_type=method)


class Pipe(io.RawIOBase):
    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


pipe = Pipe()
with zipfile.ZipFile(pipe, "w") as z:
    for n, method in files:
        z.writestr(n, contents[n], compress_type=method)
streamed = bytes(pipe.data)
with open(archive("py_streamed.zip"), "wb") as f:
    f.write(streamed)
# Cut before the central directory: only the descriptors tell the sizes.
central = streamed.find(b"PK\x01\x02")
with open(archive("py_no_central.zip"), "wb") as f:
    f.write(streamed[:central])

junk = b"#!/bin/sh\necho self-extracting stub\nexit 0\n" + bytes(range(64))
with open(archive("junk_prefixed.zip"), "wb") as f:
    f.write(junk + open(archive("zip_deflated.zip"), "rb").read())
block = "项目包头".encode("gbk") + b"\x00\x01\x02 header block"
with open(archive("kvn_prefixed.zip"), "wb") as f:
    f.write(b"KVN " + struct.pack("<I", len(block)) + block + open(archive("py_deflated.zip"), "rb").read())

import warnings
warnings.simplefilter("ignore")
with zipfile.ZipFile(archive("py_duplicates.zip"), "w") as z:
    z.writestr("ProjData.KTB", b"first")
    z.writestr("other.qty", b"between")
    z.writestr("PROJDATA.ktb", b"second")

manifest = {}


def describe(name, header=b"", password=None, expected=None):
    entry = {"header": base64.b64encode(header).decode()}
    if expected is None:
        with zipfile.ZipFile(archive(name)) as z:
            if password:
                z.setpassword(password)
            if z.testzip() is not None:
                sys.exit("python finds a bad entry in " + name)
            expected = [(i.filename, z.read(i)) for i in z.infolist()]
    entry["names"] = [n for n, _ in expected]
    entry["sha256"] = [hashlib.sha256(d).hexdigest() for _, d in expected]
    manifest[name] = entry


for n in ["zip_deflated.zip", "zip_stored.zip", "zip_streamed.zip", "py_deflated.zip", "py_streamed.zip"]:
    describe(n)
describe("zip_encrypted.zip", password=b"secret")
describe("junk_prefixed.zip", header=junk)
# Python reads past the header block as it would past any stub.
describe("kvn_prefixed.zip", header=block)
describe("py_no_central.zip", expected=[(n, contents[n]) for n, _ in files])
describe("py_duplicates.zip")

with open(os.path.join(out, "manifest.json"), "w") as f:
    json.dump(manifest, f, indent=1)

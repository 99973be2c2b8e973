#!/usr/bin/env python3
"""An archive writer for moq's end-to-end tests that shares nothing with moq.

moq's own writer (src/pack) and its reader take every number of the format
from the same headers, so a field that both read the same wrong way passes
every round trip. This writer is a second reading of the block format, made
without looking at the C++ writer: headers and their CRCs, flags, sizes and
64-bit sizes, extended times, the three forms of entry names, the archive
comment, both volume numberings with entries split across volumes, and the
key derivation with AES-128 CBC of entry data and of whole headers.
Standard library only; AES comes from the openssl command.

    independent_writer.py write CASE DIR [PPM_STREAM]  the archive files of CASE
    independent_writer.py check CASE DIR [PPM_STREAM]  DIR holds what moq
                                                        extracted from them
    independent_writer.py password                      prints the password

Times are local: run both steps and moq under the same TZ.
"""

import hashlib
import itertools
import json
import os
import random
import stat
import struct
import subprocess
import sys
import time
import zlib

MARKER = b"Moq!\x1a\x07\x00"

# Block types.
MAIN_HEADER = 0x73
FILE_HEADER = 0x74
SUB_BLOCK = 0x7A
END_OF_ARCHIVE = 0x7B
UNKNOWN_BLOCK = 0x77  # no reader knows it: it must be stepped over

# Main header flags.
VOLUME = 0x0001
NEW_NUMBERING = 0x0010
ENCRYPTED_HEADERS = 0x0080
FIRST_VOLUME = 0x0100
ENCRYPT_VERSION = 0x0200

# Entry flags.
SPLIT_BEFORE = 0x0001
SPLIT_AFTER = 0x0002
ENCRYPTED = 0x0004
ENTRY_COMMENT = 0x0008
DIRECTORY = 0x00E0
LARGE_SIZE = 0x0100
UNICODE_NAME = 0x0200
SALT = 0x0400
EXTENDED_TIME = 0x1000
LONG_BLOCK = 0x8000

# End-of-archive flags.
NEXT_VOLUME = 0x0001
DATA_CRC = 0x0002
VOLUME_NUMBER = 0x0008
UNUSED_END_FLAG = 0x4000  # set by some writers; readers pass over it

WINDOWS_HOST = 2
UNIX_HOST = 3
STORED = ord("0")
BEST = ord("5")

# 33 characters: 66 bytes in UTF-16, so that the version 29 derivation
# alters its input even without a salt, and the two key classes differ.
PASSWORD = "Geheimes Paßwort für Prüfungen 33"


def crc32(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def header_crc(header):
    """Low 16 bits of the CRC of a header from its type byte on."""
    return crc32(header[2:]) & 0xFFFF


def block(head_type, flags, body, crc_end=None):
    """One header: the common 7 bytes and BODY. The CRC covers the bytes up
    to CRC_END only when given (entries with ENTRY_COMMENT)."""
    size = 7 + len(body)
    header = bytearray(struct.pack("<HBHH", 0, head_type, flags, size) + body)
    covered = header if crc_end is None else header[:crc_end]
    struct.pack_into("<H", header, 0, header_crc(covered))
    return bytes(header)


# ---------------------------------------------------------------- times

class Time:
    """A local time to the second plus a remainder in 100 ns units, and how
    many bytes of that remainder the archive stores (the top ones)."""

    def __init__(self, year, month, day, hour, minute, second, rest=0, rest_bytes=3):
        self.fields = (year, month, day, hour, minute, second)
        self.rest = rest
        self.rest_bytes = rest_bytes
        kept_bits = 8 * rest_bytes
        assert rest >> 24 == 0 and rest & ((1 << (24 - kept_bits)) - 1) == 0, \
            "the remainder must fit the stored bytes"

    def dos(self):
        year, month, day, hour, minute, second = self.fields
        return ((year - 1980) << 25 | month << 21 | day << 16 |
                hour << 11 | minute << 5 | second // 2)

    def ns(self):
        seconds = int(time.mktime(self.fields + (0, 0, -1)))
        return seconds * 1_000_000_000 + self.rest * 100

    def dos_only(self):
        """The time as the DOS field alone keeps it."""
        year, month, day, hour, minute, second = self.fields
        return Time(year, month, day, hour, minute, second - second % 2, 0, 0)

    def ext_nibble(self):
        return 8 | (4 if self.fields[5] % 2 else 0) | self.rest_bytes

    def rest_field(self):
        n = self.rest_bytes
        return bytes((self.rest >> (8 * (j + 3 - n))) & 0xFF for j in range(n))


def extended_time(mtime, ctime, atime):
    """Flags word and fields for the modification, creation and access
    times (the archiving time is never stored here). The modification time
    lives in the header's DOS field; only its refinement is stored here."""
    flags = mtime.ext_nibble() << 12
    fields = mtime.rest_field()
    for shift, t in ((8, ctime), (4, atime)):
        if t is None:
            continue
        flags |= t.ext_nibble() << shift
        fields += struct.pack("<I", t.dos()) + t.rest_field()
    return struct.pack("<H", flags) + fields


# ---------------------------------------------------------------- names

def compact_unicode(wide, narrow):
    """The wide name as operations relative to the narrow one: copies of
    narrow bytes, copies with a correction and a shared high byte, and
    single characters. A greedy choice; any valid choice decodes the same."""
    units = list(struct.unpack("<%dH" % (len(wide.encode("utf-16-le")) // 2),
                               wide.encode("utf-16-le")))
    highs = [u >> 8 for u in units if u >> 8]
    high = max(set(highs), key=highs.count) if highs else 0

    def run_length(j, same):
        n = 0
        while j + n < len(units) and j + n < len(narrow) and n < 0x7F + 2 and same(j + n):
            n += 1
        return n

    ops = []  # (two-bit code, data bytes)
    j = 0
    while j < len(units):
        n = run_length(j, lambda k: units[k] == narrow[k])
        if n >= 2:
            ops.append((3, bytes([n - 2])))
            j += n
            continue
        if j < len(narrow) and units[j] >> 8 == high:
            correction = (units[j] - narrow[j]) & 0xFF
            n = run_length(j, lambda k: units[k] >> 8 == high and
                           (narrow[k] + correction) & 0xFF == units[k] & 0xFF)
            if n >= 2:
                ops.append((3, bytes([0x80 | (n - 2), correction])))
                j += n
                continue
        u = units[j]
        if u >> 8 == 0:
            ops.append((0, bytes([u])))
        elif u >> 8 == high:
            ops.append((1, bytes([u & 0xFF])))
        else:
            ops.append((2, struct.pack("<H", u)))
        j += 1
    out = bytearray([high])
    for i in range(0, len(ops), 4):
        group = ops[i:i + 4]
        flags = 0
        for k, (code, _) in enumerate(group):
            flags |= code << (6 - 2 * k)
        out.append(flags)
        for _, data in group:
            out += data
    return bytes(out)


def name_field(name, form):
    """NAME uses "/" between folders. Forms: "oem" (code page 437, no
    Unicode flag), "utf8" (the whole field, no zero byte), "compact" (the
    narrow name in the Cyrillic OEM code page 866, a zero, the encoded
    wide name). Returns the field and whether it carries a Unicode name."""
    if form == "oem":
        return name.encode("cp437"), False
    if form == "utf8":
        return name.encode("utf-8"), True
    narrow = name.encode("cp866", errors="replace")
    assert len(narrow) == len(name), "one narrow byte per character"
    return narrow + b"\0" + compact_unicode(name, narrow), True


# ---------------------------------------------------------------- keys and AES

def schedule_tail(block64):
    """The 64 bytes the compression leaves behind when it works on the
    caller's block: schedule words 64 to 79, little-endian."""
    w = list(struct.unpack(">16I", block64))
    for t in range(16, 80):
        x = w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15]
        w[t & 15] = ((x << 1) | (x >> 31)) & 0xFFFFFFFF
    return struct.pack("<16I", *w)


_key_cache = {}


def derive_key(password, salt, version_36):
    """Key and IV from the password (UTF-16, low byte first) and salt.
    For version 29 the hash works on the input buffer itself whenever it
    takes a whole 64-byte block straight from it and leaves the schedule
    there, so later rounds hash the altered buffer; hashlib gives the
    digests, the alteration is replayed here."""
    cache_key = (password, salt, version_36)
    if cache_key in _key_cache:
        return _key_cache[cache_key]
    data = bytearray(password.encode("utf-16-le") + (salt or b""))
    length = len(data)
    sha = hashlib.sha1()
    pending = 0
    iv = bytearray(16)
    for i in range(0x40000):
        sha.update(data)
        if not version_36 and pending + length >= 64:
            offset = 64 - pending
            while length - offset >= 64:
                data[offset:offset + 64] = schedule_tail(bytes(data[offset:offset + 64]))
                offset += 64
        sha.update(bytes((i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF)))
        pending = (pending + length + 3) % 64
        if i % 0x4000 == 0:
            iv[i // 0x4000] = sha.copy().digest()[19]
    digest = sha.digest()
    key = b"".join(digest[4 * w:4 * w + 4][::-1] for w in range(4))
    _key_cache[cache_key] = (key, bytes(iv))
    return _key_cache[cache_key]


def aes_cbc(key, iv, data):
    """AES-128 CBC of DATA padded with zeros to whole blocks."""
    padded = data + bytes(-len(data) % 16)
    if not padded:
        return b""
    return subprocess.run(
        ["openssl", "enc", "-aes-128-cbc", "-nosalt", "-nopad",
         "-K", key.hex(), "-iv", iv.hex()],
        input=padded, stdout=subprocess.PIPE, check=True).stdout


def salt_from(seed):
    return random.Random(seed).randbytes(8)


# ---------------------------------------------------------------- entries

class Entry:
    """One file or folder as written and as it must come out. CONTENT is
    None for a packed entry whose output is known by size and CRC only."""

    def __init__(self, name, content=b"", form="oem", folder=False, attr=0x20,
                 host=WINDOWS_HOST, mtime=None, ctime=None, atime=None,
                 ext_time=True, large=False, trailer=None, encrypt=None,
                 packed=None, unp_size=None, unp_crc=None, extracted=True,
                 read_only=False, unknown_size=False, version=29):
        self.name = name
        self.content = content
        self.form = form
        self.folder = folder
        self.attr = 0x10 if folder else attr
        self.host = host
        self.mtime = mtime or Time(2019, 1, 18, 16, 34, 9, 1234567)
        if not ext_time:
            self.mtime = self.mtime.dos_only()
        self.ctime = ctime
        self.atime = atime
        self.ext_time = ext_time
        self.large = large
        self.trailer = trailer    # bytes after the fields, outside the CRC
        self.encrypt = encrypt    # None or (version, salt or None)
        self.packed = packed      # method 5 data; content is then the output
        self.unp_size = len(content) if unp_size is None else unp_size
        self.unp_crc = crc32(content) if unp_crc is None else unp_crc
        self.extracted = extracted
        self.read_only = read_only
        self.unknown_size = unknown_size  # a stream whose size was not known
        self.version = version
        self._stored = None

    def stored_data(self):
        """The data as it lies in the archive: packed or not, encrypted."""
        if self._stored is None:
            self._stored = self.content if self.packed is None else self.packed
            if self.encrypt is not None:
                version, salt = self.encrypt
                self._stored = aes_cbc(*derive_key(PASSWORD, salt, version >= 36), self._stored)
        return self._stored

    def header(self, split_flags=0, part_size=None, part_crc=None):
        data_size = len(self.stored_data()) if part_size is None else part_size
        field, unicode_name = name_field(self.name, self.form)
        flags = LONG_BLOCK | split_flags
        # Before version 2.0 the folder attribute alone made a folder.
        if self.folder and self.version >= 20:
            flags |= DIRECTORY
        if unicode_name:
            flags |= UNICODE_NAME
        if self.large:
            flags |= LARGE_SIZE
        if self.ext_time:
            flags |= EXTENDED_TIME
        if self.trailer is not None:
            flags |= ENTRY_COMMENT
        version, method = self.version, STORED if self.packed is None else BEST
        salt = None
        if self.encrypt is not None:
            flags |= ENCRYPTED
            version, salt = self.encrypt
            if salt is not None:
                flags |= SALT
        unp_size = 0xFFFFFFFF if self.unknown_size else self.unp_size & 0xFFFFFFFF
        body = struct.pack("<IIBIIBBHI", data_size & 0xFFFFFFFF, unp_size, self.host,
                           self.unp_crc if part_crc is None else part_crc,
                           self.mtime.dos(), version, method, len(field), self.attr)
        if self.large:
            body += struct.pack("<II", data_size >> 32, self.unp_size >> 32)
        body += field
        if salt is not None:
            body += salt
        if self.ext_time:
            body += extended_time(self.mtime, self.ctime, self.atime)
        crc_end = None
        if self.trailer is not None:
            crc_end = 7 + len(body)
            body += self.trailer
        return block(FILE_HEADER, flags, body, crc_end)


# ---------------------------------------------------------------- archives

class Volume:
    """One archive file: optional program code in front, the marker, the
    main header and then blocks, each header encrypted when the archive
    encrypts its headers."""

    def __init__(self, flags=0, stub=b"", encrypt_version=None, header_salts=None):
        self.out = bytearray(stub + MARKER)
        body = struct.pack("<HI", 0, 0)
        if encrypt_version is not None:
            flags |= ENCRYPT_VERSION
            body += bytes([encrypt_version])
        self.out += block(MAIN_HEADER, flags, body)
        self.header_key_class = None
        if flags & ENCRYPTED_HEADERS:
            self.header_key_class = (encrypt_version or 0) >= 36
            self.header_salts = header_salts

    def add(self, header, data=b""):
        if self.header_key_class is not None:
            salt = next(self.header_salts)
            header = salt + aes_cbc(*derive_key(PASSWORD, salt, self.header_key_class), header)
        self.out += header + data

    def add_entry(self, entry):
        self.add(entry.header(), entry.stored_data())

    def end(self, flags=0, number=None):
        body = b""
        if number is not None:
            flags |= VOLUME_NUMBER | DATA_CRC
            body = struct.pack("<IH", 0, number)
        self.add(block(END_OF_ARCHIVE, flags, body))
        return bytes(self.out)


def split_entry(entry, cuts, volumes):
    """Spreads ENTRY's stored data over VOLUMES, cut at the offsets in
    CUTS. Every part but the last carries the CRC of its own bytes."""
    data = entry.stored_data()
    bounds = [0] + cuts + [len(data)]
    for k, volume in enumerate(volumes):
        part = data[bounds[k]:bounds[k + 1]]
        flags = (SPLIT_BEFORE if k > 0 else 0) | (SPLIT_AFTER if k < len(volumes) - 1 else 0)
        part_crc = crc32(part) if flags & SPLIT_AFTER else None
        volume.add(entry.header(flags, len(part), part_crc), part)


def comment_block(text):
    """The archive comment, stored, as UTF-16 (attribute bit 0)."""
    data = text.encode("utf-16-le")
    body = struct.pack("<IIBIIBBHI", len(data), len(data), WINDOWS_HOST, crc32(data),
                       0, 29, STORED, 3, 0x01) + b"CMT"
    return block(SUB_BLOCK, LONG_BLOCK, body), data


def unknown_block(data):
    return block(UNKNOWN_BLOCK, LONG_BLOCK, struct.pack("<I", len(data))), data


def noise(seed, size):
    return random.Random(seed).randbytes(size)


def text(seed, lines):
    rng = random.Random(seed)
    words = ["Installer", "entpackt", "Dateien", "volume", "ключ", "naïve", "Ωmega", "data"]
    return "".join(" ".join(rng.choice(words) for _ in range(8)) + "\n"
                   for _ in range(lines)).encode("utf-8")


COMMENT = "Title=Unabhängiger Test\r\nPath=Démo\r\n"


def plain_case(_):
    """Stored entries of every kind in one plain archive."""
    readme = Entry("docs/readme.txt", text(1, 40),
                   mtime=Time(2019, 1, 18, 16, 34, 9, 1234567),
                   ctime=Time(2018, 5, 6, 7, 8, 10, 0, 0),
                   atime=Time(2020, 2, 29, 23, 59, 59, 0x345600, 2))
    entries = [
        readme,
        Entry("docs/Mädchen.txt", noise(2, 3000), mtime=Time(2001, 2, 3, 4, 5, 6, 0x120000, 1)),
        # Folders come after their files, so that their times stay as set.
        Entry("docs", folder=True, mtime=Time(2010, 10, 10, 10, 10, 11, 9999999)),
        Entry("данные/ОТЧЁТ Ωmega é.txt", text(3, 5), form="compact"),
        Entry("данные", folder=True, form="compact", mtime=Time(2011, 11, 11, 11, 11, 11, 1)),
        Entry("naïve/emoji 🎉.txt", noise(4, 100), form="utf8", large=True,
              mtime=Time(2030, 12, 31, 23, 0, 1, 5000000)),
        Entry("old folder", folder=True, version=15, ext_time=False),
        Entry("stream.txt", text(7, 3), unknown_size=True),
        Entry("readonly.txt", b"keep me", attr=0x21, read_only=True, ext_time=False,
              mtime=Time(1999, 9, 9, 9, 9, 9)),
        # Unix mode bits as attributes: a Windows reading would see the
        # read-only and volume-label bits in them.
        Entry("unix.bin", noise(5, 777), host=UNIX_HOST, attr=0o100555,
              trailer=b"\x01\x02\x03\x04\x05\x06"),
        Entry("label", attr=0x08, extracted=False),
        Entry("empty"),
        Entry("big.bin", noise(6, 200000)),
    ]

    def build():
        volume = Volume()
        volume.add(*comment_block(COMMENT))
        volume.add(*unknown_block(b"skip!"))
        for entry in entries:
            volume.add_entry(entry)
        return {"plain.moq": volume.end(UNUSED_END_FLAG)}
    return entries, build


def volumes_case(_):
    """New numbering: an entry cut across three volumes."""
    first = Entry("a.txt", text(10, 3))
    split = Entry("sub/split.bin", noise(11, 100000))
    last = Entry("z.txt", text(12, 2))

    def build():
        sets = [Volume(VOLUME | NEW_NUMBERING | FIRST_VOLUME),
                Volume(VOLUME | NEW_NUMBERING), Volume(VOLUME | NEW_NUMBERING)]
        sets[0].add_entry(first)
        split_entry(split, [30001, 70000], sets)
        sets[2].add_entry(last)
        return {"vol.part%d.moq" % (k + 1): v.end(NEXT_VOLUME if k < 2 else 0, k)
                for k, v in enumerate(sets)}
    return [first, split, last], build


def old_volumes_case(_):
    """Old numbering and encrypted headers (version 29 keys, as without an
    encryption version; one salt for headers and data): a volume that ends
    between entries, then an encrypted entry cut inside a cipher block."""
    first = Entry("first.txt", text(20, 4))
    secret = Entry("secret.bin", noise(21, 70001), encrypt=(29, salt_from(22)))

    def build():
        flags = VOLUME | ENCRYPTED_HEADERS
        salts = itertools.repeat(salt_from(22))
        sets = [Volume(flags | FIRST_VOLUME, header_salts=salts),
                Volume(flags, header_salts=salts), Volume(flags, header_salts=salts)]
        sets[0].add_entry(first)
        split_entry(secret, [12345], sets[1:])
        names = ["old.moq", "old.m00", "old.m01"]
        return {names[k]: v.end(NEXT_VOLUME if k < 2 else 0) for k, v in enumerate(sets)}
    return [first, secret], build


def encrypted_case(_):
    """Entry data encrypted under both key classes, with and without salt.
    The password is long enough that the version 29 derivation alters its
    input buffer."""
    entries = [
        Entry("v29-salt.bin", noise(30, 50000), encrypt=(29, salt_from(31))),
        Entry("folder/v36-salt.txt", text(32, 30), encrypt=(36, salt_from(33))),
        Entry("folder", folder=True),
        Entry("v29-nosalt.bin", noise(34, 4321), encrypt=(29, None)),
    ]

    def build():
        volume = Volume()
        for entry in entries:
            volume.add_entry(entry)
        return {"enc.moq": volume.end()}
    return entries, build


STUB = b"MZ" + noise(40, 4998)


def headers_case(_):
    """Encrypted headers (version 36 keys, a salt per header) behind
    program code; the entries' data encrypted with version 29 keys."""
    entries = [
        Entry("dir/inner.txt", text(41, 20), encrypt=(29, salt_from(42))),
        Entry("dir", folder=True),
        Entry("top secret.bin", noise(43, 9000), encrypt=(29, salt_from(42))),
    ]

    def build():
        salts = (salt_from(100 + k) for k in range(len(entries) + 1))
        volume = Volume(ENCRYPTED_HEADERS, STUB, encrypt_version=36, header_salts=salts)
        for entry in entries:
            volume.add_entry(entry)
        return {"hp.exe": volume.end()}
    return entries, build


def ppm_case(stream):
    """A PPM stream from another writer, encrypted and cut across two
    volumes: the decoder reads it through the pipe's volume switch and
    decryption."""
    with open(stream, "rb") as f:
        packed = f.read()
    with open(os.path.splitext(stream)[0] + ".json") as f:
        facts = json.load(f)
    entry = Entry("ppm.txt", None, packed=packed, unp_size=facts["unpacked_size"],
                  unp_crc=facts["crc32"], encrypt=(29, salt_from(50)))

    def build():
        sets = [Volume(VOLUME | NEW_NUMBERING | FIRST_VOLUME), Volume(VOLUME | NEW_NUMBERING)]
        split_entry(entry, [len(packed) // 2 + 5], sets)
        return {"ppm.part%d.moq" % (k + 1): v.end(NEXT_VOLUME if k == 0 else 0)
                for k, v in enumerate(sets)}
    return [entry], build


CASES = {"plain": plain_case, "volumes": volumes_case, "old-volumes": old_volumes_case,
         "encrypted": encrypted_case, "headers": headers_case, "ppm": ppm_case}


# ---------------------------------------------------------------- checking

def check(entries, root):
    """Compares what moq extracted with ENTRIES. Times are looked at before
    any file or folder is read: reading moves the access time."""
    problems = []
    expected = {e.name: e for e in entries if e.extracted}
    for name, e in expected.items():
        path = os.path.join(root, name)
        try:
            st = os.lstat(path)
        except OSError as error:
            problems.append("%s: %s" % (name, error))
            continue
        if stat.S_ISDIR(st.st_mode) != e.folder:
            problems.append("%s: folder %s expected" % (name, e.folder))
        if st.st_mtime_ns != e.mtime.ns():
            problems.append("%s: modification time %d, expected %d" % (name, st.st_mtime_ns, e.mtime.ns()))
        if e.atime is not None and st.st_atime_ns != e.atime.ns():
            problems.append("%s: access time %d, expected %d" % (name, st.st_atime_ns, e.atime.ns()))
        if not e.folder and bool(st.st_mode & 0o222) == e.read_only:
            problems.append("%s: read-only %s expected" % (name, e.read_only))
    found = set()
    for folder, dirs, files in os.walk(root):
        for n in dirs + files:
            found.add(os.path.relpath(os.path.join(folder, n), root))
    # Folders that only hold entries are made without an entry of their own.
    parents = set()
    for name in expected:
        while os.path.dirname(name):
            name = os.path.dirname(name)
            parents.add(name)
    for name in sorted(found - set(expected) - parents):
        problems.append("%s: not expected" % name)
    for name, e in expected.items():
        if e.folder or name not in found:
            continue
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        if e.content is not None and data != e.content:
            problems.append("%s: content differs" % name)
        if len(data) != e.unp_size or crc32(data) != e.unp_crc:
            problems.append("%s: size or CRC differs" % name)
    for p in problems:
        print("check: " + p, file=sys.stderr)
    return not problems


def main(argv):
    if argv[1:] == ["password"]:
        print(PASSWORD)
        return 0
    command, case, folder = argv[1:4]
    entries, build = CASES[case](argv[4] if len(argv) > 4 else None)
    if command == "write":
        for name, data in build().items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        return 0
    return 0 if check(entries, folder) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

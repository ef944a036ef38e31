#!/usr/bin/env python3
"""The release zips of scripts/package.sh, made and checked the same way every time.

  release_zip.py make OUT.zip EPOCH NAME=FILE ...
      writes the members in the order given, each dated EPOCH (UTC; the commit's time), marked
      as made on MS-DOS/Windows, with fixed attributes and no extra fields: the same inputs give
      the same bytes on any machine with this zlib.
  release_zip.py text SOURCE OUT
      a text file for Windows users: UTF-8 with a byte-order mark (so that Notepad of any Windows
      version reads it as UTF-8) and CRLF line ends.
  release_zip.py check OUT.zip EPOCH NAME=FILE ...
      lists the zip and fails, saying why, unless it holds exactly these members, in this order,
      each byte for byte the file named, each dated EPOCH, and every entry passes its CRC test.
  release_zip.py unpack OUT.zip FOLDER
      unpacks the zip as a user's unzip tool would (the end-to-end run from the release).
  release_zip.py diff A.zip B.zip
      names the members that differ between two zips (for --verify's report).
"""
import sys
import time
import zipfile

FILE_ATTRIBUTES = 0x20  # FILE_ATTRIBUTE_ARCHIVE, what Windows gives a file it writes


def dos_date(epoch):
    # A zip stores local date and time without a zone; UTC keeps it the same for every builder.
    # The format cannot express dates before 1980, and counts seconds in twos: an odd second is
    # stored as the even one before it, so that is the date written and the date checked.
    t = time.gmtime(max(int(epoch), 315532800))
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2)


def members(pairs):
    out = []
    for pair in pairs:
        name, sep, path = pair.partition("=")
        if not sep or not name or not path:
            sys.exit(f"release_zip: member {pair!r} is not NAME=FILE")
        out.append((name, path))
    return out


def make(out, epoch, pairs):
    date = dos_date(epoch)
    with zipfile.ZipFile(out, "w") as z:
        for name, path in members(pairs):
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 0  # MS-DOS: the attributes are Windows file attributes
            info.external_attr = FILE_ATTRIBUTES
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)


def text(source, out):
    with open(source, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    data.decode("utf-8")  # a file that is not UTF-8 stops the package here
    data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    with open(out, "wb") as f:
        f.write(b"\xef\xbb\xbf" + data)


def check(zip_path, epoch, pairs):
    expected = members(pairs)
    date = dos_date(epoch)
    problems = []
    with zipfile.ZipFile(zip_path) as z:
        infos = z.infolist()
        print(f"  {zip_path}:")
        for info in infos:
            print(f"    {info.file_size:>10}  {'%04d-%02d-%02d %02d:%02d:%02d' % info.date_time}  "
                  f"{info.filename}")
        names = [i.filename for i in infos]
        if names != [n for n, _ in expected]:
            problems.append(f"members {names}, expected {[n for n, _ in expected]}")
        bad = z.testzip()
        if bad:
            problems.append(f"{bad} fails its CRC test")
        for name, path in expected:
            if name not in names:
                continue
            with open(path, "rb") as f:
                if z.read(name) != f.read():
                    problems.append(f"{name} is not the bytes of {path}")
        for info in infos:
            if info.date_time != date:
                problems.append(f"{info.filename} is dated {info.date_time}, not {date}")
            if info.filename.lower().endswith("kwb.ini") or "/" in info.filename:
                problems.append(f"{info.filename} does not belong in a release")
    for p in problems:
        print(f"release_zip: {zip_path}: {p}", file=sys.stderr)
    return 1 if problems else 0


def diff(a, b):
    with zipfile.ZipFile(a) as za, zipfile.ZipFile(b) as zb:
        na = [i.filename for i in za.infolist()]
        nb = [i.filename for i in zb.infolist()]
        if na != nb:
            print(f"    members differ: {na} / {nb}")
        for name in na:
            if name in nb and za.read(name) != zb.read(name):
                print(f"    {name} differs")
            elif name in nb and za.getinfo(name).date_time != zb.getinfo(name).date_time:
                print(f"    {name} is dated differently")


def main(argv):
    if len(argv) >= 4 and argv[1] == "make":
        make(argv[2], argv[3], argv[4:])
        return 0
    if len(argv) == 4 and argv[1] == "text":
        text(argv[2], argv[3])
        return 0
    if len(argv) >= 4 and argv[1] == "check":
        return check(argv[2], argv[3], argv[4:])
    if len(argv) == 4 and argv[1] == "unpack":
        with zipfile.ZipFile(argv[2]) as z:
            z.extractall(argv[3])
        return 0
    if len(argv) == 4 and argv[1] == "diff":
        diff(argv[2], argv[3])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

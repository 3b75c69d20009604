#!/usr/bin/env python3
"""The Windows zip, the same bytes for the same files and the same commit.

    windows_zip.py --out ZIP --dir DIR [--source SRC] FILE...
        packs DIR/FILE... in that order; every entry carries the time of
        SOURCE_DATE_EPOCH, or else of the last commit of SRC, or else
        1980-01-01 (the earliest a zip can hold); nothing of the files' own
        times, owners or modes goes in
    windows_zip.py --out ZIP --replace NAME=FILE IN
        IN with the bytes of one entry replaced (a signed program): every
        entry's name, order, time and attributes kept

The zip is written only when its bytes change, so an unchanged zip keeps its
time on disk.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import zipfile

EARLIEST = 315532800  # 1980-01-01 00:00:00 UTC


def epoch(source):
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if value:
        return int(value)
    if source:
        try:
            out = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"], check=True,
                                 capture_output=True, text=True).stdout.strip()
            if out:
                return int(out)
        except (OSError, subprocess.CalledProcessError, ValueError):
            pass
    return EARLIEST


def entry(name, seconds):
    info = zipfile.ZipInfo(name, time.gmtime(max(seconds, EARLIEST))[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the modes below are read
    info.external_attr = (0o100755 if name.lower().endswith(".exe") else 0o100644) << 16
    return info


def write(out, entries):
    """entries: (ZipInfo, bytes); written to out unless out already holds them."""
    directory = os.path.dirname(os.path.abspath(out))
    with tempfile.NamedTemporaryFile(dir=directory, delete=False) as tmp:
        try:
            with zipfile.ZipFile(tmp, "w") as z:
                for info, data in entries:
                    z.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
            tmp.close()
            if os.path.exists(out):
                with open(out, "rb") as a, open(tmp.name, "rb") as b:
                    if a.read() == b.read():
                        os.unlink(tmp.name)
                        return
            os.chmod(tmp.name, 0o644)
            os.replace(tmp.name, out)
        except BaseException:
            if os.path.exists(tmp.name):
                os.unlink(tmp.name)
            raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--dir")
    parser.add_argument("--source")
    parser.add_argument("--replace")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    if args.replace:
        name, _, path = args.replace.partition("=")
        if len(args.files) != 1 or not path:
            sys.exit("windows_zip: --replace NAME=FILE takes one zip")
        with open(path, "rb") as f:
            replacement = f.read()
        entries = []
        with zipfile.ZipFile(args.files[0]) as z:
            for info in z.infolist():
                data = replacement if info.filename == name else z.read(info)
                kept = entry(info.filename, 0)
                kept.date_time = info.date_time
                kept.create_system = info.create_system
                kept.external_attr = info.external_attr
                entries.append((kept, data))
        if name not in (kept.filename for kept, _ in entries):
            sys.exit(f"windows_zip: {args.files[0]} holds no {name}")
        write(args.out, entries)
        return

    if not args.dir:
        sys.exit("windows_zip: --dir names the folder of the files")
    seconds = epoch(args.source)
    entries = []
    for name in args.files:
        with open(os.path.join(args.dir, name), "rb") as f:
            entries.append((entry(name, seconds), f.read()))
    write(args.out, entries)


if __name__ == "__main__":
    main()

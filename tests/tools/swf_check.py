#!/usr/bin/python3
"""Reads an SWF file with independent readers and prints their complaints.

  swf_check.py FILE [--decode]

yaswfp (Debian python3-yaswfp) parses every tag. Its JPEG reader expects the
image data to start with FF D8, while SWF also allows the FF D9 FF D8 prefix
that players have always accepted; the parser is taught that one prefix and is
otherwise used as it is.

With --decode, ffmpeg decodes the movie's sound, and every bitmap tag on its
own: ffmpeg's SWF reader puts all bitmaps of a movie into one video stream and
stops at the first change of size or pixel format, so each bitmap tag is cut
out with its bytes unchanged into a one-frame movie of the same header and
decoded there.

Exit status: 0 content, 1 complaints, 77 readers missing.
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import zlib

try:
    from yaswfp import swfparser
except ImportError:
    print("yaswfp not installed", file=sys.stderr)
    sys.exit(77)

BITMAP_TAGS = {6, 20, 21, 35, 36}
JPEG_TABLES = 8
SOUND_TAGS = {14, 18, 19, 45}


def patch_jpeg2_reader():
    def handler(self):
        # The parser's own reading, with the FF D9 FF D8 prefix allowed.
        obj = swfparser._make_object("DefineBitsJPEG2")
        obj.CharacterID = swfparser.unpack_ui16(self._src)
        soi = self._src.read(2)
        if soi == b"\xff\xd9":
            if self._src.read(2) != b"\xff\xd8":
                raise ValueError("broken FF D9 FF D8 prefix")
            soi = self._src.read(2)
        if soi != b"\xff\xd8":
            raise ValueError("JPEG data does not start with FF D8")
        last = b""
        data = []
        while True:
            byte = self._src.read(1)
            if not byte:
                raise ValueError("JPEG data without FF D9")
            data.append(byte)
            if last == b"\xff" and byte == b"\xd9":
                break
            last = byte
        obj.ImageData = b"".join(data)
        return obj

    swfparser.SWFParser._handle_tag_definebitsjpeg2 = handler


def yaswfp_complaints(path):
    patch_jpeg2_reader()
    out = io.StringIO()
    try:
        with open(path, "rb") as f:
            parsed = swfparser.SWFParser(f)
        for tag in parsed.tags:
            name = type(tag).__name__
            text = repr(tag)
            if "FailingObject" in name or "FailingObject" in text[:80]:
                out.write("yaswfp cannot read %s\n" % text[:200])
    except Exception as e:  # the parser gave up on the file
        out.write("yaswfp fails: %s: %s\n" % (type(e).__name__, str(e)[:200]))
    return out.getvalue()


def read_movie(path):
    data = open(path, "rb").read()
    if data[:3] == b"CWS":
        data = b"FWS" + data[3:8] + zlib.decompress(data[8:])
    if data[:3] != b"FWS":
        raise ValueError("not an SWF file")
    nbits = data[8] >> 3
    rect_bytes = (5 + 4 * nbits + 7) // 8
    body = 8 + rect_bytes + 4
    records = []
    pos = body
    while pos + 2 <= len(data):
        head = struct.unpack_from("<H", data, pos)[0]
        code, length, start = head >> 6, head & 0x3F, pos + 2
        if length == 0x3F:
            length = struct.unpack_from("<I", data, start)[0]
            start += 4
        if start + length > len(data):
            raise ValueError("record at %d runs past the end" % pos)
        records.append((code, data[pos:start + length]))
        pos = start + length
        if code == 0:
            break
    return data[:body], records


def ffmpeg_errors(path, *args):
    run = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, *args, "-f", "null", "-"],
                         capture_output=True, text=True)
    err = run.stderr.strip()
    if run.returncode != 0 and not err:
        err = "exit %d" % run.returncode
    return err


def decode_copy(header, records, frames):
    """Decodes a movie of the given header (frame count replaced) and records."""
    movie = bytearray(header) + records
    movie[0:3] = b"FWS"
    if frames:
        movie[len(header) - 2:len(header)] = struct.pack("<H", frames)
    movie[4:8] = struct.pack("<I", len(movie))
    with tempfile.NamedTemporaryFile(suffix=".swf", delete=False) as f:
        f.write(movie)
    try:
        return ffmpeg_errors(f.name)
    finally:
        os.unlink(f.name)


def record(code, body):
    return struct.pack("<HI", code << 6 | 0x3F, len(body)) + body


def split_jpeg3(raw, header):
    """ffmpeg does not read DefineBitsJPEG3: its JPEG data goes to ffmpeg as a
    DefineBitsJPEG2 record, and its alpha data must inflate to one byte per
    pixel of the picture ffmpeg finds. Returns (complaint, JPEG2 record)."""
    start = 6 if struct.unpack_from("<H", raw)[0] & 0x3F == 0x3F else 2  # long or short header
    body = raw[start:]
    if len(body) < 6:
        return "too short", b""
    offset = struct.unpack_from("<I", body, 2)[0]
    if 6 + offset > len(body):
        return "alpha data offset %d past the end" % offset, b""
    jpeg2 = record(21, body[:2] + body[6:6 + offset])
    try:
        alpha = zlib.decompress(body[6 + offset:])
    except zlib.error as e:
        return "alpha data does not inflate: %s" % e, b""
    movie = bytearray(header) + jpeg2 + struct.pack("<HH", 1 << 6, 0)
    movie[0:3] = b"FWS"
    movie[4:8] = struct.pack("<I", len(movie))
    with tempfile.NamedTemporaryFile(suffix=".swf", delete=False) as f:
        f.write(movie)
    try:
        run = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=width,height", "-of", "csv=p=0", f.name],
                             capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    try:
        width, height = (int(v) for v in run.stdout.strip().split(",")[:2])
    except ValueError:
        return "ffprobe finds no picture: %s" % run.stderr.strip()[:200], b""
    if len(alpha) != width * height:
        return "alpha data has %d bytes for %d x %d pixels" % (len(alpha), width, height), b""
    return "", jpeg2


def decode_complaints(path):
    out = io.StringIO()
    header, records = read_movie(path)
    if any(code in SOUND_TAGS for code, _ in records):
        # The sound alone: the movie without its bitmap records.
        rest = b"".join(raw for code, raw in records if code not in BITMAP_TAGS)
        err = decode_copy(header, rest, 0)
        if err:
            out.write("ffmpeg cannot decode the sound of %s:\n%s\n" % (path, err[:400]))
    tables = [raw for code, raw in records if code == JPEG_TABLES]
    for index, (code, raw) in enumerate(records):
        if code not in BITMAP_TAGS:
            continue
        prefix = b"".join(tables) if code == 6 else b""
        if code == 35:
            err, raw = split_jpeg3(raw, header)
            if err:
                out.write("bitmap record %d (code 35): %s\n" % (index, err))
                continue
        err = decode_copy(header, prefix + raw + struct.pack("<H", 1 << 6) + struct.pack("<H", 0), 1)
        if err:
            out.write("ffmpeg cannot decode bitmap record %d (code %d): %s\n" % (index, code, err[:300]))
    return out.getvalue()


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    complaints = yaswfp_complaints(path)
    if "--decode" in sys.argv[2:]:
        try:
            complaints += decode_complaints(path)
        except (OSError, ValueError) as e:
            complaints += "cannot read %s: %s\n" % (path, e)
    if complaints:
        sys.stdout.write(complaints)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

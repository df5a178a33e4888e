#!/usr/bin/env python3
"""Writes the small PNG, GIF, BMP and WAVE seeds of the decoder fuzz targets
(fuzz/corpus/<target>/), each a few hundred bytes that reach one deep path:
interlaced and low-depth PNGs, interlaced GIFs with local tables and
extensions, RLE and bit-field BMPs, ADPCM, float and extensible WAVEs.
Run from the repository's top folder: python3 fuzz/seeds/make_seeds.py"""
import struct
import zlib

CORPUS = "fuzz/corpus/"


def save(path, data):
    with open(CORPUS + path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- PNG

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def png(width, height, depth, colour, pixel, interlace=False, extra=b"", after=b""):
    """pixel(x, y) gives the sample bytes of one pixel (depth >= 8) or its
    value (depth < 8); rows use the five filter types in turn."""
    def rows(xs, ys):
        out = b""
        for n, y in enumerate(ys):
            if depth >= 8:
                line = b"".join(pixel(x, y) for x in xs)
            else:
                bits = "".join(format(pixel(x, y), "0%db" % depth) for x in xs)
                bits += "0" * (-len(bits) % 8)
                line = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
            out += bytes([n % 5]) + line
        return out

    if interlace:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            xs, ys = range(x0, width, dx), range(y0, height, dy)
            if len(xs) and len(ys):
                raw += rows(xs, ys)
    else:
        raw = rows(range(width), range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + after + chunk(b"IEND", b""))


def exif_block(big_endian, orientation):
    e = ">" if big_endian else "<"
    tiff = (b"MM\x00*" if big_endian else b"II*\x00") + struct.pack(e + "I", 8)
    # IFD0: orientation and an Exif IFD with DateTimeOriginal.
    tiff += struct.pack(e + "H", 2)
    tiff += struct.pack(e + "HHIHH", 0x0112, 3, 1, orientation, 0)
    tiff += struct.pack(e + "HHII", 0x8769, 4, 1, 38)
    tiff += struct.pack(e + "I", 0)
    tiff += struct.pack(e + "H", 1) + struct.pack(e + "HHII", 0x9003, 2, 20, 56)
    tiff += struct.pack(e + "I", 0) + b"2023:01:02 03:04:05\x00"
    return tiff


def png_seeds():
    save("image_loader/rgba_adam7.png",
         png(9, 7, 8, 6, lambda x, y: bytes([x * 28, y * 36, 200, 255 - x * y]), True))
    save("image_loader/rgb16_adam7_trns.png",
         png(5, 5, 16, 2, lambda x, y: struct.pack(">HHH", x * 9000, y * 9000, 4000), True,
             chunk(b"tRNS", struct.pack(">HHH", 0, 0, 4000))))
    save("image_loader/palette4_trns.png",
         png(11, 3, 4, 3, lambda x, y: (x + y) % 6, False,
             chunk(b"PLTE", bytes(range(18))) + chunk(b"tRNS", b"\x00\x80\xff")))
    save("image_loader/grey2_adam7.png", png(10, 9, 2, 0, lambda x, y: (x ^ y) & 3, True))
    save("image_loader/grey1_trns.png",
         png(13, 2, 1, 0, lambda x, y: (x + y) & 1, False, chunk(b"tRNS", b"\x00\x01")))
    save("image_loader/grey_alpha16.png",
         png(3, 3, 16, 4, lambda x, y: struct.pack(">HH", x * 20000, y * 30000)))
    save("image_loader/palette8_short_plte.png",
         png(4, 4, 8, 3, lambda x, y: bytes([x * 4 + y]), False, chunk(b"PLTE", bytes(9))))
    save("image_meta/png_exif_after_idat.png",
         png(2, 2, 8, 0, lambda x, y: bytes([x * 100]), False, b"",
             chunk(b"eXIf", exif_block(False, 8))))
    save("image_meta/png_exif_be_date.png",
         png(1, 1, 8, 0, lambda x, y: b"\x80", False, chunk(b"eXIf", exif_block(True, 5))))


# ---------------------------------------------------------------- GIF

def lzw(pixels, min_size=8):
    """Literal codes only, with a clear code first: the table never grows
    past the first code width for images of up to 250 pixels."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    width = min_size + 1
    bits, nbits, out = 0, 0, bytearray()
    for code in [clear] + list(pixels) + [end]:
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255])
                      for i in range(0, len(out), 255))
    return bytes([min_size]) + blocks + b"\x00"


def gif_frame(left, top, w, h, pixels, local=None, interlace=False, gce=None):
    out = b""
    if gce:
        disposal, transparent = gce
        out += b"\x21\xf9\x04" + bytes([disposal << 2 | (1 if transparent is not None else 0)])
        out += struct.pack("<H", 10) + bytes([transparent or 0]) + b"\x00"
    flags = (0x40 if interlace else 0)
    if local:
        flags |= 0x80 | ((len(local) // 3).bit_length() - 2)
    out += b"\x2c" + struct.pack("<HHHH", left, top, w, h) + bytes([flags]) + (local or b"")
    return out + lzw(pixels)


def gif_seeds():
    palette4 = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    head = b"GIF89a" + struct.pack("<HH", 12, 10) + bytes([0xF1, 0, 0]) + palette4
    netscape = b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    comment = b"\x21\xfe\x05hello\x00"
    local = bytes(range(24))  # eight colours
    frames = gif_frame(0, 0, 12, 10, [(x + y) % 4 for y in range(10) for x in range(12)],
                       None, True, (2, 3))
    frames += gif_frame(3, 2, 7, 6, [(x * y) % 8 for y in range(6) for x in range(7)],
                        local, True, (3, 0))
    frames += gif_frame(10, 8, 4, 4, [1] * 16, None, False, (1, None))  # past the edge
    save("image_loader/interlaced_local_tables.gif", head + netscape + comment + frames + b"\x3b")
    plain = b"\x21\x01\x0c" + bytes(12) + b"\x03abc\x00"
    app = b"\x21\xff\x0bXMP DataXMP\x02<x\x00"
    save("image_loader/extensions.gif",
         b"GIF89a" + struct.pack("<HH", 4, 3) + bytes([0x80, 1, 0]) + palette4[:6] + plain +
         app + gif_frame(0, 0, 4, 3, [0, 1] * 6) + b"\x3b")
    save("image_loader/gif87a_no_global.gif",
         b"GIF87a" + struct.pack("<HH", 5, 5) + bytes([0, 0, 0]) +
         gif_frame(1, 1, 3, 3, [0, 1, 2] * 3, bytes(range(12)), False) + b"\x3b")


# ---------------------------------------------------------------- BMP

def bmp(header, palette, pixels):
    offset = 14 + len(header) + len(palette)
    return (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + palette +
            pixels)


def info(width, height, bits, compression=0, size=40, image_size=0, colours=0, extra=b""):
    h = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, image_size,
                    2835, 2835, colours, 0)
    return h + extra + bytes(size - len(h) - len(extra)) if size >= len(h) + len(extra) else h


def bmp_seeds():
    pal16 = b"".join(bytes([i * 16, 255 - i * 16, i * 8, 0]) for i in range(16))
    pal256 = b"".join(bytes([i, i // 2, 255 - i, 0]) for i in range(256))
    # RLE8: runs, a delta, an odd absolute run (padded), end of line, end.
    rle8 = (b"\x03\x05" + b"\x00\x02\x02\x01" + b"\x00\x03\x07\x08\x09\x00" + b"\x00\x00" +
            b"\x02\x0e" + b"\x00\x00" + b"\x00\x01")
    save("bmp_reader/rle8_delta_absolute.bmp", bmp(info(8, 3, 8, 1, image_size=len(rle8),
                                                        colours=16), pal16, rle8))
    rle4 = (b"\x05\x12" + b"\x00\x02\x01\x00" + b"\x00\x03\x34\x50" + b"\x00\x00" +
            b"\x03\xab" + b"\x00\x01")
    save("bmp_reader/rle4_delta_absolute.bmp", bmp(info(9, 3, 4, 2, image_size=len(rle4),
                                                        colours=16), pal16, rle4))
    # RLE8 drawn top-down: the sign of the height and a compression that
    # cannot go together.
    save("bmp_reader/rle8_top_down.bmp", bmp(info(4, -2, 8, 1, colours=2), pal256[:8],
                                             b"\x04\x01\x00\x00\x04\x00\x00\x01"))
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    px32 = b"".join(struct.pack("<I", 0x80000000 | x * 0x102030) for x in range(6))
    save("bmp_reader/v3_alpha_mask32.bmp", bmp(info(3, 2, 32, 3, size=56, extra=masks), b"",
                                               px32))
    save("bmp_reader/info40_bitfields555.bmp",
         bmp(info(3, 2, 16, 3), struct.pack("<III", 0x7C00, 0x03E0, 0x001F),
             b"".join(struct.pack("<H", v) for v in (0x7FFF, 0x1234, 0x0421, 0, 0x7C00, 0x03E0,
                                                     0x001F, 0))))
    save("bmp_reader/info40_rgb555.bmp",
         bmp(info(2, 2, 16), b"", struct.pack("<HHHH", 0x7C00, 0x03E0, 0x001F, 0x7FFF)))
    core = struct.pack("<IHHHH", 12, 3, 2, 1, 24)
    save("bmp_reader/core_24.bmp", bmp(core, b"", bytes(range(9)) + bytes(3) +
                                       bytes(range(9, 18)) + bytes(3)))
    save("bmp_reader/core_4bit.bmp",
         bmp(struct.pack("<IHHHH", 12, 5, 2, 1, 4), bytes(range(48)), b"\x01\x23\x40\x00" * 2))
    save("bmp_reader/os2_v2_header.bmp", bmp(info(2, 2, 8, size=64, colours=2), pal256[:8],
                                             b"\x00\x01\x00\x00\x01\x00\x00\x00"))
    save("bmp_reader/v5_top_down_1bit.bmp",
         bmp(info(17, -3, 1, size=124, colours=2), b"\x00\x00\x00\x00\xff\xff\xff\x00",
             b"\xaa\x55\x80\x00" * 3))
    # The widest rows the fuzz build's 8 KiB picture limit lets through:
    # 1-bit rows too wide for the padded width of a colour-mapped SWF bitmap,
    # and an RLE8 row whose runs go past its end.
    two = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    for width in (65533, 65535):
        wide = bmp(info(width, 1, 1, colours=2), two, b"\xaa" * ((width + 31) // 32 * 4))
        save("bmp_reader/pal1_%dx1.bmp" % width, wide)
        save("image_loader/pal1_%dx1.bmp" % width, wide)
    runs = b"".join(bytes([255, i]) for i in range(33)) + b"\x00\x01"
    save("bmp_reader/rle8_8190x1.bmp", bmp(info(8190, 1, 8, 1, image_size=len(runs), colours=33),
                                           pal256[:33 * 4], runs))


# ---------------------------------------------------------------- WAVE

def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rchunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\x00" if len(data) % 2 else b"")


def fmt(tag, channels, rate, block, bits, extra=None):
    data = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    if extra is not None:
        data += struct.pack("<H", len(extra)) + extra
    return rchunk(b"fmt ", data)


COEFS = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]


def wave_seeds():
    # Microsoft ADPCM, stereo: blocks of 64 bytes (14 header bytes, then
    # nibbles), 100 samples per block.
    extra = struct.pack("<HH", 100, 7) + b"".join(struct.pack("<hh", *c) for c in COEFS)
    block = (bytes([1, 5]) + struct.pack("<hhhhhh", 40, 16, 100, -200, 300, -50) +
             bytes((i * 37) & 0xFF for i in range(50)))
    save("riff_chunks/ms_adpcm_stereo.wav",
         riff(fmt(2, 2, 8000, 64, 4, extra), rchunk(b"fact", struct.pack("<I", 200)),
              rchunk(b"data", block * 2)))
    # A coefficient index past the table and a short last block.
    bad = bytes([9]) + struct.pack("<hhh", 0, 1, 2) + bytes(range(20))
    save("riff_chunks/ms_adpcm_bad_predictor.wav",
         riff(fmt(2, 1, 8000, 32, 4, struct.pack("<HH", 50, 7) +
                  b"".join(struct.pack("<hh", *c) for c in COEFS)), rchunk(b"data", bad)))
    ima = struct.pack("<hBB", 100, 10, 0) + bytes((i * 91) & 0xFF for i in range(60))
    save("riff_chunks/ima_adpcm.wav",
         riff(fmt(0x11, 1, 8000, 64, 4, struct.pack("<H", 121)), rchunk(b"data", ima)))
    save("riff_chunks/float32.wav",
         riff(fmt(3, 1, 8000, 4, 32, b""),
              rchunk(b"data", b"".join(struct.pack("<f", (i - 20) / 20) for i in range(40)))))
    save("riff_chunks/extensible_pcm16.wav",
         riff(fmt(0xFFFE, 2, 8000, 4, 16, struct.pack("<HIH", 16, 3, 1) +
                  bytes.fromhex("000000001000800000aa00389b71")),
              rchunk(b"data", bytes(range(80)))))
    # Chunks before the format, an odd-sized one with its pad byte, and a
    # RIFF size larger than the file.
    info_list = rchunk(b"LIST", b"INFO" + rchunk(b"INAM", b"seed"))
    body = riff(info_list, rchunk(b"junk", b"odd"), fmt(1, 1, 11025, 1, 8),
                rchunk(b"data", bytes(range(0, 250, 5))))
    save("riff_chunks/pcm8_chunks_before_fmt.wav", body[:4] + struct.pack("<I", 4000) + body[8:])
    save("riff_chunks/data_before_fmt.wav",
         riff(rchunk(b"data", bytes(40)), fmt(1, 2, 22050, 4, 16)))
    save("riff_chunks/alaw.wav", riff(fmt(6, 1, 8000, 1, 8), rchunk(b"data", bytes(range(64)))))


png_seeds()
gif_seeds()
bmp_seeds()
wave_seeds()

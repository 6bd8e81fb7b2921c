"""Real JPEG files for the end-to-end runs, written without an image library: baseline greyscale
pictures made of flat 8 x 8 blocks (each block's DC coefficient only), the left half one grey and
the right half another, optionally with an EXIF segment naming the orientation a camera would
write. Small to write even at a phone panorama's 16000 x 4000 pixels, and any decoder reads them.
"""
import struct


def exif_segment(orientation, little_endian=False):
    """An APP1 EXIF segment whose IFD0 holds one Orientation entry (a SHORT, 1 to 8)."""
    e = "<" if little_endian else ">"
    tiff = (b"II" if little_endian else b"MM") + struct.pack(e + "HI", 42, 8)
    tiff += struct.pack(e + "H", 1) + struct.pack(e + "HHIHH", 0x0112, 3, 1, orientation, 0)
    tiff += struct.pack(e + "I", 0)
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", 2 + len(body)) + body


def _segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", 2 + len(body)) + body


def _amplitude(value):
    """JPEG's DC difference: its size category and the bits that follow the category's code."""
    size = abs(value).bit_length()
    if size == 0:
        return 0, ""
    return size, format(value if value >= 0 else value + (1 << size) - 1, f"0{size}b")


def grey_jpeg(width, height, left, right, orientation=None):
    """The bytes of a width x height greyscale JPEG: grey `left` (0..255) on the left half of the
    8-pixel blocks, `right` on the rest; with an EXIF orientation when one is given."""
    blocks_x, blocks_y = (width + 7) // 8, (height + 7) // 8
    middle = blocks_x // 2
    # With every quantiser 1, a flat block of grey v has the DC coefficient 8 (v - 128).
    dc_left, dc_right = 8 * (left - 128), 8 * (right - 128)
    diffs = sorted({abs(dc_left).bit_length(), abs(dc_right - dc_left).bit_length()} - {0})
    # DC table: size 0 has the 1-bit code 0, the other sizes 3-bit codes 100, 101, ...; the AC
    # table holds only the end of block, code 0.
    dc_codes = {0: "0"}
    dc_codes.update({size: format(4 + i, "03b") for i, size in enumerate(diffs)})

    def block(diff):
        size, bits = _amplitude(diff)
        return dc_codes[size] + bits + "0"

    def row(first_diff):
        return (block(first_diff) + block(0) * (middle - 1) + block(dc_right - dc_left) +
                block(0) * (blocks_x - middle - 1))

    # Each row starts from the last block of the row before (the right grey); the first from 0.
    bits = row(dc_left) + row(dc_left - dc_right) * (blocks_y - 1)
    bits += "1" * (-len(bits) % 8)
    scan = int(bits, 2).to_bytes(len(bits) // 8, "big").replace(b"\xff", b"\xff\x00")

    dht_dc = bytes([0x00]) + bytes([1, 0, len(diffs)] + [0] * 13) + bytes([0] + diffs)
    dht_ac = bytes([0x10]) + bytes([1] + [0] * 15) + bytes([0])
    out = b"\xff\xd8"
    if orientation is not None:
        out += exif_segment(orientation)
    out += _segment(0xDB, bytes([0]) + bytes([1] * 64))
    out += _segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0]))
    out += _segment(0xC4, dht_dc) + _segment(0xC4, dht_ac)
    out += _segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0]))
    return out + scan + b"\xff\xd9"


def write_grey_jpeg(path, width, height, left, right, orientation=None):
    path.write_bytes(grey_jpeg(width, height, left, right, orientation))
    return path

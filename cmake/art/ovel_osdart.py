#!/usr/bin/env python3
"""Writes the on-screen display's loose picture and sound files from a table.

A table has one statement per line (blank lines and lines starting with '#'
skipped):

    file <path>                      starts a file; .dll names are multi-page
                                     TIFF pictures, .jpg names one picture
                                     (written as a BMP: the readers identify
                                     pictures by content), .wav names a sound
    pages <first>[-<last>] <W>x<H> <kind> [key=value ...]
                                     pages of the current multi-page file; a
                                     later statement replaces earlier pages
    picture <W>x<H> <kind> [key=value ...]
                                     the picture of a .jpg file
    tone <hertz> <milliseconds>      the sound of a .wav file

Kinds: panel (a rounded, opaque card with soft edges and a caption at the
top), glyph (the text alone on a transparent page), bar (an opaque strip of
alternating bands, so that where it is cut shows). Keys: color=#RRGGBB or
auto (a hue from the page number), text=CAPTION (underscores are spaces,
{n} the page number), size=<pixels> (the caption's cap height),
y=<pixels> (the caption's top; default centred for glyphs, 8 for panels).

Every page of a file must be given. Text is drawn in a small stroke font
(capitals, digits, % - + / . :). Output goes below --out, one file per
'file' statement, with sub-folders as the path names them (backslashes or
slashes).
"""

import argparse
import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- stroke font
# Glyphs on a 4 x 6 grid (x right, y down); each is a list of polylines.
FONT = {
    '0': [[(0, 0), (4, 0), (4, 6), (0, 6), (0, 0)], [(4, 0), (0, 6)]],
    '1': [[(1, 1), (2, 0), (2, 6)], [(1, 6), (3, 6)]],
    '2': [[(0, 0), (4, 0), (4, 3), (0, 3), (0, 6), (4, 6)]],
    '3': [[(0, 0), (4, 0), (4, 6), (0, 6)], [(1, 3), (4, 3)]],
    '4': [[(0, 0), (0, 3), (4, 3)], [(3, 0), (3, 6)]],
    '5': [[(4, 0), (0, 0), (0, 3), (4, 3), (4, 6), (0, 6)]],
    '6': [[(4, 0), (0, 0), (0, 6), (4, 6), (4, 3), (0, 3)]],
    '7': [[(0, 0), (4, 0), (1, 6)]],
    '8': [[(0, 0), (4, 0), (4, 6), (0, 6), (0, 0)], [(0, 3), (4, 3)]],
    '9': [[(4, 3), (0, 3), (0, 0), (4, 0), (4, 6), (0, 6)]],
    'A': [[(0, 6), (2, 0), (4, 6)], [(1, 4), (3, 4)]],
    'B': [[(0, 6), (0, 0), (3, 0), (4, 1), (3, 3), (0, 3)], [(3, 3), (4, 4.5), (3, 6), (0, 6)]],
    'C': [[(4, 0), (0, 0), (0, 6), (4, 6)]],
    'D': [[(0, 0), (3, 0), (4, 2), (4, 4), (3, 6), (0, 6), (0, 0)]],
    'E': [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    'F': [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    'G': [[(4, 0), (0, 0), (0, 6), (4, 6), (4, 3), (2, 3)]],
    'H': [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    'I': [[(1, 0), (3, 0)], [(2, 0), (2, 6)], [(1, 6), (3, 6)]],
    'J': [[(4, 0), (4, 6), (0, 6), (0, 4)]],
    'K': [[(0, 0), (0, 6)], [(4, 0), (0, 3), (4, 6)]],
    'L': [[(0, 0), (0, 6), (4, 6)]],
    'M': [[(0, 6), (0, 0), (2, 3), (4, 0), (4, 6)]],
    'N': [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    'O': [[(0, 0), (4, 0), (4, 6), (0, 6), (0, 0)]],
    'P': [[(0, 6), (0, 0), (4, 0), (4, 3), (0, 3)]],
    'Q': [[(0, 0), (4, 0), (4, 6), (0, 6), (0, 0)], [(2.5, 4), (4, 6.5)]],
    'R': [[(0, 6), (0, 0), (4, 0), (4, 3), (0, 3), (4, 6)]],
    'S': [[(4, 0), (0, 0), (0, 3), (4, 3), (4, 6), (0, 6)]],
    'T': [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    'U': [[(0, 0), (0, 6), (4, 6), (4, 0)]],
    'V': [[(0, 0), (2, 6), (4, 0)]],
    'W': [[(0, 0), (1, 6), (2, 3), (3, 6), (4, 0)]],
    'X': [[(0, 0), (4, 6)], [(4, 0), (0, 6)]],
    'Y': [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
    'Z': [[(0, 0), (4, 0), (0, 6), (4, 6)]],
    '%': [[(4, 0), (0, 6)], [(0, 0), (1, 0), (1, 1), (0, 1), (0, 0)], [(3, 5), (4, 5), (4, 6), (3, 6), (3, 5)]],
    '-': [[(1, 3), (3, 3)]],
    '+': [[(0, 3), (4, 3)], [(2, 1), (2, 5)]],
    '/': [[(4, 0), (0, 6)]],
    '.': [[(2, 5.5), (2, 6)]],
    ':': [[(2, 1.5), (2, 2)], [(2, 4.5), (2, 5)]],
    ' ': [],
}
ADVANCE = 6  # grid units from one glyph to the next


def text_strokes(text, cap_height):
    """Segments (x0, y0, x1, y1) of the text at cap height, from (0, 0), and
    the text's width in pixels."""
    unit = cap_height / 6.0
    segments = []
    for i, ch in enumerate(text.upper()):
        if ch not in FONT:
            raise ValueError('no stroke glyph for %r' % ch)
        for line in FONT[ch]:
            for (ax, ay), (bx, by) in zip(line, line[1:]):
                ox = i * ADVANCE
                segments.append(((ax + ox) * unit, ay * unit, (bx + ox) * unit, by * unit))
    width = (len(text) * ADVANCE - 2) * unit if text else 0
    return segments, width


# ---------------------------------------------------------------- pixels
class Canvas:
    """Straight (not premultiplied) RGBA, rows from the top."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 4)

    def fill_row_span(self, y, x0, x1, rgba):
        if y < 0 or y >= self.h:
            return
        x0, x1 = max(0, x0), min(self.w, x1)
        if x1 > x0:
            self.px[(y * self.w + x0) * 4:(y * self.w + x1) * 4] = bytes(rgba) * (x1 - x0)

    def blend(self, x, y, rgb, coverage):
        """Paints rgb over the pixel with the given coverage (source over)."""
        if coverage <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        i = (y * self.w + x) * 4
        sa = min(1.0, coverage)
        da = self.px[i + 3] / 255.0
        oa = sa + da * (1 - sa)
        for c in range(3):
            s = rgb[c]
            d = self.px[i + c]
            self.px[i + c] = int(round((s * sa + d * da * (1 - sa)) / oa)) if oa > 0 else 0
        self.px[i + 3] = int(round(oa * 255))

    def stroke(self, segments, dx, dy, width, rgb):
        half = width / 2.0
        for ax, ay, bx, by in segments:
            ax, ay, bx, by = ax + dx, ay + dy, bx + dx, by + dy
            ex, ey = bx - ax, by - ay
            length2 = ex * ex + ey * ey or 1e-9
            for y in range(int(math.floor(min(ay, by) - half - 1)), int(math.ceil(max(ay, by) + half + 1)) + 1):
                for x in range(int(math.floor(min(ax, bx) - half - 1)), int(math.ceil(max(ax, bx) + half + 1)) + 1):
                    px, py = x + 0.5, y + 0.5
                    t = max(0.0, min(1.0, ((px - ax) * ex + (py - ay) * ey) / length2))
                    d = math.hypot(px - ax - t * ex, py - ay - t * ey) - half
                    if d < 0.5:
                        self.blend(x, y, rgb, 0.5 - d)


def parse_color(text, n):
    if text == 'auto':
        hue = (n * 0.137) % 1.0
        return hsv(hue, 0.65, 0.62)
    text = text.lstrip('#')
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return int(r * 255), int(g * 255), int(b * 255)


def lighter(rgb, t):
    return tuple(int(c + (255 - c) * t) for c in rgb)


def draw_caption(canvas, opts, n, default_y, default_size):
    text = opts.get('text', '').replace('{n}', str(n)).replace('_', ' ')
    if not text:
        return
    size = float(opts.get('size', default_size))
    segments, width = text_strokes(text, size)
    x = (canvas.w - width) / 2.0
    y = float(opts['y']) if 'y' in opts else (default_y if default_y is not None else (canvas.h - size) / 2.0)
    canvas.stroke(segments, x, y, max(1.5, size / 7.0), parse_color(opts.get('fg', '#FFFFFF'), n))


def draw_page(kind, w, h, opts, n):
    c = Canvas(w, h)
    color = parse_color(opts.get('color', 'auto'), n)
    if kind == 'panel':
        r = min(12, w // 4, h // 4)
        body = bytes(color) + b'\xff'
        for y in range(h):
            # Straight middle of the row; the corners are covered by distance.
            inset = 0
            if y < r or y >= h - r:
                cy = r if y < r else h - r
                dy = abs(y + 0.5 - cy)
                inset = r - math.sqrt(max(0.0, r * r - dy * dy))
            x0 = int(math.ceil(inset))
            c.fill_row_span(y, x0 + 1, w - x0 - 1, body)
            for x in (x0 - 1, x0, w - x0 - 1, w - x0):
                cx = r if x < w / 2 else w - r
                cyy = r if y < h / 2 else h - r
                if (x < r or x >= w - r) and (y < r or y >= h - r):
                    d = math.hypot(x + 0.5 - cx, y + 0.5 - cyy) - r
                else:
                    d = -1.0
                c.blend(x, y, color, 0.5 - d)
        # A lighter rim a few pixels in: the page's size shows on screen.
        rim = lighter(color, 0.35)
        c.stroke([(r, 3.5, w - r, 3.5)], 0, 0, 2, rim)
        draw_caption(c, opts, n, 8, 12)
    elif kind == 'glyph':
        draw_caption(c, opts, n, None, h - 6)
    elif kind == 'bar':
        band = int(opts.get('band', 6))
        dark = bytes(color) + b'\xff'
        light = bytes(lighter(color, 0.45)) + b'\xff'
        for y in range(h):
            for x0 in range(0, w, band):
                c.fill_row_span(y, x0, x0 + band, dark if (x0 // band) % 2 == 0 else light)
    else:
        raise ValueError('unknown page kind %r' % kind)
    return c


# ---------------------------------------------------------------- files
def write_tiff(path, pages):
    """Multi-page little-endian TIFF: RGBA, 8 bits, unassociated alpha,
    deflate, one strip per page."""
    out = bytearray(b'II*\x00\x00\x00\x00\x00')
    strips = []
    for c in pages:
        data = zlib.compress(bytes(c.px), 9)
        strips.append((len(out), len(data)))
        out += data
        if len(out) % 2:
            out += b'\x00'
    bps_offsets = []
    for c in pages:
        bps_offsets.append(len(out))
        out += struct.pack('<4H', 8, 8, 8, 8)
    previous_next = 4
    for i, c in enumerate(pages):
        ifd = len(out)
        struct.pack_into('<I', out, previous_next, ifd)
        tags = [
            (254, 4, 1, 2),                       # NewSubfileType: a page
            (256, 4, 1, c.w),
            (257, 4, 1, c.h),
            (258, 3, 4, bps_offsets[i]),
            (259, 3, 1, 8),                       # deflate
            (262, 3, 1, 2),                       # RGB
            (273, 4, 1, strips[i][0]),
            (277, 3, 1, 4),
            (278, 4, 1, c.h),
            (279, 4, 1, strips[i][1]),
            (284, 3, 1, 1),
            (297, 3, 2, i | (len(pages) << 16)),  # PageNumber
            (338, 3, 1, 2),                       # ExtraSamples: unassociated alpha
        ]
        out += struct.pack('<H', len(tags))
        for tag, typ, count, value in tags:
            if typ == 3 and count <= 2:
                out += struct.pack('<HHI', tag, typ, count) + struct.pack('<I', value)
            else:
                out += struct.pack('<HHII', tag, typ, count, value)
        previous_next = len(out)
        out += b'\x00\x00\x00\x00'
    with open(path, 'wb') as f:
        f.write(out)


def write_bmp(path, c):
    """32-bit top-down bitmap with an alpha mask (BITMAPV4 header)."""
    pixels = bytearray()
    for i in range(0, len(c.px), 4):
        r, g, b, a = c.px[i:i + 4]
        pixels += bytes((b, g, r, a))
    header = struct.pack('<IiiHHIIiiII', 108, c.w, -c.h, 1, 32, 3, len(pixels), 2835, 2835, 0, 0)
    header += struct.pack('<IIII', 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += b'BGRs' + bytes(36) + bytes(12)
    offset = 14 + len(header)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + header + pixels)


def write_wav(path, hertz, milliseconds):
    rate = 22050
    n = rate * milliseconds // 1000
    frames = bytearray()
    for i in range(n):
        fade = min(1.0, (n - i) / (rate * 0.005))
        frames += struct.pack('<h', int(12000 * fade * math.sin(2 * math.pi * hertz * i / rate)))
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate * 2, 2, 16)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(frames)) + frames
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


def parse_opts(words):
    opts = {}
    for w in words:
        key, _, value = w.partition('=')
        opts[key] = value
    return opts


def parse_size(text):
    w, _, h = text.partition('x')
    return int(w), int(h)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--table', required=True, action='append')
    ap.add_argument('--out', required=True)
    ap.add_argument('--stamp')
    args = ap.parse_args()

    files = []  # (path, kind, data)
    current = None
    for table in args.table:
        with open(table, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                line = line.strip()
                if not line or line.startswith('#'):
                    continue
                words = line.split()
                where = '%s:%d' % (table, number)
                try:
                    if words[0] == 'file':
                        current = {'path': words[1].replace('\\', '/'), 'pages': {}, 'picture': None, 'tone': None}
                        files.append(current)
                    elif words[0] == 'pages':
                        first, _, last = words[1].partition('-')
                        w, h = parse_size(words[2])
                        for n in range(int(first), int(last or first) + 1):
                            current['pages'][n] = (words[3], w, h, parse_opts(words[4:]))
                    elif words[0] == 'picture':
                        w, h = parse_size(words[1])
                        current['picture'] = (words[2], w, h, parse_opts(words[3:]))
                    elif words[0] == 'tone':
                        current['tone'] = (int(words[1]), int(words[2]))
                    else:
                        raise ValueError('unknown statement %r' % words[0])
                except (IndexError, ValueError, TypeError) as e:
                    sys.exit('%s: %s' % (where, e))

    for f in files:
        path = os.path.join(args.out, f['path'])
        os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
        if path.endswith('.wav'):
            write_wav(path, *f['tone'])
        elif path.endswith('.jpg'):
            kind, w, h, opts = f['picture']
            write_bmp(path, draw_page(kind, w, h, opts, 0))
        else:
            count = max(f['pages']) + 1 if f['pages'] else 0
            missing = [n for n in range(count) if n not in f['pages']]
            if missing:
                sys.exit('%s: pages %s are not given' % (f['path'], missing))
            write_tiff(path, [draw_page(k, w, h, o, n) for n, (k, w, h, o) in sorted(f['pages'].items())])
    if args.stamp:
        with open(args.stamp, 'w') as s:
            s.write('\n'.join(f['path'] for f in files) + '\n')


if __name__ == '__main__':
    main()

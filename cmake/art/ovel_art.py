#!/usr/bin/env python3
"""Generates a window module's pictures from its art table.

A table has one picture per line (blank lines and '#' comments are skipped):

    <id> <png|bmp|bmp32|ico> <width> <height> <role> [key=value ...]

Every picture is drawn anti-aliased in one flat style from vector shapes.
Keys common to all roles: state (normal, hover, pressed, disabled, checked,
on, off), color (the main colour, #RRGGBB), bg (background, default
transparent for PNG and white for BMP), fg (glyph colour), radius (corner
radius in pixels). See ROLES below for what each role draws.

Output: <out>/<id>.png, <out>/<id>.bmp or <out>/<id>.ico and <out>/art.rc,
which declares PNG pictures as resources of type "PNG", bitmaps as BITMAP
and icons as ICON (a group icon of that id). An icon is drawn once per size
of its sizes key (e.g. sizes=16,32,48; default: its width).

probe=X,Y names a pixel that tells the picture apart from the other states
of its control; it must be opaque. <out>/art_probes.h lists every probe as
{id, x, y, COLORREF} for the tests.
"""

import argparse
import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- colours


def parse_color(text):
    text = text.strip().lstrip('#')
    if text.lower().startswith('0x'):
        text = text[2:]
    if len(text) != 6:
        raise ValueError('colour must have six hex digits: %r' % text)
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


WHITE = (1.0, 1.0, 1.0)
BLACK = (0.0, 0.0, 0.0)
DISABLED_GREY = parse_color('C8C8C8')


def state_color(base, state):
    """The colour of a face in a given state, derived from its normal one."""
    if state == 'hover':
        return mix(base, WHITE, 0.14)
    if state == 'pressed':
        return mix(base, BLACK, 0.16)
    if state == 'disabled':
        grey = sum(base) / 3.0
        return mix((grey, grey, grey), DISABLED_GREY, 0.55)
    return base


# ---------------------------------------------------------------- shapes
# Each shape is (signed distance function, bounding box). Distances are in
# pixels, negative inside; pixel centres are at (x + 0.5, y + 0.5).


def round_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hw, hh = (x1 - x0) / 2.0, (y1 - y0) / 2.0
    r = max(0.0, min(r, hw, hh))

    def sdf(px, py):
        qx = abs(px - cx) - (hw - r)
        qy = abs(py - cy) - (hh - r)
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return sdf, (x0 - 1, y0 - 1, x1 + 1, y1 + 1)


def circle(cx, cy, r):
    return (lambda px, py: math.hypot(px - cx, py - cy) - r), (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1)


def segment(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9
    half = width / 2.0

    def sdf(px, py):
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
        return math.hypot(px - ax - t * dx, py - ay - t * dy) - half
    pad = half + 1
    return sdf, (min(ax, bx) - pad, min(ay, by) - pad, max(ax, bx) + pad, max(ay, by) + pad)


def polygon(points):
    n = len(points)

    def sdf(px, py):
        d = float('inf')
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = px - ax, py - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / ((ex * ex + ey * ey) or 1e-9)))
            d = min(d, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > py) != (by > py) and px < ax + (py - ay) * ex / ((by - ay) or 1e-9):
                inside = not inside
        return -d if inside else d
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return sdf, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1)


def arc(cx, cy, r, a0, a1, width):
    """A stroked arc from angle a0 to a1 (degrees, clockwise on screen)."""
    half = width / 2.0
    a0r, a1r = math.radians(a0), math.radians(a1)
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0r, a1r)]
    span = (a1r - a0r) % (2 * math.pi)

    def sdf(px, py):
        ang = (math.atan2(py - cy, px - cx) - a0r) % (2 * math.pi)
        if ang <= span:
            return abs(math.hypot(px - cx, py - cy) - r) - half
        return min(math.hypot(px - ex, py - ey) for ex, ey in ends) - half
    pad = r + half + 1
    return sdf, (cx - pad, cy - pad, cx + pad, cy + pad)


def stroke(shape, width):
    sdf, box = shape
    half = width / 2.0
    return (lambda px, py: abs(sdf(px, py)) - half), (box[0] - half, box[1] - half, box[2] + half, box[3] + half)


def union(*shapes):
    fns = [s[0] for s in shapes]
    box = (min(s[1][0] for s in shapes), min(s[1][1] for s in shapes),
           max(s[1][2] for s in shapes), max(s[1][3] for s in shapes))
    return (lambda px, py: min(f(px, py) for f in fns)), box


def subtract(shape, cut):
    a, box = shape
    b = cut[0]
    return (lambda px, py: max(a(px, py), -b(px, py))), box


# ---------------------------------------------------------------- canvas


class Canvas:
    def __init__(self, width, height, background=None):
        self.w, self.h = width, height
        fill = list(background) + [1.0] if background else [0.0, 0.0, 0.0, 0.0]
        self.px = [list(fill) for _ in range(width * height)]

    def paint(self, shape, color, alpha=1.0, gradient=None, hard=False):
        """Composites colour over the shape. gradient: (colour at top,
        colour at bottom, top y, bottom y). hard: no anti-aliasing."""
        sdf, box = shape
        x0, y0 = max(0, int(math.floor(box[0]))), max(0, int(math.floor(box[1])))
        x1, y1 = min(self.w, int(math.ceil(box[2])) + 1), min(self.h, int(math.ceil(box[3])) + 1)
        for y in range(y0, y1):
            cy = y + 0.5
            c = color
            if gradient:
                top, bottom, gy0, gy1 = gradient
                t = 0.0 if gy1 <= gy0 else max(0.0, min(1.0, (cy - gy0) / (gy1 - gy0)))
                c = mix(top, bottom, t)
            row = y * self.w
            for x in range(x0, x1):
                d = sdf(x + 0.5, cy)
                cover = (1.0 if d <= 0 else 0.0) if hard else max(0.0, min(1.0, 0.5 - d))
                if cover <= 0.0:
                    continue
                a = alpha * cover
                p = self.px[row + x]
                out_a = a + p[3] * (1.0 - a)
                if out_a <= 0.0:
                    continue
                for i in range(3):
                    p[i] = (c[i] * a + p[i] * p[3] * (1.0 - a)) / out_a
                p[3] = out_a

    def rgba_rows(self):
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                row += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))
            yield row


def write_png(path, canvas):
    raw = bytearray()
    for row in canvas.rgba_rows():
        raw.append(0)
        raw += row

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    header = struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 6, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
                chunk(b'IEND', b''))


def write_bmp(path, canvas, bits, matte):
    """Bottom-up BMP; transparency is flattened onto the matte colour (24
    bits) or kept as the fourth byte (32 bits)."""
    rows = []
    for row in canvas.rgba_rows():
        out = bytearray()
        for i in range(0, len(row), 4):
            r, g, b, a = row[i], row[i + 1], row[i + 2], row[i + 3]
            if bits == 24:
                t = a / 255.0
                r, g, b = (round(c * t + m * 255 * (1 - t)) for c, m in zip((r, g, b), matte))
                out += bytes((b, g, r))
            else:
                out += bytes((b, g, r, a))
        out += b'\0' * ((4 - len(out) % 4) % 4)
        rows.append(bytes(out))
    image = b''.join(reversed(rows))
    info = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, bits, 0, len(image), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(image), 0, 0, 54) + info + image)


def write_ico(path, canvases):
    """An icon file with one 32-bit entry (colour with alpha and an AND
    mask) per canvas."""
    images = []
    for cv in canvases:
        rows = []
        mask_rows = []
        for row in cv.rgba_rows():
            out = bytearray()
            bits = 0
            mask = bytearray()
            for i in range(0, len(row), 4):
                r, g, b, a = row[i], row[i + 1], row[i + 2], row[i + 3]
                out += bytes((b, g, r, a))
                bits = (bits << 1) | (1 if a == 0 else 0)
                if (i // 4) % 8 == 7:
                    mask.append(bits)
                    bits = 0
            if cv.w % 8:
                mask.append(bits << (8 - cv.w % 8))
            mask += b'\0' * ((4 - len(mask) % 4) % 4)
            rows.append(bytes(out))
            mask_rows.append(bytes(mask))
        pixels = b''.join(reversed(rows)) + b''.join(reversed(mask_rows))
        info = struct.pack('<IiiHHIIiiII', 40, cv.w, cv.h * 2, 1, 32, 0, len(pixels), 0, 0, 0, 0)
        images.append((cv.w, cv.h, info + pixels))
    header = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    for w, h, data in images:
        entries += struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(header + entries + b''.join(d for _, _, d in images))


# ---------------------------------------------------------------- glyphs
# Glyphs are drawn in a square box centred in the picture; unit coordinates
# run from -1 to 1 across the box.


def glyph_shape(name, cx, cy, size):
    s = size / 2.0
    w = max(1.2, size * 0.11)

    def P(u, v):
        return cx + u * s, cy + v * s

    def seg(u0, v0, u1, v1, width=w):
        return segment(*P(u0, v0), *P(u1, v1), width)

    def poly(*uv):
        return polygon([P(u, v) for u, v in uv])
    if name == 'close':
        return union(seg(-0.5, -0.5, 0.5, 0.5), seg(-0.5, 0.5, 0.5, -0.5))
    if name == 'minimise':
        return seg(-0.55, 0.35, 0.55, 0.35)
    if name == 'maximise':
        return stroke(round_rect(*P(-0.5, -0.5), *P(0.5, 0.5), 1.0), w)
    if name == 'restore':
        back = stroke(round_rect(*P(-0.25, -0.6), *P(0.6, 0.25), 1.0), w)
        front = round_rect(*P(-0.6, -0.25), *P(0.25, 0.6), 1.0)
        return union(subtract(back, front), stroke(front, w))
    chevrons = {'up': ((-0.5, 0.25), (0, -0.25), (0.5, 0.25)), 'down': ((-0.5, -0.25), (0, 0.25), (0.5, -0.25)),
                'left': ((0.25, -0.5), (-0.25, 0), (0.25, 0.5)), 'right': ((-0.25, -0.5), (0.25, 0), (-0.25, 0.5))}
    if name.startswith('arrow-'):
        a, b, c = chevrons[name[6:]]
        return union(seg(*a, *b), seg(*b, *c))
    triangles = {'up': ((-0.55, 0.3), (0.55, 0.3), (0, -0.3)), 'down': ((-0.55, -0.3), (0.55, -0.3), (0, 0.3)),
                 'left': ((0.3, -0.55), (0.3, 0.55), (-0.3, 0)), 'right': ((-0.3, -0.55), (-0.3, 0.55), (0.3, 0))}
    if name.startswith('triangle-'):
        return poly(*triangles[name[9:]])
    if name == 'check':
        return union(seg(-0.55, 0.0, -0.15, 0.4, w * 1.3), seg(-0.15, 0.4, 0.55, -0.4, w * 1.3))
    if name == 'plus':
        return union(seg(-0.55, 0, 0.55, 0), seg(0, -0.55, 0, 0.55))
    if name == 'minus':
        return seg(-0.55, 0, 0.55, 0)
    if name == 'dot':
        return circle(cx, cy, s * 0.45)
    if name == 'help':
        return union(arc(*P(0, -0.25), s * 0.35, 180, 45, w), seg(0.25, 0.0, 0.0, 0.18), seg(0.0, 0.18, 0.0, 0.32),
                     circle(*P(0, 0.62), w * 0.75))
    if name == 'info':
        return union(circle(*P(0, -0.5), w * 0.8), seg(0, -0.15, 0, 0.6, w * 1.2))
    if name == 'warning':
        tri = stroke(poly((0, -0.8), (0.85, 0.7), (-0.85, 0.7)), w)
        return union(tri, seg(0, -0.3, 0, 0.2), circle(*P(0, 0.45), w * 0.7))
    if name == 'power':
        return union(arc(cx, cy, s * 0.6, -60, 240, w), seg(0, -0.85, 0, -0.1))
    if name == 'wifi':
        parts = [circle(*P(0, 0.6), w * 0.9)]
        for r in (0.45, 0.85, 1.25):
            parts.append(arc(*P(0, 0.6), s * r * 0.8, 225, 315, w))
        return union(*parts)
    if name == 'sound':
        body = poly((-0.8, -0.25), (-0.45, -0.25), (-0.05, -0.6), (-0.05, 0.6), (-0.45, 0.25), (-0.8, 0.25))
        return union(body, arc(*P(0.05, 0), s * 0.35, -45, 45, w), arc(*P(0.05, 0), s * 0.7, -50, 50, w))
    if name == 'display':
        screen = stroke(round_rect(*P(-0.85, -0.7), *P(0.85, 0.4), 1.5), w)
        return union(screen, seg(0, 0.4, 0, 0.65), seg(-0.4, 0.7, 0.4, 0.7))
    if name == 'battery':
        shell = stroke(round_rect(*P(-0.85, -0.45), *P(0.65, 0.45), 1.5), w)
        return union(shell, round_rect(*P(0.68, -0.18), *P(0.85, 0.18), 1.0),
                     round_rect(*P(-0.65, -0.25), *P(0.2, 0.25), 0.5))
    if name == 'gear':
        teeth = [segment(*P(0.55 * math.cos(a), 0.55 * math.sin(a)), *P(0.85 * math.cos(a), 0.85 * math.sin(a)),
                         w * 1.8) for a in (i * math.pi / 4 for i in range(8))]
        return union(stroke(circle(cx, cy, s * 0.5), w * 1.6), *teeth)
    if name == 'keyboard':
        keys = [round_rect(*P(u - 0.1, v - 0.1), *P(u + 0.1, v + 0.1), 0.5)
                for u in (-0.55, -0.2, 0.15, 0.5) for v in (-0.2, 0.15)]
        return union(stroke(round_rect(*P(-0.9, -0.55), *P(0.9, 0.55), 2.0), w),
                     seg(-0.35, 0.42, 0.35, 0.42), *keys)
    if name == 'bolt':
        return poly((0.15, -0.9), (-0.5, 0.1), (-0.05, 0.1), (-0.2, 0.9), (0.5, -0.15), (0.05, -0.15))
    if name == 'shield':
        return poly((0, -0.85), (0.7, -0.55), (0.6, 0.25), (0, 0.85), (-0.6, 0.25), (-0.7, -0.55))
    if name == 'network':
        return union(stroke(round_rect(*P(-0.3, -0.85), *P(0.3, -0.35), 1.0), w), seg(0, -0.35, 0, 0.1),
                     seg(-0.6, 0.1, 0.6, 0.1), seg(-0.6, 0.1, -0.6, 0.4), seg(0.6, 0.1, 0.6, 0.4),
                     stroke(round_rect(*P(-0.85, 0.4), *P(-0.35, 0.85), 1.0), w),
                     stroke(round_rect(*P(0.35, 0.4), *P(0.85, 0.85), 1.0), w))
    if name == 'padlock':
        shackle = union(arc(*P(0, -0.3), s * 0.45, 180, 360, w * 1.4), seg(-0.45, -0.3, -0.45, 0.05, w * 1.4),
                        seg(0.45, -0.3, 0.45, 0.05, w * 1.4))
        return union(shackle, round_rect(*P(-0.8, 0.0), *P(0.8, 1.0), 1.0))
    if name == 'connected':  # a tick in a ring: the network in use
        return union(stroke(circle(cx, cy, s * 0.85), w),
                     seg(-0.42, 0.0, -0.12, 0.3, w * 1.2), seg(-0.12, 0.3, 0.42, -0.3, w * 1.2))
    raise ValueError('unknown glyph %r' % name)


# ---------------------------------------------------------------- roles


def opt_color(opts, key, default):
    return parse_color(opts[key]) if key in opts else default


def opt_float(opts, key, default):
    return float(opts[key]) if key in opts else default


def draw_glyph(cv, opts, color, size=None):
    if 'glyph' not in opts:
        return
    box = size if size is not None else min(cv.w, cv.h) * opt_float(opts, 'glyph_scale', 0.5)
    cx = cv.w / 2.0 + opt_float(opts, 'glyph_dx', 0)
    cy = cv.h / 2.0 + opt_float(opts, 'glyph_dy', 0)
    cv.paint(glyph_shape(opts['glyph'], cx, cy, box), color)


def role_fill(cv, opts, state):
    """A solid or vertically shaded area (frame pieces, bands, lines);
    face=none leaves the area transparent around its line."""
    top = opt_color(opts, 'color', WHITE)
    bottom = opt_color(opts, 'color2', top)
    r = opt_float(opts, 'radius', 0)
    if opts.get('face') != 'none':
        cv.paint(round_rect(0, 0, cv.w, cv.h, r), None, gradient=(top, bottom, 0, cv.h))
    if 'line' in opts:  # lines along edges: line=top|bottom|left|right[+...], line_width=N (1)
        lc = opt_color(opts, 'line_color', mix(top, BLACK, 0.25))
        n = int(opt_float(opts, 'line_width', 1))
        for side in opts['line'].split('+'):
            edge = {'top': (0, 0, cv.w, n), 'bottom': (0, cv.h - n, cv.w, cv.h),
                    'left': (0, 0, n, cv.h), 'right': (cv.w - n, 0, cv.w, cv.h)}[side]
            cv.paint(round_rect(*edge, 0), lc)


def role_bands(cv, opts, state):
    """Vertical bands from the left: bands=WIDTH:#RRGGBB,... (pictures whose
    parts must be told apart, such as three-part faces)."""
    x = 0
    for band in opts.get('bands', '').split(','):
        width, color = band.split(':')
        cv.paint(round_rect(x, 0, x + int(width), cv.h, 0), parse_color(color), hard=True)
        x += int(width)


def role_button(cv, opts, state):
    """A rounded face with an optional glyph; the state shades the face."""
    base = opt_color(opts, 'color', parse_color('2B7CD3'))
    fg = opt_color(opts, 'fg', WHITE)
    r = opt_float(opts, 'radius', min(cv.h, cv.w) * 0.18)
    face = state_color(base if state != 'checked' else mix(base, BLACK, 0.1), state)
    inset = 0.5
    cv.paint(round_rect(inset, inset, cv.w - inset, cv.h - inset, r), None,
             gradient=(mix(face, WHITE, 0.06), mix(face, BLACK, 0.04), 0, cv.h))
    if opts.get('border', '0') != '0':
        cv.paint(stroke(round_rect(inset, inset, cv.w - inset, cv.h - inset, r), 1.0), mix(face, BLACK, 0.2))
    draw_glyph(cv, opts, fg if state != 'disabled' else mix(fg, face, 0.45))


def role_caption_button(cv, opts, state):
    """A flat caption button: glyph only, a tint behind it on hover/press
    (red for a close button)."""
    fg = opt_color(opts, 'fg', WHITE)
    tint = opt_color(opts, 'tint', parse_color('E04343') if opts.get('glyph') == 'close' else WHITE)
    if state == 'hover':
        cv.paint(round_rect(0, 0, cv.w, cv.h, opt_float(opts, 'radius', 0)), tint,
                 alpha=0.9 if opts.get('glyph') == 'close' else 0.18)
    elif state == 'pressed':
        cv.paint(round_rect(0, 0, cv.w, cv.h, opt_float(opts, 'radius', 0)), mix(tint, BLACK, 0.2),
                 alpha=0.95 if opts.get('glyph') == 'close' else 0.3)
    color = fg if state != 'disabled' else mix(fg, BLACK, 0.45)
    draw_glyph(cv, opts, color, size=min(cv.w, cv.h) * opt_float(opts, 'glyph_scale', 0.42))


def role_check(cv, opts, state):
    """A check box; state unchecked, checked, hover, hover-checked, pressed
    or disabled."""
    accent = opt_color(opts, 'color', parse_color('2B7CD3'))
    m = 1.5
    box = round_rect(m, m, cv.w - m, cv.h - m, opt_float(opts, 'radius', 3))
    checked = state in ('checked', 'hover-checked')
    if state == 'disabled':
        cv.paint(box, parse_color('EDEDED'))
        cv.paint(stroke(box, 1.2), parse_color('BDBDBD'))
        return
    if checked:
        cv.paint(box, state_color(accent, 'hover' if state == 'hover-checked' else 'normal'))
        cv.paint(glyph_shape('check', cv.w / 2.0, cv.h / 2.0, min(cv.w, cv.h) * 0.62), WHITE)
        return
    cv.paint(box, parse_color('F4F4F4') if state == 'pressed' else WHITE)
    edge = accent if state in ('hover', 'pressed') else parse_color('8A8A8A')
    cv.paint(stroke(box, 1.3), edge)


def role_radio(cv, opts, state):
    accent = opt_color(opts, 'color', parse_color('2B7CD3'))
    r = min(cv.w, cv.h) / 2.0 - 1.5
    ring = circle(cv.w / 2.0, cv.h / 2.0, r)
    if state == 'disabled':
        cv.paint(ring, parse_color('EDEDED'))
        cv.paint(stroke(ring, 1.2), parse_color('BDBDBD'))
        return
    cv.paint(ring, WHITE)
    cv.paint(stroke(ring, 1.3), accent if state != 'normal' else parse_color('8A8A8A'))
    if state in ('checked', 'hover-checked'):
        cv.paint(circle(cv.w / 2.0, cv.h / 2.0, r * 0.5), accent)


def role_switch(cv, opts, state):
    """A slide switch: part=track (state on/off/disabled) or part=knob."""
    accent = opt_color(opts, 'color', parse_color('2B7CD3'))
    if opts.get('part', 'track') == 'knob':
        r = min(cv.w, cv.h) / 2.0 - 1
        cv.paint(circle(cv.w / 2.0, cv.h / 2.0 + 0.6, r), BLACK, alpha=0.18)
        cv.paint(circle(cv.w / 2.0, cv.h / 2.0, r - 0.5), WHITE)
        cv.paint(stroke(circle(cv.w / 2.0, cv.h / 2.0, r - 0.5), 1.0), parse_color('C4C4C4'))
        return
    track = round_rect(1, 1, cv.w - 1, cv.h - 1, (cv.h - 2) / 2.0)
    color = accent if state == 'on' else parse_color('BFBFBF')
    if state == 'disabled':
        color = parse_color('DDDDDD')
    cv.paint(track, color)
    if opts.get('with_knob', '1') == '1':
        r = (cv.h - 2) / 2.0 - 2.5
        kx = cv.w - 1 - 2.5 - r if state == 'on' else 1 + 2.5 + r
        cv.paint(circle(kx, cv.h / 2.0, r), WHITE)


def role_slider(cv, opts, state):
    """part=track, fill (the part left of the thumb) or thumb."""
    accent = opt_color(opts, 'color', parse_color('2B7CD3'))
    part = opts.get('part', 'track')
    vertical = cv.h > cv.w
    if part == 'thumb':
        r = min(cv.w, cv.h) / 2.0 - 1
        face = state_color(WHITE if state != 'pressed' else parse_color('EEEEEE'), 'normal')
        cv.paint(circle(cv.w / 2.0, cv.h / 2.0 + 0.6, r), BLACK, alpha=0.2)
        cv.paint(circle(cv.w / 2.0, cv.h / 2.0, r - 0.5), face)
        cv.paint(stroke(circle(cv.w / 2.0, cv.h / 2.0, r - 0.5), 1.2), state_color(accent, state))
        return
    t = opt_float(opts, 'thickness', 4)
    color = state_color(accent, state) if part == 'fill' else opt_color(opts, 'track', parse_color('D2D2D2'))
    if vertical:
        bar = round_rect(cv.w / 2.0 - t / 2, 0, cv.w / 2.0 + t / 2, cv.h, t / 2)
    else:
        bar = round_rect(0, cv.h / 2.0 - t / 2, cv.w, cv.h / 2.0 + t / 2, t / 2)
    cv.paint(bar, color)


def role_scroll(cv, opts, state):
    """Scroll bar pieces: part=track, thumb or arrow (glyph=triangle-...)."""
    face = opt_color(opts, 'color', parse_color('CACACA'))
    part = opts.get('part', 'track')
    if part == 'track':
        cv.paint(round_rect(0, 0, cv.w, cv.h, 0), opt_color(opts, 'track', mix(face, WHITE, 0.6)))
        return
    if part == 'thumb':
        m = opt_float(opts, 'margin', 4)
        vertical = cv.h >= cv.w
        r = (cv.w - 2 * m) / 2.0 if vertical else (cv.h - 2 * m) / 2.0
        rect = (m, 1, cv.w - m, cv.h - 1) if vertical else (1, m, cv.w - 1, cv.h - m)
        cv.paint(round_rect(*rect, r), state_color(mix(face, BLACK, 0.25), state))
        return
    cv.paint(round_rect(0, 0, cv.w, cv.h, 0), opt_color(opts, 'track', mix(face, WHITE, 0.6)))
    if state in ('hover', 'pressed'):
        cv.paint(round_rect(1, 1, cv.w - 1, cv.h - 1, 2), state_color(face, state))
    draw_glyph(cv, opts, state_color(mix(face, BLACK, 0.45), 'disabled' if state == 'disabled' else 'normal'),
               size=min(cv.w, cv.h) * 0.45)


def role_signal(cv, opts, state):
    """Signal strength: four bars rising to the right, the first bars=N in
    `color`, the others in `empty`."""
    filled = int(opts.get('bars', '4'))
    color = opt_color(opts, 'color', parse_color('2B7CD3'))
    empty = opt_color(opts, 'empty', parse_color('D0D0D0'))
    step = cv.w / 4.0
    for i in range(4):
        x0 = i * step + 0.5
        top = cv.h - (i + 1) * cv.h / 4.0
        cv.paint(round_rect(x0, top, x0 + step - 1.5, cv.h, 0), color if i < filled else empty, hard=True)


def role_progress(cv, opts, state):
    """part=track or fill of a horizontal bar."""
    accent = opt_color(opts, 'color', parse_color('2B7CD3'))
    r = opt_float(opts, 'radius', cv.h / 2.0)
    if opts.get('part', 'track') == 'fill':
        cv.paint(round_rect(0, 0, cv.w, cv.h, r), None,
                 gradient=(mix(accent, WHITE, 0.12), mix(accent, BLACK, 0.08), 0, cv.h))
    else:
        cv.paint(round_rect(0, 0, cv.w, cv.h, r), opt_color(opts, 'track', parse_color('E3E3E3')))


def role_icon(cv, opts, state):
    """A pictogram (glyph=...) in `color`, optionally on a round badge
    (badge=#RRGGBB)."""
    color = opt_color(opts, 'color', parse_color('2B7CD3'))
    if 'badge' in opts:
        cv.paint(circle(cv.w / 2.0, cv.h / 2.0, min(cv.w, cv.h) / 2.0 - 0.5), parse_color(opts['badge']))
    draw_glyph(cv, opts, state_color(color, state), size=min(cv.w, cv.h) * opt_float(opts, 'glyph_scale', 0.78))


def role_logo(cv, opts, state):
    """The product mark: a shaded rounded square with a ring and a spark
    (in fg)."""
    a = opt_color(opts, 'color', parse_color('2B7CD3'))
    b = opt_color(opts, 'color2', parse_color('1BA39C'))
    fg = opt_color(opts, 'fg', WHITE)
    s = min(cv.w, cv.h)
    cv.paint(round_rect(0.5, 0.5, cv.w - 0.5, cv.h - 0.5, s * 0.24), None, gradient=(a, b, 0, cv.h))
    cx, cy = cv.w / 2.0, cv.h / 2.0
    cv.paint(arc(cx, cy, s * 0.26, -20, 290, max(1.2, s * 0.11)), fg)
    cv.paint(circle(cx + s * 0.24, cy - s * 0.12, max(0.9, s * 0.07)), fg)


def role_region(cv, opts, state):
    """A window shape: near-black (cut away; cut=#RRGGBB for another key
    colour) outside a rounded rectangle, the face colour inside, an optional
    title band and hairline border."""
    face = opt_color(opts, 'color', WHITE)
    cut = opt_color(opts, 'cut', BLACK)
    r = opt_float(opts, 'radius', 8)
    inset = opt_float(opts, 'inset', 0)
    shape = round_rect(inset, inset, cv.w - inset, cv.h - inset, r)
    for p in cv.px:
        p[:] = [cut[0], cut[1], cut[2], 1.0]
    cv.paint(shape, face, hard=True)
    band = opt_float(opts, 'band', 0)
    if band > 0:
        band_color = opt_color(opts, 'band_color', parse_color('2B7CD3'))
        band_shape = (lambda px, py, f=shape[0]: max(f(px, py), py - band)), shape[1]
        cv.paint(band_shape, band_color, hard=True)
    if 'border' in opts:
        inner = round_rect(inset + 0.5, inset + 0.5, cv.w - inset - 0.5, cv.h - inset - 0.5, max(0, r - 0.5))
        cv.paint(stroke(inner, 1.0), parse_color(opts['border']))
        # The border's soft outer edge must not lighten what is cut away.
        cv.paint(((lambda px, py, g=shape[0]: -g(px, py)), (0, 0, cv.w, cv.h)), cut, hard=True)


def role_spinner(cv, opts, state):
    """Frame `frame` of `frames` of a busy indicator: a ring of dots with a
    bright head and a fading tail."""
    color = opt_color(opts, 'color', parse_color('2B7CD3'))
    frames = int(opts.get('frames', 10))
    frame = int(opts.get('frame', 0))
    dots = 10
    cx, cy = cv.w / 2.0, cv.h / 2.0
    radius = min(cv.w, cv.h) * 0.36
    dot = min(cv.w, cv.h) * 0.07
    head = frame * dots / float(frames)
    for i in range(dots):
        ang = 2 * math.pi * i / dots - math.pi / 2
        behind = (head - i) % dots
        strength = max(0.15, 1.0 - behind / 6.0)
        cv.paint(circle(cx + radius * math.cos(ang), cy + radius * math.sin(ang), dot * (0.7 + 0.3 * strength)),
                 color, alpha=strength)


def role_arc(cv, opts, state):
    """Frame `frame` of `frames` of a busy indicator: an arc of a quarter
    turn with a fading tail, turned by one step per frame."""
    color = opt_color(opts, 'color', parse_color('3CB44B'))
    frames = int(opts.get('frames', 8))
    frame = int(opts.get('frame', 0))
    cx, cy = cv.w / 2.0, cv.h / 2.0
    radius = min(cv.w, cv.h) * opt_float(opts, 'ring', 0.34)
    width = max(1.5, min(cv.w, cv.h) * opt_float(opts, 'thickness', 0.08))
    start = -90 + 360.0 * frame / frames
    sweep = opt_float(opts, 'sweep', 100)
    steps = 6
    for i in range(steps):
        a0 = start + sweep * i / steps
        a1 = start + sweep * (i + 1) / steps + 1
        cv.paint(arc(cx, cy, radius, a0, a1, width), color, alpha=0.25 + 0.75 * (i + 1) / steps)


def role_shadow(cv, opts, state):
    """A soft dark square that fades to transparent at its edges."""
    alpha = opt_float(opts, 'alpha', 0.45)
    soft = opt_float(opts, 'soft', min(cv.w, cv.h) * 0.25)
    box = round_rect(soft, soft, cv.w - soft, cv.h - soft, soft * 0.3)
    for y in range(cv.h):
        for x in range(cv.w):
            d = box[0](x + 0.5, y + 0.5)
            t = 1.0 if d <= 0 else max(0.0, 1.0 - d / soft)
            cv.px[y * cv.w + x] = [0.0, 0.0, 0.0, alpha * t * t]


ROLES = {
    'fill': role_fill,
    'bands': role_bands,
    'button': role_button,
    'caption-button': role_caption_button,
    'check': role_check,
    'radio': role_radio,
    'switch': role_switch,
    'slider': role_slider,
    'scroll': role_scroll,
    'progress': role_progress,
    'signal': role_signal,
    'icon': role_icon,
    'logo': role_logo,
    'region': role_region,
    'spinner': role_spinner,
    'arc': role_arc,
    'shadow': role_shadow,
}

# ---------------------------------------------------------------- table


def strip_comment(line):
    """Drops a comment: a word starting with '#' that is not a value."""
    out = []
    for word in line.split():
        if word.startswith('#') and '=' not in word:
            break
        out.append(word)
    return ' '.join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--table', required=True, action='append',
                        help='a picture table; given again, the tables are read in order as one')
    parser.add_argument('--out', required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    lines = []
    seen = set()
    entries = []
    for table in args.table:
        with open(table, encoding='utf-8') as f:
            table_lines = f.read().splitlines()
        for number, raw in enumerate(table_lines, 1):
            line = strip_comment(raw)
            if not line:
                continue
            words = line.split()
            if len(words) < 5:
                sys.exit('%s:%d: expected: id format width height role [key=value ...]' % (table, number))
            ident, fmt, width, height, role = words[:5]
            opts = dict(w.split('=', 1) for w in words[5:] if '=' in w)
            if role not in ROLES:
                sys.exit('%s:%d: unknown role %r' % (table, number, role))
            if fmt not in ('png', 'bmp', 'bmp32', 'ico'):
                sys.exit('%s:%d: format must be png, bmp, bmp32 or ico' % (table, number))
            if ident in seen:
                sys.exit('%s:%d: id %s given twice' % (table, number, ident))
            seen.add(ident)
            entries.append((ident, fmt, int(width), int(height), role, opts))
    tables = ', '.join(os.path.basename(t) for t in args.table)
    probes = []
    for ident, fmt, width, height, role, opts in entries:
        bg = parse_color(opts['bg']) if 'bg' in opts else None
        if bg is None and fmt == 'bmp':
            bg = WHITE
        if fmt == 'ico':
            canvases = []
            for size in (int(v) for v in opts.get('sizes', str(width)).split(',')):
                cv = Canvas(size, size, bg)
                ROLES[role](cv, opts, opts.get('state', 'normal'))
                canvases.append(cv)
            name = '%s.ico' % ident
            write_ico(os.path.join(args.out, name), canvases)
            lines.append('%s ICON "%s"' % (ident, os.path.abspath(os.path.join(args.out, name))))
            continue
        cv = Canvas(width, height, bg)
        ROLES[role](cv, opts, opts.get('state', 'normal'))
        if 'probe' in opts:
            px, py = (int(v) for v in opts['probe'].split(','))
            if not (0 <= px < width and 0 <= py < height):
                sys.exit('%s: probe of %s lies outside the picture' % (tables, ident))
            r, g, b, a = (round(v * 255) for v in cv.px[py * width + px])
            if a != 255:
                sys.exit('%s: probe of %s is not opaque' % (tables, ident))
            probes.append('    {%s, %d, %d, 0x%02X%02X%02X},' % (ident, px, py, b, g, r))
        if fmt == 'png':
            name = '%s.png' % ident
            write_png(os.path.join(args.out, name), cv)
            lines.append('%s PNG "%s"' % (ident, os.path.abspath(os.path.join(args.out, name))))
        else:
            name = '%s.bmp' % ident
            write_bmp(os.path.join(args.out, name), cv, 32 if fmt == 'bmp32' else 24, bg or WHITE)
            lines.append('%s BITMAP "%s"' % (ident, os.path.abspath(os.path.join(args.out, name))))
    with open(os.path.join(args.out, 'art.rc'), 'w', encoding='utf-8') as f:
        f.write('// Generated from %s; do not edit.\n' % tables)
        f.write('\n'.join(lines) + '\n')
    with open(os.path.join(args.out, 'art_probes.h'), 'w', encoding='utf-8') as f:
        f.write('// Generated from %s; do not edit.\n' % tables)
        f.write('// {picture id, x, y, COLORREF} of each probe pixel.\n')
        f.write('#pragma once\n\nstruct ArtProbe {\n    unsigned id;\n    int x, y;\n    unsigned long colour;\n};\n')
        f.write('inline constexpr ArtProbe kArtProbes[] = {\n%s\n    {0, 0, 0, 0},\n};\n' % '\n'.join(probes))


if __name__ == '__main__':
    main()

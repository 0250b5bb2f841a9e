#!/usr/bin/env python3
"""Reference model of the texture generators and filters, written straight from their formulas.

Reads a job file; each line is `op input output seed arg...`: the 256 x 256 RGBA buffer (raw bytes,
buffer row 0 first) in `input`, the pattern seed before the call, and the method's arguments (floats as
`f` and the exact value of their single-precision slot). Writes the expected buffer to `output`.
Slow and plain on purpose: loops where the formulas are sequential, numpy only where a formula is the
same for every pixel and exact in doubles.
"""
import math
import sys

import numpy as np

W = H = 256
MX = MY = 255
PI = math.pi


def f32(x):
    return float(np.float32(x))


def rnd(x):
    """Nearest integer with halves to even; saturating; NaN is 0."""
    if x != x:
        return 0
    if x >= 2147483647.0:
        return 2147483647
    if x <= -2147483648.0:
        return -2147483648
    return int(round(x))


def byte(x):
    return min(255, max(0, rnd(x)))


class Seed:
    def __init__(self, value):
        self.value = value & 0xFFFFFFFF

    def next(self):
        self.value = (self.value * 22695477) % (1 << 32)
        return self.value >> 16


# ---- colour ----

def rgb_to_hsv(r, g, b):
    value = max(r, g, b)
    m = min(r, g, b)
    s = (value - m) / value if value != 0 else 0.0
    if s == 0:
        return -1.0, s, value
    d = value - m
    if r == value:
        h = (g - b) / d
    elif g == value:
        h = 2 + (b - r) / d
    else:
        h = 4 + (r - g) / d
    h *= 60
    while h < 0:
        h += 360
    while h >= 360:
        h -= 360
    return h, s, value


def hsv_to_rgb(h, s, value):
    while h < 0:
        h += 360
    while h >= 360:
        h -= 360
    if s == 0:
        return value, value, value
    hs = h * f32(0.016666668)
    i = int(hs)
    f = hs - i
    if i == 6:  # the single-precision sixtieth is slightly large: sector 6 is sector 0
        i = 0
    p = value * (1 - s)
    q = value * (1 - s * f)
    t = value * (1 - s * (1 - f))
    return [(value, t, p), (q, value, p), (p, value, t), (p, q, value), (t, p, value), (value, p, q)][i]


def hsv_op(img, change):
    out = img.copy()
    cache = {}
    for v in range(H):
        for u in range(W):
            key = (int(img[v, u, 0]), int(img[v, u, 1]), int(img[v, u, 2]))
            if key not in cache:
                h, s, val = rgb_to_hsv(float(key[0]), float(key[1]), float(key[2]))
                h, s, val = change(h, s, val)
                cache[key] = tuple(byte(c) for c in hsv_to_rgb(h, s, val))
            out[v, u, 0:3] = cache[key]
    return out


def clamp(x, lo, hi):
    return min(hi, max(lo, x))


def adjusthsv(img, seed, a, b, c):
    return hsv_op(img, lambda h, s, v: (h + a, clamp(s + b, 0.0, 1.0), clamp(v + c, 0.0, 255.0)))


def scalehsv(img, seed, a, b, c):
    return hsv_op(img, lambda h, s, v: (h * a, clamp(s * b, 0.0, 1.0), clamp(v * c, 0.0, 255.0)))


def per_channel(img, fns):
    out = img.copy()
    for ch in range(3):
        table = np.array([fns[ch](x) for x in range(256)], dtype=np.int64)
        out[:, :, ch] = table[img[:, :, ch]]
    return out


def adjustrgb(img, seed, a, b, c):
    return per_channel(img, [lambda x, k=k: rnd(clamp(x + k, 0.0, 255.0)) for k in (a, b, c)])


def scalergb(img, seed, a, b, c):
    return per_channel(img, [lambda x, k=k: rnd(clamp(x * k, 0.0, 255.0)) for k in (a, b, c)])


def invert(img, seed):
    return per_channel(img, [lambda x: 255 - x] * 3)


def sinergb(img, seed, a, b, c):
    return per_channel(img, [lambda x, k=k: rnd(127.5 * (1 + math.sin(x * PI * k / 500))) for k in (a, b, c)])


def equalize(img, stretch):
    n = W * H
    fns = []
    for ch in range(3):
        count = [0] * 256
        for x, k in zip(*np.unique(img[:, :, ch], return_counts=True)):
            count[int(x)] = int(k)
        if stretch:
            lo = next((i for i in range(255) if count[i] > 0), 255)
            hi = next((i for i in range(255, -1, -1) if count[i] > 0), 0)
            total, span = f32(lo), hi - lo
        else:
            total, span = 0.0, 255
        table = []
        for i in range(256):
            total = f32(total + count[i] * span / n)
            table.append(rnd(total))
        fns.append(lambda x, t=table: t[x])
    return per_channel(img, fns)


def equalizefull(img, seed):
    return equalize(img, False)


def equalizestretch(img, seed):
    return equalize(img, True)


# ---- 3 x 3 filters ----

def neighbours(img):
    """N[(du, dv)]: the copy's channel planes at (u + du, v + dv), wrapping."""
    c = img[:, :, 0:3].astype(np.int64)
    return {(du, dv): np.roll(c, shift=(-dv, -du), axis=(0, 1)) for du in (-1, 0, 1) for dv in (-1, 0, 1)}


def with_alpha(img, rgb):
    out = img.copy()
    out[:, :, 0:3] = rgb
    return out


def blur(img, seed):
    N = neighbours(img)
    s = (N[-1, -1] + 2 * N[0, -1] + N[1, -1] + 2 * N[-1, 0] + 4 * N[0, 0] + 2 * N[1, 0] + N[-1, 1] + 2 * N[0, 1]
         + N[1, 1])
    return with_alpha(img, s >> 4)


def sharpen(img, seed):
    N = neighbours(img)
    s = ((5 * N[0, 0]) // 2 - (N[-1, -1] + N[1, -1] + N[-1, 1] + N[1, 1]) // 8
         - (N[-1, 0] + N[1, 0] + N[0, -1] + N[0, 1]) // 4)
    return with_alpha(img, np.clip(s, 0, 255))


def edgehorizontal(img, seed):
    N = neighbours(img)
    g = (N[-1, -1] + 2 * N[0, -1] + N[1, -1]) - (N[-1, 1] + 2 * N[0, 1] + N[1, 1])
    return with_alpha(img, np.minimum(255, 2 * np.abs(g)))


def edgevertical(img, seed):
    N = neighbours(img)
    g = (N[-1, -1] + 2 * N[-1, 0] + N[-1, 1]) - (N[1, -1] + 2 * N[1, 0] + N[1, 1])
    return with_alpha(img, np.minimum(255, 2 * np.abs(g)))


def emboss(img, seed):
    N = neighbours(img)
    gx = 128 + N[1, -1] + N[1, 0] + N[1, 1] - N[-1, -1] - N[-1, 0] - N[-1, 1]
    gy = 128 + N[-1, 1] + N[0, 1] + N[1, 1] - N[-1, -1] - N[0, -1] - N[1, -1]
    return with_alpha(img, np.minimum(255, np.rint(np.sqrt((gx * gx + gy * gy).astype(np.float64)))).astype(np.int64))


def sculpture(img, seed):
    N = neighbours(img)
    gx = N[-1, -1] + 2 * N[-1, 0] + N[-1, 1] - N[1, -1] - 2 * N[1, 0] - N[1, 1]
    gy = N[-1, -1] + 2 * N[0, -1] + N[1, -1] - N[-1, 1] - 2 * N[0, 1] - N[1, 1]
    out = np.zeros_like(gx)
    for idx in np.ndindex(gx.shape):
        x, y = int(gx[idx]), int(gy[idx])
        if x != 0:
            out[idx] = rnd(255 / (2 * PI) * math.atan(y / x) + (127.5 if x > 0 else 0)) & 0xFF
        else:
            out[idx] = 196 if y > 0 else 128 if y == 0 else 64
    return with_alpha(img, out)


def dilate(img, seed):
    return with_alpha(img, np.max(np.stack(list(neighbours(img).values())), axis=0))


def erode(img, seed):
    return with_alpha(img, np.min(np.stack(list(neighbours(img).values())), axis=0))


def median(img, seed):
    # A descending list of five, all 0; the first neighbour goes straight into the first entry, every
    # further one is inserted in order when it is larger than the last entry; the result is the last.
    values = list(neighbours(img).values())
    lst = [values[0]] + [np.zeros_like(values[0]) for _ in range(4)]
    for x in values[1:]:
        larger = x > lst[4]
        new = [lst[0].copy()]
        new[0] = np.where(larger, np.maximum(lst[0], x), lst[0])
        for k in range(1, 5):
            new.append(np.where(larger, np.maximum(lst[k], np.minimum(lst[k - 1], x)), lst[k]))
        lst = new
    return with_alpha(img, lst[4])


# ---- remaps ----

def cosine_mix(copy, x0, y0, fx, fy):
    wx = f32(0.5 * (1 - math.cos(PI * fx)))
    wy = f32(0.5 * (1 - math.cos(PI * fy)))
    a = copy[y0 & MY, x0 & MX]
    b = copy[y0 & MY, (x0 + 1) & MX]
    c = copy[(y0 + 1) & MY, x0 & MX]
    d = copy[(y0 + 1) & MY, (x0 + 1) & MX]
    out = [0, 0, 0, 255]
    for ch in range(3):
        out[ch] = byte((1 - wx) * (1 - wy) * int(a[ch]) + wx * (1 - wy) * int(b[ch]) + (1 - wx) * wy * int(c[ch])
                       + wx * wy * int(d[ch]))
    return out


def sample(copy, x, y):
    x0, y0 = rnd(x), rnd(y)
    return cosine_mix(copy, x0, y0, x - x0, y - y0)


def each(img, fn):
    out = img.copy()
    for v in range(H):
        for u in range(W):
            out[v, u] = fn(u, v)
    return out


def movedistort(img, seed, dx, dy):
    return np.roll(img, shift=(-dy, -dx), axis=(0, 1))


def noise(img, seed, s, strength):
    gen = Seed(s)
    shift = (16 - strength) % 32

    def pick(u, v):
        ox = gen.next() - 32767
        oy = gen.next() - 32767
        if shift:
            ox >>= shift
            oy >>= shift
        return img[(v + oy) & MY, (u + ox) & MX]
    return each(img, pick)


def logpolar(img, seed):
    k = 2 * PI / H

    def pick(u, v):
        r = math.exp(k * v)
        th = k * u
        return sample(img, r * math.cos(th) + W / 2, r * math.sin(th) + H / 2)
    return each(img, pick)


def sinedistort(img, seed, a, b, c, d):
    return each(img, lambda u, v: sample(img, u + b * math.sin(v * a / 1000), v + d * math.sin(u * c / 1000)))


def tunnel(img, seed, depth):
    prev = [0, 0, 0.0, 0.0]

    def pick(u, v):
        dx, dy = u - W // 2, v - H // 2
        if dx != 0:
            th = math.atan(dy / dx)
            sx = th * W / (2 * PI) + (W // 2 if dx > 0 else 0)
            sy = abs(512 * depth * math.cos(th) / dx)
            x0, y0 = rnd(sx), rnd(sy)
            prev[:] = [x0, y0, sx - x0, sy - y0]
        return cosine_mix(img, *prev)
    return each(img, pick)


def twirl(img, seed, a, b):
    def pick(u, v):
        dx, dy = u - W // 2, v - H // 2
        d = W // 2 - math.sqrt(dx * dx + dy * dy)
        if d <= 0:
            p = list(img[v, u])
            p[3] = 255
            return p
        phi = d * d * a / (b * math.sqrt(H * W * 2))
        sx = math.cos(phi) * dx - math.sin(phi) * dy + W // 2
        sy = math.sin(phi) * dx + math.cos(phi) * dy + H // 2
        return sample(img, sx, sy)
    return each(img, pick)


def kaleidoscope(img, seed, q):
    out = img.copy()
    s = q - 1
    cmod = lambda a, m: int(math.fmod(a, m))  # the remainder takes the dividend's sign
    for step in (s, cmod(s + 1, 4), cmod(s + 2, 4)):
        for v in range(H):
            for u in range(W // 2):
                if step == 0 and v < H // 2:
                    out[v, MX - u] = out[v, u]
                elif step == 1 and v < H // 2:
                    out[MY - v, W // 2 + u] = out[v, W // 2 + u]
                elif step == 2 and v >= H // 2:
                    out[v, u] = out[v, MX - u]
                elif step == 3 and v < H // 2:
                    out[v, u] = out[MY - v, u]
    return out


def maketilable(img, seed, n):
    hw, hh = W // 2, H // 2
    t = (hw - n) ** 2
    g = hh * hw - t
    k = 0.75 / g if g != 0 else 0.75 / 0.00001
    out = img.copy()
    for v in range(H):
        for u in range(W):
            d = (u - hw) ** 2 + (v - hh) ** 2 - t
            if d <= 0:
                continue
            dk = d * k
            own, mirror = (1 - dk, dk * 0.333333) if dk <= 0.75 else (0.25, 0.25)
            for ch in range(3):
                m = int(img[MY - v, MX - u, ch]) + int(img[v, MX - u, ch]) + int(img[MY - v, u, ch])
                out[v, u, ch] = byte(own * int(img[v, u, ch]) + mirror * m)
    return out


def tile(img, seed):
    out = np.zeros_like(img)
    for v in range(H):
        for u in range(W):
            a, b = (2 * u) & MX, (2 * v) & MY
            for ch in range(3):
                out[v, u, ch] = (int(img[b, a, ch]) + int(img[b, a + 1, ch]) + int(img[b + 1, a, ch])
                                 + int(img[b + 1, a + 1, ch])) >> 2
            out[v, u, 3] = 255
    return out


# ---- generators ----

def grey_image(values):
    out = np.zeros((H, W, 4), dtype=np.int64)
    out[:, :, 0] = out[:, :, 1] = out[:, :, 2] = values
    out[:, :, 3] = 255
    return out


def blobs(img, seed, s, count, coloured):
    gen = Seed(s)
    n = min(16, max(1, count))
    bl = []
    amp = lambda: 150 * ((gen.next() & 255) * f32(0.003921569) + 0.1)
    for _ in range(n):
        cx = ((W * gen.next()) // 256) & MX
        cy = ((H * gen.next()) // 256) & MY
        ar = amp()
        ag, ab = (amp(), amp()) if coloured else (0.0, 0.0)
        bl.append((cx, cy, ar, ag, ab))
    k = 1 / (W * H * f32(0.333333))
    c3, c2, c1 = f32(-0.444444), f32(1.888888), f32(-2.444444)
    V, U = np.mgrid[0:H, 0:W].astype(np.float64)
    sums = [np.zeros((H, W)), np.zeros((H, W)), np.zeros((H, W))]
    for cx, cy, ar, ag, ab in bl:
        du, dv = cx - U, cy - V
        d = k * (du * du + dv * dv)
        f = c3 * d * d * d + c2 * d * d + c1 * d + 1
        sums[0] += ar * f
        sums[1] += ag * f
        sums[2] += ab * f
    chans = [np.rint(np.clip(x, 0, 255)).astype(np.int64) for x in sums]
    out = grey_image(chans[0])
    if coloured:
        out[:, :, 1], out[:, :, 2] = chans[1], chans[2]
    return out


def particle(img, seed, size):
    hw, hh = W // 2, H // 2
    h = 180 * (100 / size)
    V, U = np.mgrid[0:H, 0:W].astype(np.float64)
    x, y = (U - hw) / hw, (V - hh) / hh
    r = np.sqrt(x * x + y * y)
    return grey_image(np.rint(np.clip(255 - r * h, 0, 255)).astype(np.int64))


def sineplasma(img, seed, a, b, c):
    su = [math.sin(u * a / 1000) for u in range(W)]
    sv = [math.sin(v * b / 1000) for v in range(H)]
    vals = np.array([[rnd((c / 256) * (63.5 * su[u] + 63.5 * sv[v] + 127)) & 0xFF for u in range(W)] for v in range(H)])
    return grey_image(vals)


def colour_of(c):
    c &= 0xFFFFFFFF
    return [c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24]


def checkerboard(img, seed, c1, c2, cw, ch):
    out = img.copy()
    for v in range(H):
        for u in range(W):
            out[v, u] = colour_of(c1 if (u // cw + v // ch) % 2 == 0 else c2)
    return out


def cellmachine(img, seed, s, rule):
    gen = Seed(s)
    cells = np.zeros((H, W), dtype=np.int64)
    for u in range(W):
        if gen.next() >> 10 == 0:
            cells[0, u] = 1
    for v in range(1, H):
        for u in range(W):
            n = cells[v - 1, (u - 1) & MX] + 2 * cells[v - 1, u] + 4 * cells[v - 1, (u + 1) & MX]
            if (rule >> int(n)) & 1:
                cells[v, u] = 1
    out = np.zeros((H, W, 4), dtype=np.int64)
    for ch in range(4):
        out[:, :, ch] = cells * 255
    return out


def value_noise_layer(gen, step, s, amplitude, coloured):
    """One layer; the corners of a cell are read before the cell is written."""
    t = np.zeros((H, W, 4), dtype=np.int64)
    if s != 0:
        gen.value = s & 0xFFFFFFFF
    mask = (amplitude - 1) & 0xFFFFFFFF
    for v in range(0, H, step):
        for u in range(0, W, step):
            r = mask & gen.next() & 0xFF
            g = b = r
            if coloured:
                g = mask & gen.next() & 0xFF
                b = mask & gen.next() & 0xFF
            t[v, u] = [r, g, b, 255]
    if step > 1:
        inv = f32(1.0 / step)
        weights = [f32(0.5 * (1 - math.cos(PI * f32(i * inv)))) for i in range(step)]
        for v0 in range(0, H, step):
            for u0 in range(0, W, step):
                A = [int(x) for x in t[v0, u0]]
                B = [int(x) for x in t[v0, (u0 + step) & MX]]
                C = [int(x) for x in t[(v0 + step) & MY, u0]]
                D = [int(x) for x in t[(v0 + step) & MY, (u0 + step) & MX]]
                for i in range(step):
                    wy = weights[i]
                    for j in range(step):
                        wx = weights[j]
                        t[(v0 + i) & MY, (u0 + j) & MX] = [
                            byte((1 - wx) * (1 - wy) * A[ch] + wx * (1 - wy) * B[ch] + (1 - wx) * wy * C[ch]
                                 + wx * wy * D[ch]) for ch in range(3)] + [255]
    return t


def subplasma(img, seed, step, s, amplitude, coloured):
    return value_noise_layer(Seed(seed), step, s, amplitude, coloured)


def perlinnoise(img, seed, step, s, amplitude, octaves, persistence, coloured):
    gen = Seed(seed)
    out = value_noise_layer(gen, step, s, 1, coloured)
    a, st = amplitude, step
    for _ in range(octaves - 1):
        a = (a * persistence) >> 8
        if a <= 0:
            break
        st >>= 1
        if st <= 0:
            break
        layer = value_noise_layer(gen, st, 0, a, coloured)
        out[:, :, 0:3] = np.minimum(255, out[:, :, 0:3] + layer[:, :, 0:3])
        out[:, :, 3] = 255
    return out


def main():
    for line in open(sys.argv[1]):
        parts = line.split()
        if not parts:
            continue
        op, src, dst, seed = parts[0], parts[1], parts[2], int(parts[3])
        args = [float(x[1:]) if x.startswith('f') else int(x) for x in parts[4:]]
        raw = np.fromfile(src, dtype=np.uint8).reshape(H, W, 4).astype(np.int64)
        out = globals()[op](raw, seed, *args)
        np.asarray(out, dtype=np.int64).astype(np.uint8).tofile(dst)


if __name__ == "__main__":
    main()

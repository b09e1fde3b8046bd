"""Checks one drawing as wpg decode wrote it: every element of the SVG lies inside its page, and
the render (a PPM flattened on white) is not blank and shows the drawing's own colors.

    drawing_check.py FILE.svg FILE.ppm

Each element's geometry is sampled (path segments, arcs, ellipses, rectangles, images; a text's
anchor) and carried through every transform above it to the page; a point may pass the page by
its stroke's half width and 3% of the page's longer side. Prints one line per fault; exits 1 on any.
"""
import math
import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"


def multiply(m, n):
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2, a * e2 + c * f2 + e, b * e2 + d * f2 + f)


def parse_transform(text):
    m = (1, 0, 0, 1, 0, 0)
    for name, args in re.findall(r"(\w+)\(([^)]*)\)", text or ""):
        v = [float(x) for x in re.findall(NUMBER, args)]
        if name == "matrix":
            n = tuple(v)
        elif name == "rotate":
            t = math.radians(v[0])
            cx, cy = (v[1], v[2]) if len(v) == 3 else (0, 0)
            n = multiply(multiply((1, 0, 0, 1, cx, cy), (math.cos(t), math.sin(t), -math.sin(t), math.cos(t), 0, 0)),
                         (1, 0, 0, 1, -cx, -cy))
        elif name == "translate":
            n = (1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0)
        elif name == "scale":
            n = (v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0)
        else:
            raise ValueError("transform " + name)
        m = multiply(m, n)
    return m


def apply(m, p):
    return (m[0] * p[0] + m[2] * p[1] + m[4], m[1] * p[0] + m[3] * p[1] + m[5])


def arc_points(x0, y0, rx, ry, large, sweep, x1, y1):
    """Samples of an SVG arc (no rotation: the writer rotates through transforms)."""
    if rx == 0 or ry == 0:
        return [(x1, y1)]
    # The center parametrization, as SVG's implementation notes give it.
    dx, dy = (x0 - x1) / 2, (y0 - y1) / 2
    lam = (dx / rx) ** 2 + (dy / ry) ** 2
    if lam > 1:
        rx, ry = rx * math.sqrt(lam), ry * math.sqrt(lam)
    num = rx * rx * ry * ry - rx * rx * dy * dy - ry * ry * dx * dx
    den = rx * rx * dy * dy + ry * ry * dx * dx
    k = math.sqrt(max(0, num / den)) if den else 0
    if large == sweep:
        k = -k
    cx, cy = k * rx * dy / ry + (x0 + x1) / 2, -k * ry * dx / rx + (y0 + y1) / 2
    t0 = math.atan2((y0 - cy) / ry, (x0 - cx) / rx)
    t1 = math.atan2((y1 - cy) / ry, (x1 - cx) / rx)
    span = t1 - t0
    if sweep and span < 0:
        span += 2 * math.pi
    if not sweep and span > 0:
        span -= 2 * math.pi
    return [(cx + rx * math.cos(t0 + span * i / 16), cy + ry * math.sin(t0 + span * i / 16)) for i in range(17)]


def path_points(d):
    tokens = re.findall(r"[MLCZA]|" + NUMBER, d)
    points, i, current = [], 0, (0, 0)
    verb = None
    while i < len(tokens):
        if tokens[i] in "MLCZA":
            verb = tokens[i]
            i += 1
            if verb == "Z":
                continue
        take = {"M": 2, "L": 2, "C": 6, "A": 7}[verb]
        v = [float(x) for x in tokens[i:i + take]]
        i += take
        if verb in "ML":
            current = (v[0], v[1])
            points.append(current)
        elif verb == "C":
            p0, p1, p2, p3 = current, (v[0], v[1]), (v[2], v[3]), (v[4], v[5])
            for s in range(1, 17):
                t = s / 16
                u = 1 - t
                points.append(tuple(u ** 3 * p0[k] + 3 * u * u * t * p1[k] + 3 * u * t * t * p2[k] + t ** 3 * p3[k]
                                    for k in range(2)))
            current = p3
        else:
            points.extend(arc_points(current[0], current[1], v[0], v[1], int(v[3]), int(v[4]), v[5], v[6]))
            current = (v[5], v[6])
    return points


def element_points(element):
    tag = element.tag.replace(SVG, "")
    get = lambda name, default=0.0: float(element.get(name, default))
    if tag == "path":
        return path_points(element.get("d", ""))
    if tag == "ellipse":
        cx, cy, rx, ry = get("cx"), get("cy"), get("rx"), get("ry")
        return [(cx + rx * math.cos(t * math.pi / 16), cy + ry * math.sin(t * math.pi / 16)) for t in range(32)]
    if tag in ("rect", "image"):
        x, y, w, h = get("x"), get("y"), get("width"), get("height")
        return [(x, y), (x + w, y), (x, y + h), (x + w, y + h)]
    if tag == "text":
        return [(get("x"), get("y"))]
    return []


def drawn(node, matrix=(1, 0, 0, 1, 0, 0)):
    """Every element that draws, with its tag and the transform from it to the page."""
    for child in node:
        tag = child.tag.replace(SVG, "")
        if tag in ("defs", "linearGradient", "radialGradient", "pattern", "stop"):
            continue
        m = multiply(matrix, parse_transform(child.get("transform")))
        if tag == "g":
            yield from drawn(child, m)
        else:
            yield child, tag, m


def check_inside(root, name):
    width, height = (float(v) for v in root.get("viewBox").split()[2:4])
    faults = []

    for child, tag, m in drawn(root):
        stroke = 0.0 if child.get("stroke", "none") == "none" else float(child.get("stroke-width", "0"))
        # The stroke's half width on the page, and 3% of the page's longer side: the CD's
        # backgrounds run their boxes up to 2.5% past the page's edge.
        scale = math.sqrt(abs(m[0] * m[3] - m[1] * m[2]))
        slack = stroke * scale / 2 + max(width, height) * 0.03
        for p in element_points(child):
            x, y = apply(m, p)
            if not (-slack <= x <= width + slack and -slack <= y <= height + slack):
                faults.append(f"{name}: a <{tag}> reaches ({x:.0f}, {y:.0f}), outside the page 0 0 {width:.0f} {height:.0f}")
                break
    return faults


def read_ppm(path):
    data = open(path, "rb").read()
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    w, h = int(fields.group(1)), int(fields.group(2))
    return w, h, data[fields.end():]


def check_colors(root, ppm, name):
    """Not blank, and the solid opaque fills that paint most show in the render."""
    w, h, pixels = read_ppm(ppm)
    seen = set(pixels[i:i + 3] for i in range(0, len(pixels), 3))
    if len(seen) < 2:
        return [f"{name}: the render is one color"]
    # Pixels per unit of the page; a stroke narrower than two pixels blends with what is under it.
    per_unit = w / float(root.get("viewBox").split()[2])
    counts = {}

    for child, tag, m in drawn(root):
        wide = float(child.get("stroke-width", "0")) * math.sqrt(abs(m[0] * m[3] - m[1] * m[2])) * per_unit >= 2
        for attribute, opacity, used in (("fill", "fill-opacity", True), ("stroke", "stroke-opacity", wide)):
            value = child.get(attribute, "")
            if used and re.fullmatch(r"#[0-9a-f]{6}", value) and child.get(opacity) is None:
                counts[value] = counts.get(value, 0) + 1
    wanted = sorted(counts, key=lambda c: -counts[c])[:6]
    found = 0
    for color in wanted:
        rgb = bytes(int(color[k:k + 2], 16) for k in (1, 3, 5))
        if any(all(abs(a - b) <= 3 for a, b in zip(key, rgb)) for key in seen):
            found += 1
    # Shapes can cover one another: at least half of the most used colors must show.
    if wanted and found * 2 < len(wanted):
        return [f"{name}: only {found} of the drawing's {len(wanted)} most used colors {wanted} show in the render"]
    return []


def main():
    svg, ppm = sys.argv[1], sys.argv[2]
    root = ET.parse(svg).getroot()
    faults = check_inside(root, svg) + check_colors(root, ppm, svg)
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


main()

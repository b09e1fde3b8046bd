"""Small checks on netpbm files for the end-to-end scripts (no imaging library needed).

  ppm_tool.py nearest FULL.ppm SCALED.ppm   SCALED is FULL by nearest neighbour (pixel centres)
  ppm_tool.py pixel FILE.ppm X Y            prints the pixel's samples, space-separated
"""
import sys


def read(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    magic, width, height = fields[0], int(fields[1]), int(fields[2])
    channels = {b"P6": 3, b"P5": 1}[magic]
    pixels = data[at + 1:]
    rows = [pixels[y * width * channels:(y + 1) * width * channels] for y in range(height)]
    return width, height, channels, rows


def pixel(image, x, y):
    width, height, channels, rows = image
    return tuple(rows[y][x * channels:(x + 1) * channels])


def nearest(full_path, scaled_path):
    full, scaled = read(full_path), read(scaled_path)
    fw, fh, sw, sh = full[0], full[1], scaled[0], scaled[1]
    for y in range(sh):
        sy = min((2 * y + 1) * fh // (2 * sh), fh - 1)
        for x in range(sw):
            sx = min((2 * x + 1) * fw // (2 * sw), fw - 1)
            if pixel(scaled, x, y) != pixel(full, sx, sy):
                print(f"{scaled_path} ({x}, {y}) is {pixel(scaled, x, y)}, the source's ({sx}, {sy}) {pixel(full, sx, sy)}")
                return 1
    print(f"{sw}x{sh}")
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "nearest":
        sys.exit(nearest(sys.argv[2], sys.argv[3]))
    if sys.argv[1] == "pixel":
        print(" ".join(str(v) for v in pixel(read(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))))

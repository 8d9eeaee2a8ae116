"""Where a picture lies, exactly, inside a screenshot.

Usage: picture_place.py SCREEN.ppm PICTURE.rgb WIDTH HEIGHT
SCREEN is a binary PPM (P6, 8 bits); PICTURE is raw RGB, 3 bytes a pixel. Prints the
left and top of the first place where every pixel of the picture is the screenshot's, or
exits with 1 where there is none.
"""
import sys


def read_ppm(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b'P6' or fields[3] != b'255':
        sys.exit('not an 8-bit binary PPM: %s' % path)
    return int(fields[1]), int(fields[2]), data[at + 1:]


def main():
    screen_path, picture_path, width, height = sys.argv[1:5]
    width, height = int(width), int(height)
    screen_width, screen_height, screen = read_ppm(screen_path)
    picture = open(picture_path, 'rb').read()
    if len(picture) != width * height * 3:
        sys.exit('the picture is not %d x %d' % (width, height))
    stride, row_bytes = screen_width * 3, width * 3
    rows = [picture[y * row_bytes:(y + 1) * row_bytes] for y in range(height)]
    # Candidates by the middle row, which crosses the board; then every row.
    middle = height // 2
    for top in range(0, screen_height - height + 1):
        line = screen[(top + middle) * stride:(top + middle + 1) * stride]
        at = line.find(rows[middle])
        while at >= 0:
            if at % 3 == 0:
                left = at // 3
                if left + width <= screen_width and all(
                        screen[(top + y) * stride + at:(top + y) * stride + at + row_bytes] == rows[y]
                        for y in range(height)):
                    print(left, top)
                    return
            at = line.find(rows[middle], at + 1)
    sys.exit(1)


main()

"""The module reads the file object Pillow opened, never the file again by its path: a file
deleted, replaced or left behind by a change of directory after Image.open still loads as it
was opened, and any file object Pillow takes (memory, a stream that gives a few bytes a read,
one that cannot seek, a wrapper whose descriptor holds other bytes) loads the same."""
import gzip
import io
import os

import pytest
from PIL import Image

from conftest import HEADER, record, wpg_file
from wpg_files import pattern

COLORS = [(i, 255 - i, i // 2) for i in range(256)]
FILE = wpg_file(50, 20, 8, pattern(50, 20, 8), COLORS, dpi=(72, 72))
OTHER = wpg_file(50, 40, 8, pattern(50, 40, 8)[::-1] * 2, COLORS)  # taller, other rows


def pixels(im):
    return im.mode, im.size, im.getpalette(), im.tobytes()


REFERENCE = pixels(Image.open(io.BytesIO(FILE)))


def delete(path):
    os.remove(path)


def replace(path):
    os.replace(write(path.parent / "other.wpg", OTHER), path)


def write(path, data):
    path.write_bytes(data)
    return path


@pytest.mark.parametrize("change", [delete, replace], ids=lambda f: f.__name__)
def test_the_file_changed_after_open_loads_as_opened(tmp_path, change):
    path = write(tmp_path / "image.wpg", FILE)
    with Image.open(path) as im:
        change(path)
        assert pixels(im) == REFERENCE


def test_a_relative_path_loads_after_a_change_of_directory(tmp_path, monkeypatch):
    write(tmp_path / "image.wpg", FILE)
    (tmp_path / "elsewhere").mkdir()
    write(tmp_path / "elsewhere" / "image.wpg", OTHER)  # the same name where the load runs
    monkeypatch.chdir(tmp_path)
    with Image.open("image.wpg") as im:
        os.chdir("elsewhere")
        assert pixels(im) == REFERENCE


class Trickle(io.RawIOBase):
    """A stream that gives at most a few bytes a read, as a pipe or socket may; seekable
    unless told otherwise."""

    def __init__(self, data, seekable=True):
        self._data, self._position, self._seekable = data, 0, seekable

    def readable(self):
        return True

    def seekable(self):
        return self._seekable

    def readinto(self, buffer):
        count = min(len(buffer), 5, len(self._data) - self._position)
        buffer[:count] = self._data[self._position:self._position + count]
        self._position += count
        return count

    def seek(self, offset, whence=io.SEEK_SET):
        if not self._seekable:
            raise io.UnsupportedOperation("seek")
        self._position = {io.SEEK_SET: 0, io.SEEK_CUR: self._position, io.SEEK_END: len(self._data)}[whence] + offset
        return self._position

    def tell(self):
        return self._position


def gzipped(tmp_path):
    path = tmp_path / "image.wpg.gz"
    with gzip.open(path, "wb") as out:
        out.write(FILE)
    return gzip.open(path, "rb")  # its fileno() is the compressed file's


@pytest.mark.parametrize("make", [lambda tmp_path: io.BytesIO(FILE), lambda tmp_path: Trickle(FILE),
                                  lambda tmp_path: Trickle(FILE, seekable=False), gzipped,
                                  lambda tmp_path: open(write(tmp_path / "image.wpg", FILE), "rb")],
                         ids=["BytesIO", "a few bytes a read", "no seek", "gzip", "open file"])
def test_file_objects_load_the_same(tmp_path, make):
    with make(tmp_path) as fp, Image.open(fp) as im:
        assert pixels(im) == REFERENCE
        assert im.info["dpi"] == (72, 72)


def test_open_reads_only_the_first_records(tmp_path):
    """Image.open of a large file reads what fltInfo and the colors need, not the file."""
    big = wpg_file(4000, 400, 8, pattern(4000, 400, 8), COLORS)
    stream = Trickle(big)
    with Image.open(stream) as im:
        assert im.size == (4000, 400)
        assert stream.tell() < 200_000 < len(big)
        assert pixels(im) == pixels(Image.open(io.BytesIO(big)))


def test_a_bitmap_past_the_first_records_read_opens_too():
    """The query runs on the first 64 KiB; failing there, again, fed as far as it asks."""
    start = len(HEADER) + len(record(0x0F, bytes(6)))  # after the start record
    late = FILE[:start] + record(0x11, bytes(100_000)) + FILE[start:]  # skipped by the module
    for make in (io.BytesIO, Trickle):
        stream = make(late)
        with Image.open(stream) as im:
            assert im.size == (50, 20)
            assert pixels(im) == REFERENCE

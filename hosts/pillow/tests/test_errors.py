"""Failures the Pillow way: files that are not WPG are not claimed; damaged ones raise OSError
naming the cause and the module's result code; nothing stays registered in the kernel and a
file Pillow opened is closed."""
import gc
import io
import os
import subprocess
import sys

import pytest
from PIL import Image, ImageFile, UnidentifiedImageError

from conftest import BW, HEADER, literal_packets, record, wpg_file
from pillow_wpg import _feed, _library

ROWS = [bytes([0x0F, 0xF0])] * 4
GOOD = wpg_file(16, 4, 1, ROWS, BW)


def nothing_left_in_the_kernel():
    """No memory file pillow_wpg ever named in this process is still registered."""
    gc.collect()
    library, last = _library.library(), next(_feed._names)
    return all(library.KernelMemoryFileSize(f"pillow-wpg:{os.getpid()}:{n}".encode()) == -1
               for n in range(last))


NOT_WPG = [
    ("PNG signature", b"\x89PNG\r\n\x1a\n" + bytes(64)),
    ("empty", b""),
    ("WordPerfect document", b"\xffWPC" + bytes.fromhex("10000000 010a 0200") + bytes(64)),
    ("header only", HEADER),
    ("no bitmap record", HEADER + record(0x0F, bytes(6)) + record(0x10, b"")),
]


@pytest.mark.parametrize("name,data", NOT_WPG, ids=[n[0] for n in NOT_WPG])
def test_files_that_are_not_wpg_rasters_are_not_claimed(name, data):
    with pytest.raises(UnidentifiedImageError):
        Image.open(io.BytesIO(data))


# name, file, words and result code of the OSError load() raises
DAMAGED = [
    ("truncated rows", GOOD[:-10], r"truncated row data: the file ends before its last row \(result -9\)"),
    ("row past its width", wpg_file(16, 4, 1, None, BW, packets=literal_packets(bytes(3)) * 4),
     r"damaged row data: a row runs past its width \(result 0\)"),
]


@pytest.mark.parametrize("name,data,words", DAMAGED, ids=[d[0] for d in DAMAGED])
def test_damaged_files_raise_oserror_with_cause_and_result(tmp_path, name, data, words):
    path = tmp_path / "damaged.wpg"
    path.write_bytes(data)
    im = Image.open(path)
    fp = im.fp
    with pytest.raises(OSError, match=words):
        im.load()
    assert fp.closed and nothing_left_in_the_kernel()
    with pytest.raises(OSError, match=words):  # again: the same failure, not a blank image
        im.load()
    memory = Image.open(io.BytesIO(data))
    with pytest.raises(OSError, match=words):
        memory.load()
    assert nothing_left_in_the_kernel()


def test_unsupported_depth_is_named_at_open():
    data = wpg_file(8, 2, 2, [bytes(2)] * 2, BW)
    with pytest.raises(OSError, match="unsupported depth: the file has 2 bits per pixel"):
        Image.open(io.BytesIO(data))


def test_successful_load_closes_the_file_and_unregisters(tmp_path):
    path = tmp_path / "good.wpg"
    path.write_bytes(GOOD)
    im = Image.open(path)
    fp = im.fp
    im.load()
    assert fp.closed and im.fp is None
    memory = Image.open(io.BytesIO(GOOD))
    memory.load()
    assert nothing_left_in_the_kernel()


def test_missing_module_is_an_oserror_naming_it(tmp_path):
    path = tmp_path / "good.wpg"
    path.write_bytes(GOOD)
    script = "import pillow_wpg\nfrom PIL import Image\nImage.open(%r)\n" % str(path)
    environment = dict(os.environ, WPG_MODULE=str(tmp_path / "missing" / "libwpgfilter.so"))
    run = subprocess.run([sys.executable, "-c", script], env=environment, capture_output=True, text=True)
    assert run.returncode != 0
    missing = tmp_path / "missing" / "libwpgfilter.so"
    assert (f"OSError: cannot load the WPG 1 module libwpgfilter.so ({missing}: cannot open shared "
            "object file: No such file or directory)") in run.stderr


# 40 x 30 at 4 bits, a row a packet of 1 + 20 bytes, then the end record's 2 bytes
RED_RAMP = [(i * 16, 0, 0) for i in range(16)]
STRIPE_ROWS = [bytes([y * 17 % 256]) * 20 for y in range(30)]
STRIPES = wpg_file(40, 30, 4, STRIPE_ROWS, RED_RAMP)
DAMAGED_AT_ROW_5 = wpg_file(40, 30, 4, None, RED_RAMP, packets=b"".join(
    literal_packets(row) for row in STRIPE_ROWS[:5]) + literal_packets(bytes(21)) * 25)


@pytest.mark.parametrize("open_file", [lambda data, path: Image.open(io.BytesIO(data)),
                                       lambda data, path: Image.open(write(path, data))],
                         ids=["memory", "path"])
def test_load_truncated_images_keeps_the_rows_that_decoded(tmp_path, monkeypatch, open_file):
    full = Image.open(io.BytesIO(STRIPES)).tobytes()
    row = 40
    # file, rows that decode, the words without the flag
    cases = [(STRIPES[:-2 - 21 * 7 - 9], 22, "truncated row data"),
             (STRIPES[:-2 - 21 * 29 - 1], 0, "truncated row data"),
             (DAMAGED_AT_ROW_5, 5, "damaged row data")]
    for data, rows, words in cases:
        with pytest.raises(OSError, match=words):
            open_file(data, tmp_path / "cut.wpg").load()
        monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", True)
        with open_file(data, tmp_path / "cut.wpg") as im:
            im.load()
            pixels = im.tobytes()
        monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", False)
        assert pixels == full[:rows * row] + bytes(len(full) - rows * row), (rows, words)
    assert nothing_left_in_the_kernel()


def write(path, data):
    path.write_bytes(data)
    return path


# A cause carries the result code exactly when the module made it: our own stop values, which
# the module hands back unchanged, are named by the words alone (as wpg's failure lines are).
@pytest.mark.parametrize("result,cause", [
    (-9, "failed (result -9)"), (0, "failed (result 0)"), (-27, "failed (result -27)"),
    (-1234, "failed (result -1234)"), (2, "failed"), (-1001, "failed"), (-1005, "failed"),
])
def test_a_cause_carries_the_module_result_codes_only(result, cause):
    from pillow_wpg import _host
    assert _host.failure_cause("failed", result) == cause

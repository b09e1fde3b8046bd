"""Shared pieces of the pillow_wpg tests: WPG files built record by record (tests/support),
and `wpg decode` as the reference for pixels. CTest sets WPG_MODULE, WPG2_MODULE, WPG_TOOL and WPG_SAMPLES."""
import os
import subprocess
import sys

import pytest

import pillow_wpg  # noqa: F401  (registers the format)

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tests", "support"))
from wpg_files import BW, HEADER, literal_packets, record, wpg_file  # noqa: E402,F401


def samples_folder():
    return os.environ.get("WPG_SAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "..", "samples"))


@pytest.fixture
def wpg_decode(tmp_path):
    """The RGB bytes `wpg decode` gives for a WPG file (its PPM's pixels)."""
    tool = os.environ.get("WPG_TOOL")
    if not tool or not os.path.exists(tool):
        pytest.skip("no wpg tool (WPG_TOOL) to compare with")

    def decode(path):
        out = tmp_path / (os.path.basename(str(path)) + ".ppm")
        subprocess.run([tool, "decode", str(path), "-o", str(out)], check=True, capture_output=True)
        data = out.read_bytes()
        # P6, width, height, 255, one whitespace byte, then the pixels
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            start = position
            while not data[position:position + 1].isspace():
                position += 1
            fields.append(data[start:position])
        return (int(fields[1]), int(fields[2])), data[position + 1:]

    return decode


def shared_samples(*parts):
    """A folder of the third-party samples beside the tree (../shared/samples), or a skip."""
    root = os.environ.get("WPG_SHARED_SAMPLES",
                          os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "shared", "samples"))
    folder = os.path.join(root, *parts)
    if not os.path.isdir(folder):
        pytest.skip(f"no third-party samples at {folder}")
    return folder

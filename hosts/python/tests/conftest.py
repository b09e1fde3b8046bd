"""Shared pieces of the wpgfilter tests: `wpg` as the reference, every sample file. CTest sets
WPG_TOOL, WPG_MODULE, WPG2_MODULE and WPG_SAMPLES; ../shared/samples beside the tree adds the
third-party files."""
import glob
import os
import subprocess

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))


def shared_samples():
    return os.environ.get("WPG_SHARED_SAMPLES", os.path.join(SOURCE, "..", "shared", "samples"))


def sample_files():
    """Every WPG sample: the tree's own, then the shared ones (a skip when they are not there)."""
    own = sorted(glob.glob(os.path.join(os.environ.get("WPG_SAMPLES", os.path.join(SOURCE, "samples")), "*.wpg")))
    shared = sorted(path for path in glob.glob(os.path.join(shared_samples(), "**", "*"), recursive=True)
                    if path.lower().endswith(".wpg"))
    return own, shared


@pytest.fixture(scope="session")
def wpg_tool():
    tool = os.environ.get("WPG_TOOL", os.path.join(SOURCE, "build", "bin", "wpg"))
    if not os.path.exists(tool):
        pytest.skip(f"no wpg tool at {tool} (WPG_TOOL)")
    return tool


def wpg_decode(tool, source, output, *options):
    """(exit status, the causes wpg said for source, without their 'wpg: FILE: ' head)."""
    done = subprocess.run([tool, "decode", source, "-o", output, *options], capture_output=True, text=True)
    head = f"wpg: {source}: "
    return done.returncode, [line[len(head):] for line in done.stderr.splitlines() if line.startswith(head)]

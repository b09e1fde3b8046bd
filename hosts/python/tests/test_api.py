"""wpgfilter.convert and inspect against `wpg` on every sample: the same bytes, the same causes."""
import os
import concurrent.futures

import pytest

import wpgfilter
from conftest import sample_files, wpg_decode

OWN, SHARED = sample_files()
CASES = [(path, form) for path in OWN + SHARED for form in ("svg", "png")]
OPTION_CASES = [  # drawing options as wpgfilter takes them, and as wpg does
    ({"dpi": 200}, ["--dpi", "200"]),
    ({"width": 300}, ["--width", "300"]),
    ({"background": "#336699"}, ["--background", "#336699"]),
]


def test_shared_samples_are_there():
    if not SHARED:
        pytest.skip("SKIPPED: no third-party samples in ../shared/samples")
    assert len(SHARED) >= 60


@pytest.mark.parametrize("path, form", CASES, ids=[f"{os.path.basename(p)}-{f}" for p, f in CASES])
def test_convert_is_wpg_decode(wpg_tool, tmp_path, path, form):
    reference = tmp_path / ("wpg." + form)
    status, causes = wpg_decode(wpg_tool, path, str(reference))
    failures = [cause for cause in causes if not cause.startswith("warning: ")]
    said = []
    if status == 0:
        assert wpgfilter.convert(path, format=form, warnings=said) == reference.read_bytes()
        with open(path, "rb") as file:
            assert wpgfilter.convert(file.read(), format=form) == reference.read_bytes()
        assert said == [cause[len("warning: "):] for cause in causes if cause.startswith("warning: ")]
    else:
        with pytest.raises(wpgfilter.WpgError) as refused:
            wpgfilter.convert(path, format=form)
        assert (refused.value.cause, refused.value.status) == (failures[0], status)


@pytest.mark.parametrize("keywords, words", OPTION_CASES, ids=[w[0] for _, w in OPTION_CASES])
def test_drawing_options_are_wpg_decodes(wpg_tool, tmp_path, keywords, words):
    drawing = next(path for path in SHARED if "ENGINEER" in path) if SHARED else OWN[0]
    reference = tmp_path / "wpg.png"
    assert wpg_decode(wpg_tool, drawing, str(reference), *words)[0] == 0
    assert wpgfilter.convert(drawing, format="png", **keywords) == reference.read_bytes()


def test_file_output_is_written_whole_and_named(tmp_path):
    target = tmp_path / "page.png"
    assert wpgfilter.convert(OWN[0], target) is None
    assert target.read_bytes() == wpgfilter.convert(OWN[0], format="png")
    assert os.listdir(tmp_path) == ["page.png"]  # no temporary left beside it


def test_usage_errors_are_status_two():
    with pytest.raises(wpgfilter.WpgError) as wrong_format:
        wpgfilter.convert(OWN[0], format="gif")
    with pytest.raises(wpgfilter.WpgError) as wrong_dpi:
        wpgfilter.convert(OWN[0], format="png", dpi="many")
    assert (wrong_format.value.status, wrong_dpi.value.status) == (2, 2)


def test_threads_give_the_same_bytes():
    files = (OWN + SHARED)[:24]
    alone = [wpgfilter.convert(path, format="png") for path in files]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        together = list(pool.map(lambda path: wpgfilter.convert(path, format="png"), files * 4))
    assert together == alone * 4


def test_inspect_agrees_with_wpg_info(wpg_tool):
    import json
    import subprocess
    for path in OWN + SHARED:
        done = subprocess.run([wpg_tool, "info", "--json", path], capture_output=True, text=True)
        if done.returncode != 0:
            with pytest.raises(wpgfilter.WpgError):
                wpgfilter.inspect(path)
            continue
        said, picture = json.loads(done.stdout), wpgfilter.inspect(path)
        assert picture.version == said["version"], path
        if said.get("kind") == "drawing":
            assert picture.kind == "drawing" and picture.objects == said["objects"], path
            assert picture.page_inches == pytest.approx((said["width_inches"], said["height_inches"]), rel=1e-3), path
        else:
            assert (picture.kind, picture.pixels, picture.depth) == \
                ("raster", (said["width"], said["height"]), said["depth"]), path

"""Finding the modules: the plugin's search, through the kernel's KernelFindModule, gives the
hosts' answers (platform/host/module_list.h, run as module_search) on a table of folders, WPG 2 is found
beside WPG_MODULE, and the folders searched are only those that can hold the modules."""
import ctypes
import os
import shutil
import subprocess
import sys
import sysconfig

import pytest

from pillow_wpg import _library

KNOWN = {known[0]: known for known in _library.KNOWN_MODULES}


@pytest.fixture(scope="module")
def built():
    """The folder of the built modules and kernel."""
    module = os.environ.get("WPG_MODULE", "")
    if not os.path.isfile(module):
        pytest.skip("no built module (WPG_MODULE)")
    return os.path.dirname(module)


@pytest.fixture(scope="module")
def folders(built, tmp_path_factory):
    """name -> a folder: both modules with the kernel they bind to by its ELF name, nothing, files that are no library, libraries without
    the entry points, the WPG 2 module under the WPG 1 module's name (it has no fltSave)."""
    root = tmp_path_factory.mktemp("modules")
    made = {}
    for name, files in {
        "good": {"libwpgfilter.so": "libwpgfilter.so", "libwpg2filter.so": "libwpg2filter.so",
                 "libimgkernel.so": "libimgkernel.so", "libimgkernel.so.1": "libimgkernel.so.1"},
        "empty": {},
        "junk": {"libwpgfilter.so": b"not a library", "libwpg2filter.so": b"\x7fELF" + bytes(60)},
        "kernel only": {"libwpgfilter.so": "libimgkernel.so", "libwpg2filter.so": "libimgkernel.so"},
        "no save": {"libwpgfilter.so": "libwpg2filter.so"},
    }.items():
        folder = root / name
        folder.mkdir()
        for file, source in files.items():
            if isinstance(source, bytes):
                (folder / file).write_bytes(source)
            else:
                shutil.copy(os.path.join(built, source), folder / file)
        made[name] = str(folder)
    made["missing"] = str(root / "missing")
    return made


# version, folders by name, the module's variable (a folder's name + file, or None)
CASES = [
    (1, ["good"], None),
    (1, ["empty", "junk", "kernel only", "no save", "good"], None),
    (1, ["missing", "empty", "junk", "kernel only", "no save"], None),
    (1, [], None),
    (1, ["empty"], ("good", "libwpgfilter.so")),
    (1, ["good"], ("missing", "libwpgfilter.so")),
    (1, ["good"], ("kernel only", "libwpgfilter.so")),
    (2, ["junk", "kernel only", "good"], None),
    (2, ["no save", "junk", "kernel only"], None),
    (2, ["good"], ("junk", "libwpg2filter.so")),
]


@pytest.mark.parametrize("version,names,variable", CASES)
def test_the_plugin_finds_what_every_host_finds(folders, monkeypatch, version, names, variable):
    search = os.environ.get("WPG_MODULE_SEARCH", "")
    if not os.path.isfile(search):
        pytest.skip("no module_search command (WPG_MODULE_SEARCH)")
    known = KNOWN[version]
    environment = {k: v for k, v in os.environ.items() if k not in ("WPG_MODULE", "WPG2_MODULE")}
    monkeypatch.delenv("WPG_MODULE")
    monkeypatch.delenv("WPG2_MODULE", raising=False)
    if variable is not None:
        environment[known[2]] = os.path.join(folders[variable[0]], variable[1])
        monkeypatch.setenv(known[2], environment[known[2]])
    paths = [folders[name] for name in names]
    host = subprocess.run([search, str(version)] + paths, env=environment, capture_output=True, text=True)
    kernel = ctypes.CDLL(os.path.join(os.path.dirname(search), "libimgkernel.so"))
    module, reasons = _library.load_module(kernel, known, paths)
    assert host.returncode == (0 if module else 1), host.stderr
    assert (module.path if module else reasons) == host.stdout.rstrip("\n")


def run_python(code, environment, cwd):
    run = subprocess.run([sys.executable, "-c", code], env=environment, cwd=cwd, capture_output=True, text=True)
    return run.returncode, run.stdout, run.stderr


def clean_environment(**extra):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("WPG_MODULE", "WPG2_MODULE", "PYTHONPATH")}
    environment.update(extra)
    return environment


@pytest.fixture
def copied_package(tmp_path):
    """The package alone in a folder outside the source tree, as pip installs it."""
    site = tmp_path / "site"
    shutil.copytree(os.path.dirname(_library.__file__), site / "pillow_wpg",
                    ignore=shutil.ignore_patterns("__pycache__"))
    return site


def test_wpg2_is_found_beside_wpg_module(folders, copied_package):
    only = os.path.join(folders["good"], "libwpgfilter.so")
    code = ("import pillow_wpg._library as l\n"
            "print([m.path for m in l.library().modules])\n")
    status, out, err = run_python(code, clean_environment(WPG_MODULE=only, PYTHONPATH=str(copied_package)),
                                  copied_package)
    assert status == 0, err
    assert out.strip() == str([only, os.path.join(folders["good"], "libwpg2filter.so")])
    assert "RuntimeWarning" not in err


def test_folders_are_only_those_that_can_hold_the_modules(copied_package, tmp_path):
    code = "import pillow_wpg._library as l\nprint('\\n'.join(l.search_folders()))\n"
    status, out, err = run_python(code, clean_environment(PYTHONPATH=str(copied_package)), tmp_path)
    assert status == 0, err
    package = str(copied_package / "pillow_wpg")
    expected = [package]
    multiarch = sysconfig.get_config_var("MULTIARCH")
    for lib in (os.path.join(sys.prefix, "lib"), "/usr/local/lib", "/usr/lib"):
        for folder in ([os.path.join(lib, multiarch)] if multiarch else []) + [lib]:
            if folder not in expected:
                expected.append(folder)
    assert out.split() == expected
    # From the source tree, its build folder comes last.
    status, out, err = run_python(code, clean_environment(), os.path.dirname(_library.__file__) + "/..")
    assert status == 0, err
    source = os.path.abspath(os.path.join(os.path.dirname(_library.__file__), "..", "..", ".."))
    assert out.split()[-1] == os.path.join(source, "build", "bin")


def test_a_missing_wpg2_module_is_warned_about_with_every_place_tried(folders, copied_package):
    for folder in ("/usr/local/lib", "/usr/lib", os.path.join(sys.prefix, "lib")):
        if os.path.exists(os.path.join(folder, "libwpg2filter.so")):
            pytest.skip(f"a WPG 2 module is installed in {folder}")
    only = os.path.join(folders["no save"], "..", "only-wpg1")
    os.makedirs(only, exist_ok=True)
    for file in ("libwpgfilter.so", "libimgkernel.so"):
        shutil.copy(os.path.join(folders["good"], file), only)
    code = "import pillow_wpg._library as l\nl.library()\n"
    status, out, err = run_python(code, clean_environment(WPG_MODULE=os.path.join(only, "libwpgfilter.so"),
                                                          PYTHONPATH=str(copied_package)), copied_package)
    assert status == 0, err
    places = [os.path.join(only, "libwpg2filter.so"), str(copied_package / "pillow_wpg" / "libwpg2filter.so"),
              "/usr/local/lib/libwpg2filter.so"]
    assert "RuntimeWarning: pillow_wpg reads WPG 1 files only: cannot load the WPG 2 module libwpg2filter.so (" in err
    for place in places:
        assert f"{place}: cannot open shared object file" in err
    assert "build/bin" not in err


def test_the_drawing_library_is_found_beside_the_modules(folders, copied_package, tmp_path):
    beside = tmp_path / "with-drawings"
    shutil.copytree(folders["good"], beside)
    shutil.copy(os.path.join(os.path.dirname(os.environ["WPG_MODULE"]), "libwpgdraw.so"), beside)
    code = "import pillow_wpg._drawing as d\nprint(d.library()._name)\n"
    status, out, err = run_python(code, clean_environment(WPG_MODULE=str(beside / "libwpgfilter.so"),
                                                          PYTHONPATH=str(copied_package)), copied_package)
    assert status == 0, err
    assert out.strip() == str(beside / "libwpgdraw.so") and "RuntimeWarning" not in err


def test_without_the_drawing_library_rasters_still_load(folders, copied_package, tmp_path):
    for folder in ("/usr/local/lib", "/usr/lib", os.path.join(sys.prefix, "lib")):
        if os.path.exists(os.path.join(folder, "libwpgdraw.so")):
            pytest.skip(f"a drawing library is installed in {folder}")
    samples = os.environ.get("WPG_SAMPLES", "")
    code = ("import warnings, pillow_wpg\nfrom PIL import Image\n"
            f"im = Image.open({os.path.join(samples, 'poster4.wpg')!r}); im.load()\n"
            "print(im.mode, im.info['wpg_kind'])\n")
    status, out, err = run_python(code, clean_environment(WPG_MODULE=os.path.join(folders["good"], "libwpgfilter.so"),
                                                          PYTHONPATH=str(copied_package)), copied_package)
    assert status == 0, err
    assert out.split() == ["P", "raster"]
    assert "RuntimeWarning: pillow_wpg reads no WPG drawings: cannot load libwpgdraw.so (" in err
    assert os.path.join(folders["good"], "libwpgdraw.so") in err


def test_the_kernels_search_refuses_what_it_cannot_answer(folders, built, monkeypatch):
    monkeypatch.delenv("WPG_MODULE")
    monkeypatch.delenv("WPG2_MODULE", raising=False)
    find = ctypes.CDLL(os.path.join(built, "libimgkernel.so")).KernelFindModule
    find.argtypes = [ctypes.c_int32, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int32, ctypes.c_char_p,
                     ctypes.c_int32]
    good = (ctypes.c_char_p * 1)(folders["good"].encode())
    missing = (ctypes.c_char_p * 1)(folders["missing"].encode())
    path = os.path.join(folders["good"], "libwpgfilter.so")
    for version, where, count, capacity, answer, text in [
        (1, good, 1, 4096, 1, path),
        (2, good, 1, 4096, 1, os.path.join(folders["good"], "libwpg2filter.so")),
        (3, good, 1, 4096, -1, ""),             # no such module
        (1, good, 1, len(path), -1, None),      # no room for the path's ending zero
        (1, good, -1, 4096, -1, ""),
        (1, None, 1, 4096, -1, ""),
        (1, missing, 1, 24, 0, (folders["missing"] + "/libwpgfilter.so")[:23]),  # the reasons, cut
    ]:
        found = ctypes.create_string_buffer(4096)
        assert find(version, where, count, found, capacity) == answer, (version, count, capacity)
        if text is not None:
            assert found.value.decode() == text

"""Finds and loads the imaging kernel and the WPG filter modules, once, on first use.

Each module is found by the search every host runs (platform/host/module_list.h), which the
kernel keeps for us (KernelFindModule, wpgfilter/module_search.h): the path its variable names
(WPG_MODULE, WPG2_MODULE) when set, the only place then tried; else its file in each of these
folders in turn, the first that loads with its entry points winning:
  1. the folders of the paths WPG_MODULE and WPG2_MODULE name, where set (the modules are
     built and installed side by side);
  2. beside this package (a copy placed in the pillow_wpg folder);
  3. <sys.prefix>/lib, /usr/local/lib, /usr/lib, where `cmake --install` puts them, each
     also with the platform's multiarch folder (lib/x86_64-linux-gnu), where an install
     under /usr and the Debian package put them;
  4. build/bin of the source tree, only when this package runs from one.
Without the WPG 1 module (the one that saves) nothing loads: the OSError names every place
tried and why. Without the WPG 2 module only WPG 1 files are read, and a RuntimeWarning says
so with the same words, once.
The kernel, libimgkernel.so, is loaded first, from the first of these folders that holds it
(else by the dynamic loader's own search), so that the modules bind to the one copy the host
registers its files in.
"""
import ctypes
import os
import sysconfig
import sys
import threading
import warnings

from pillow_wpg import _records as records

# version, file, variable naming its path, whether its fltSave is required
KNOWN_MODULES = ((1, "libwpgfilter.so", "WPG_MODULE", True),
                 (2, "libwpg2filter.so", "WPG2_MODULE", False))
KERNEL_NAME = "libimgkernel.so"


class Module:
    """One filter module's entry points; save is None unless the module is one that saves.
    AttributeError when the library lacks one it must have."""

    def __init__(self, version, path, library, saves):
        self.version = version
        self.path = path
        self.name = os.path.basename(path)
        self.info = library.fltInfo
        self.info.argtypes = [ctypes.POINTER(records.InfoRequest)]
        self.info.restype = ctypes.c_int32
        self.load = library.fltLoad
        self.load.argtypes = [ctypes.POINTER(records.LoadRequest)]
        self.load.restype = ctypes.c_int32
        self.save = library.fltSave if saves else None
        if self.save is not None:
            self.save.argtypes = [ctypes.POINTER(records.SaveRequest)]
            self.save.restype = ctypes.c_int32


class Library:
    """The kernel's calls and the modules found, in the order they are tried."""

    def __init__(self, kernel, modules, missing):
        self.modules = modules
        self.missing = missing  # why each module absent from modules could not be loaded
        self.saver = next((m for m in modules if m.save is not None), None)
        # The kernel's row copier as the RowCallback of every load.
        self.copy_row = records.RowCallback(ctypes.cast(kernel.KernelCopyRow, ctypes.c_void_p).value)
        signatures = {
            "KernelOpen": ([ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32], ctypes.c_int32),
            "KernelClose": ([ctypes.c_int32], ctypes.c_int32),
            "KernelSeek": ([ctypes.c_int32, ctypes.c_int32, ctypes.c_int32], ctypes.c_int32),
            "KernelMemoryFileAdd": ([ctypes.c_char_p, ctypes.c_void_p, ctypes.c_uint32,
                                     ctypes.c_int32], ctypes.c_int32),
            "KernelMemoryFileAppend": ([ctypes.c_char_p, ctypes.c_void_p, ctypes.c_uint32],
                                       ctypes.c_int32),
            "KernelMemoryFileEnd": ([ctypes.c_char_p], ctypes.c_int32),
            "KernelMemoryFileWaitForReader": ([ctypes.c_char_p], ctypes.c_int32),
            "KernelMemoryFileSize": ([ctypes.c_char_p], ctypes.c_int32),
            "KernelMemoryFileCopy": ([ctypes.c_char_p, ctypes.c_void_p, ctypes.c_uint32],
                                     ctypes.c_int32),
            "KernelMemoryFileRemove": ([ctypes.c_char_p], ctypes.c_int32),
        }
        for name, (arguments, result) in signatures.items():
            function = getattr(kernel, name)
            function.argtypes = arguments
            function.restype = result
            setattr(self, name, function)


def _source_build_folder():
    """build/bin of the source tree this package runs from, or None when it runs from elsewhere."""
    package = os.path.dirname(os.path.abspath(__file__))
    source = os.path.dirname(os.path.dirname(os.path.dirname(package)))  # hosts/pillow/pillow_wpg
    in_tree = os.path.isfile(os.path.join(source, "hosts", "pillow", "pyproject.toml")) and \
        os.path.isfile(os.path.join(source, "CMakeLists.txt"))
    return os.path.join(source, "build", "bin") if in_tree else None


def search_folders():
    """The folders a module without its variable set is looked for in, in order."""
    folders = [os.path.dirname(os.environ[variable]) or "."
               for _, _, variable, _ in KNOWN_MODULES if os.environ.get(variable)]
    folders.append(os.path.dirname(os.path.abspath(__file__)))
    multiarch = sysconfig.get_config_var("MULTIARCH")
    for lib in (os.path.join(sys.prefix, "lib"), "/usr/local/lib", "/usr/lib"):
        folders += [os.path.join(lib, multiarch)] if multiarch else []
        folders.append(lib)
    folders.append(_source_build_folder())
    unique = []
    for folder in folders:
        if folder is not None and os.path.normpath(folder) not in map(os.path.normpath, unique):
            unique.append(folder)
    return unique


FOUND_CAPACITY = 1 << 16  # a path, or why for every place tried


def load_module(kernel, known, folders):
    """(Module, "") from the first place that holds a library with the module's entry points,
    found by the kernel's KernelFindModule, the search every host runs: its variable's path
    when set, else its file in the folders of the variables' paths, then in folders; or
    (None, why for every place tried, "; " between them)."""
    version, file_name, variable, saves = known
    find = kernel.KernelFindModule
    find.argtypes = [ctypes.c_int32, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int32, ctypes.c_char_p,
                     ctypes.c_int32]
    find.restype = ctypes.c_int32
    encoded = (ctypes.c_char_p * max(1, len(folders)))(*[os.fsencode(folder) for folder in folders])
    found = ctypes.create_string_buffer(FOUND_CAPACITY)
    answer = find(version, encoded, len(folders), found, FOUND_CAPACITY)
    text = os.fsdecode(found.value)
    if answer != 1:
        return None, text if answer == 0 else f"{file_name}: the search failed (status {answer})"
    # The kernel keeps the library loaded: this opens the same one again.
    return Module(version, text, ctypes.CDLL(text), saves), ""


def _load_kernel(folders):
    """The kernel from the first folder that holds it, else from the dynamic loader's search."""
    reasons = []
    for path in (folder + "/" + KERNEL_NAME for folder in folders):
        if not os.path.isfile(path):
            continue
        try:
            return ctypes.CDLL(path, mode=ctypes.RTLD_GLOBAL)
        except OSError as error:
            reasons.append(str(error))
    try:
        return ctypes.CDLL(KERNEL_NAME, mode=ctypes.RTLD_GLOBAL)
    except OSError as error:
        reasons.append(f"none in {', '.join(folders)}; the dynamic loader: {error}")
    raise OSError(f"cannot load the imaging kernel {KERNEL_NAME} ({'; '.join(reasons)})")


def _open():
    folders = search_folders()
    kernel = _load_kernel(folders)
    modules, missing = [], []
    for known in KNOWN_MODULES:
        module, reasons = load_module(kernel, known, folders)
        if module is not None:
            modules.append(module)
        else:
            missing.append(f"cannot load the WPG {known[0]} module {known[1]} ({reasons})")
    if not modules or modules[0].version != 1:
        raise OSError(missing[0])  # the WPG 1 module is the one that saves: Pillow needs it
    for line in missing:
        warnings.warn(f"pillow_wpg reads WPG 1 files only: {line}", RuntimeWarning, stacklevel=2)
    return Library(kernel, modules, missing)


_lock = threading.Lock()
_library = None
_failure = None


def library():
    """The loaded library; OSError naming the cause when the module cannot be had."""
    global _library, _failure
    with _lock:
        if _library is None and _failure is None:
            try:
                _library = _open()
            except OSError as error:
                _failure = str(error)
        if _library is None:
            raise OSError(_failure)
        return _library

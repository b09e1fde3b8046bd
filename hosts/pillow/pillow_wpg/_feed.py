"""The file Pillow opened, handed to the kernel so that the module reads what Pillow's own file
object reads, never the file again by its path:
- a file of the disk by its descriptor (/proc/self/fd/N), which names the file that was
  opened whatever becomes of its path;
- any other file object's bytes as a memory file (include/wpgfilter/memory_files.h): whole,
  bytes that are all there, or a Feed, a call on a thread of its own over a growing memory
  file given the bytes as they come.
"""
import io
import itertools
import os
import stat
import threading
import weakref

KERNEL_MEMORY_FILE_GROWING = 1
KERNEL_MEMORY_FILE_COMPLETE = 0
OPEN_CHUNK = 1 << 16  # what an information query usually needs, and more

_names = itertools.count()


def memory_name():
    """A memory file name of this process's own."""
    return f"pillow-wpg:{os.getpid()}:{next(_names)}".encode()


def descriptor_name(fp):
    """The name under which the kernel opens the very file fp reads, or None when fp is not a
    plain file of the disk (or the system has no /proc/self/fd)."""
    if not isinstance(fp, io.BufferedReader) or not isinstance(fp.raw, io.FileIO):
        return None  # a wrapper's descriptor may hold other bytes (a compressed file's)
    try:
        descriptor = fp.fileno()
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            return None
        name = f"/proc/self/fd/{descriptor}"
        os.close(os.open(name, os.O_RDONLY))  # as the kernel will open it
    except (OSError, ValueError):
        return None
    return os.fsencode(name)


def of_file(library, fp, call):
    """What call(name) returns over the whole of the file fp reads from its start."""
    name = descriptor_name(fp)
    if name is not None:
        return call(name)
    fp.seek(0)
    return whole(library, fp.read(), call)


def whole(library, data, call):
    """What call(name) returns over a memory file of data."""
    name = memory_name()
    data = bytes(data)
    if library.KernelMemoryFileAdd(name, data, len(data), KERNEL_MEMORY_FILE_COMPLETE) != 1:
        raise OSError(f"cannot hand the file to the imaging kernel ({len(data)} bytes): out of "
                      "memory, or past its 2^31 bytes")
    try:
        return call(name)
    finally:
        library.KernelMemoryFileRemove(name)


def _end(library, name):
    library.KernelMemoryFileEnd(name)
    library.KernelMemoryFileRemove(name)


def _run(library, name, call, outcome):
    try:
        outcome.append((True, call(name)))
    except BaseException as error:  # carried to the caller's thread by finish()
        outcome.append((False, error))
    finally:
        # The caller may wait for the call to want bytes: it never will again.
        library.KernelMemoryFileEnd(name)


class Feed:
    """call(name) on a thread of its own over a growing memory file of that name. give()
    appends bytes and says whether the call wants more; finish() says no more will come and
    returns what the call returned, or raises what it raised. A feed dropped unfinished ends
    and removes its file, so that its thread never waits for ever."""

    def __init__(self, library, call):
        self.name = memory_name()
        self._library = library
        if library.KernelMemoryFileAdd(self.name, None, 0, KERNEL_MEMORY_FILE_GROWING) != 1:
            raise OSError("cannot hand the file to the imaging kernel: out of memory")
        self._outcome = []
        self._close = weakref.finalize(self, _end, library, self.name)
        self._thread = threading.Thread(target=_run, args=(library, self.name, call, self._outcome),
                                        name="pillow_wpg", daemon=True)
        self._thread.start()

    def give(self, data):
        """Appends data; True once the call waits for bytes not given yet, False when it has
        finished (bytes after what it read are of no use to it)."""
        library = self._library
        data = bytes(data)  # ctypes passes bytes by address; a stream may give a bytearray
        if data and library.KernelMemoryFileAppend(self.name, data, len(data)) != 1:
            if library.KernelMemoryFileWaitForReader(self.name) == 0:
                return False  # the call finished before these bytes came
            self.close()
            raise OSError("cannot hand the file to the imaging kernel: out of memory, or past "
                          "its 2^31 bytes")
        return library.KernelMemoryFileWaitForReader(self.name) == 1

    def finish(self):
        self.close()
        done, value = self._outcome[0]
        if not done:
            raise value
        return value

    def close(self):
        """Ends the file, waits for the call, and removes the name."""
        self._library.KernelMemoryFileEnd(self.name)
        self._thread.join()
        self._close()


def pull(library, fp, call):
    """What call(name) returns over the file fp reads, read only as far as the call asks. Most
    calls need less than the first OPEN_CHUNK bytes: those go to a memory file of their own
    first, and only when the call fails on them does it run again, fed as it asks."""
    name = descriptor_name(fp)
    if name is not None:
        return call(name)
    read = fp.read
    first = bytearray()
    while len(first) < OPEN_CHUNK:
        data = read(OPEN_CHUNK - len(first))
        if not data:
            return whole(library, first, call)  # the whole file
        first += data
    try:
        return whole(library, first, call)
    except (OSError, SyntaxError):
        pass  # it may need what comes next
    feed = Feed(library, call)
    try:
        wanted = feed.give(first)
        while wanted:
            data = read(OPEN_CHUNK)
            if not data:
                break
            wanted = feed.give(data)
    except BaseException:
        feed.close()
        raise
    return feed.finish()

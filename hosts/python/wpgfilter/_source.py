"""A file given as a path or as bytes, named so that every native reader opens the same bytes:
a path as it is, bytes as an anonymous memory file by its descriptor (/proc/self/fd/N)."""
import contextlib
import os


@contextlib.contextmanager
def named(source):
    """The name (str) of source: a path (str, bytes path-like) or a bytes-like object."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        descriptor = os.memfd_create("wpgfilter-input", os.MFD_CLOEXEC)
        try:
            view = memoryview(source)
            while view:
                view = view[os.write(descriptor, view):]
            yield f"/proc/self/fd/{descriptor}"
        finally:
            os.close(descriptor)
    else:
        yield os.fsdecode(os.fspath(source))


def read(source):
    """The bytes of source."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return bytes(source)
    with open(os.fspath(source), "rb") as file:
        return file.read()

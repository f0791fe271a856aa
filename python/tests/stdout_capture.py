"""Captures what native code writes to the process's standard output (file descriptor 1)."""

import contextlib
import ctypes
import os
import sys
import tempfile

_libc = ctypes.CDLL(None)


def _flush_all():
    sys.stdout.flush()
    # std::cout is synchronised with C stdio (the default), so flushing every C stream
    # also flushes what the stream wrote.
    _libc.fflush(None)


class Captured:
    text = ""


@contextlib.contextmanager
def native_stdout():
    """Redirects fd 1 to a temporary file for the block; the text is in .text afterwards."""
    captured = Captured()
    _flush_all()
    saved = os.dup(1)
    with tempfile.TemporaryFile() as sink:
        os.dup2(sink.fileno(), 1)
        try:
            yield captured
        finally:
            _flush_all()
            os.dup2(saved, 1)
            os.close(saved)
            sink.seek(0)
            captured.text = sink.read().decode()

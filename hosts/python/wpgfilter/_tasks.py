"""The work of a batch, cut into tasks and run on a Dask worker. A task converts its files in
turn; after each it appends the file's report line to the task's journal (one write, so a
line is there whole or not at all), and at its end the journal becomes the task's part, renamed
into place. A task that starts again (a retry after its worker died, or a run resumed) skips
every file its journal already holds, so no output is written twice and each file gets one line."""
import dataclasses
import glob
import hashlib
import json
import os
import time
from typing import List, Tuple

from wpgfilter import _convert, _picture
from wpgfilter._errors import WpgError


@dataclasses.dataclass(frozen=True)
class Task:
    index: int
    files: Tuple[Tuple[str, str], ...]  # (input, output) pairs
    journal: str                        # lines of the files done so far
    part: str                           # the task's report lines, once complete


def plan(pairs, sizes, task_bytes, task_files, state, key):
    """pairs cut into Tasks of about task_bytes (at most task_files files) in order."""
    tasks, current, held = [], [], 0
    for pair, size in zip(pairs, sizes):
        current.append(pair)
        held += size
        if held >= task_bytes or len(current) >= task_files:
            tasks.append(current)
            current, held = [], 0
    if current:
        tasks.append(current)
    return [Task(i, tuple(files), os.path.join(state, f"journal-{key}-{i:06d}.jsonl"),
                 os.path.join(state, f"part-{key}-{i:06d}.jsonl")) for i, files in enumerate(tasks)]


def _describe(data):
    try:
        picture = _picture.inspect(data)
    except (WpgError, OSError):
        return {"version": None, "kind": None, "page": None}
    page = list(picture.page_inches) if picture.page_inches else list(picture.pixels)
    return {"version": picture.version, "kind": picture.kind, "page": page}


def convert_one(source, output, format, options, skip_existing, again=False):
    """The report line (a dict) of one file's conversion; again: an earlier attempt at it may
    have been killed."""
    started = time.monotonic()
    line = {"path": source, "size": None, "sha256": None}
    try:
        with open(source, "rb") as file:
            data = file.read()
    except OSError as error:
        return dict(line, version=None, kind=None, page=None, outputs=[], warnings=[],
                    result="refused", cause=f"cannot read the file: {error.strerror}", time=0.0)
    line.update(size=len(data), sha256=hashlib.sha256(data).hexdigest(), **_describe(data))
    if skip_existing and os.path.exists(output):
        return dict(line, outputs=[output], warnings=[], result="skipped", cause=None, time=0.0)
    folder, name = os.path.split(output)
    os.makedirs(folder or ".", exist_ok=True)
    if again:
        # What an attempt killed mid-write left: the converter's temporary, ".NAME.XXXXXX" beside it.
        for stale in glob.glob(os.path.join(glob.escape(folder), "." + glob.escape(name) + ".??????")):
            os.unlink(stale)
    if os.environ.get("WPGFILTER_TEST_CRASH") and os.environ["WPGFILTER_TEST_CRASH"] in source:
        os.abort()  # the tests' stand-in for a file that crashes the converter
    status, failures, warnings = _convert.decode_file(source, output, format, options)
    converted = status == 0
    return dict(line, outputs=[output] if converted else [], warnings=warnings,
                result="converted" if converted else "refused",
                cause=None if converted else (failures[0] if failures else "conversion failed"),
                time=round(time.monotonic() - started, 6))


def read_lines(path, cut_torn=False):
    """The whole JSON lines of a journal or part by path ({} when there is none); a torn last
    line (its writer killed) is left out, and with cut_torn cut off the file."""
    lines, whole = {}, 0
    try:
        with open(path, "rb") as file:
            for raw in file:
                if not raw.endswith(b"\n"):
                    break
                line = json.loads(raw)
                lines[line["path"]] = line
                whole += len(raw)
    except FileNotFoundError:
        return lines
    if cut_torn:
        os.truncate(path, whole)
    return lines


def write_part(path, lines: List[dict]):
    """The lines as one JSON Lines file, renamed into place when complete."""
    temporary = f"{path}.{os.getpid()}.tmp"
    with open(temporary, "w") as file:
        for line in lines:
            file.write(json.dumps(line, sort_keys=True) + "\n")
        file.flush()
        os.fsync(file.fileno())
    os.replace(temporary, path)


def run(task: Task, format, options, skip_existing):
    """Converts what the task's journal lacks; returns the counts of its results."""
    if not os.path.exists(task.part):
        again = os.path.exists(task.journal)  # a retry, or a run resumed
        done = read_lines(task.journal, cut_torn=True)
        descriptor = os.open(task.journal, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
        try:
            for source, output in task.files:
                if source in done:
                    continue
                line = convert_one(source, output, format, options, skip_existing, again)
                os.write(descriptor, (json.dumps(line, sort_keys=True) + "\n").encode())
                done[source] = line
        finally:
            os.close(descriptor)
        write_part(task.part, [done[source] for source, _ in task.files])
        os.unlink(task.journal)
    counts = {}
    for line in read_lines(task.part).values():
        counts[line["result"]] = counts.get(line["result"], 0) + 1
    return counts

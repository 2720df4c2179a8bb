"""Grids read and written from several threads at once; the GIL is not held while a file is read
or written."""

import concurrent.futures
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import veilgrid
from conftest import EXAMPLES_DIR


def test_threads_read_and_write_many_grids_at_once(tmp_path):
    rng = np.random.default_rng(16)
    arrays = [rng.standard_normal((150 + 10 * i, 200)) for i in range(6)]
    paths = [tmp_path / f"in{i}.asc" for i in range(len(arrays))]
    for path, values in zip(paths, arrays):
        veilgrid.write(path, values)
    expected = [path.read_bytes() for path in paths]

    def round_trip(i):
        values = veilgrid.read(paths[i % len(paths)]).values
        out = tmp_path / f"out{i}.asc"
        veilgrid.write(out, values)
        return i, values, out.read_bytes()

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for i, values, written in pool.map(round_trip, range(24)):
            assert values.tobytes() == arrays[i % len(arrays)].tobytes()
            assert written == expected[i % len(arrays)]


# A second thread works on a FIFO while this one holds its other end: the work can only finish
# if it waits for the FIFO, and reads or writes it, without the GIL. Held, the two would wait for
# each other for ever, so the script runs in a child with a time limit.
SCRIPT = textwrap.dedent(
    """
    import os, sys, threading
    import numpy, veilgrid
    kind, fifo, mask, source, out = sys.argv[1:]
    big = numpy.arange(300 * 300.0).reshape(300, 300)
    result = []
    def work():
        if kind == "read":
            result.append(veilgrid.read(fifo).values.shape)
        elif kind == "write":
            veilgrid.write(fifo, big)
        else:
            veilgrid.mask(fifo, 1, 99, source, out)
            result.append(open(out).read())
    thread = threading.Thread(target=work)
    thread.start()
    if kind == "write":
        with open(fifo, "rb") as end:
            result.append(len(end.read()))
    else:
        with open(fifo, "wb") as end:
            if kind == "read":
                veilgrid.write("grid.asc", big)
                end.write(open("grid.asc", "rb").read())
            else:
                end.write(open(mask, "rb").read())
    thread.join()
    print(result)
    """
)


@pytest.mark.parametrize("kind", ["read", "write", "mask"])
def test_files_are_read_and_written_without_the_gil(tmp_path, kind):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    mask, source = EXAMPLES_DIR / "mask.asc", EXAMPLES_DIR / "source.asc"
    run = subprocess.run(
        [sys.executable, "-c", SCRIPT, kind, str(fifo), str(mask), str(source),
         str(tmp_path / "out.asc")],
        capture_output=True, text=True, cwd=tmp_path, timeout=60,
        env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert run.returncode == 0, run.stderr
    if kind == "read":
        expected = (300, 300)
    elif kind == "write":
        veilgrid.write(tmp_path / "grid.asc", np.arange(300 * 300.0).reshape(300, 300))
        expected = len((tmp_path / "grid.asc").read_bytes())
    else:
        veilgrid.mask(mask, 1, 99, source, tmp_path / "plain.asc")
        expected = (tmp_path / "plain.asc").read_text()
    assert run.stdout == repr([expected]) + "\n"

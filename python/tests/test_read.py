"""veilgrid.read against the library's own reader: the same values bit for bit, the same header
values and the same messages."""

import gzip
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import veilgrid
import _veilgrid_reference as reference

HEADER = "ncols 3\nnrows 2\nxllcorner 10\nyllcorner 20\ncellsize 5\nNODATA_value -9999\n"


def same_bits(a, b):
    return a.shape == b.shape and a.tobytes() == b.tobytes()


def assert_reads_as_library(path, tolerant=False):
    grid = veilgrid.read(path, tolerant=tolerant)
    values, xll, yll, cellsize, nodata, north = reference.load(os.fsencode(path), tolerant)
    assert same_bits(grid.values, values)
    assert (grid.xllcorner, grid.yllcorner, grid.cellsize) == (xll, yll, cellsize)
    assert np.float64(grid.nodata).tobytes() == np.float64(nodata).tobytes()
    assert grid.transform == (xll, cellsize, 0.0, north, 0.0, -cellsize)
    return grid


LAYOUTS = {
    "conventional": HEADER + "1 2 3 \n4 5 6 \n",
    "one pair a line, one value a line": HEADER.replace(" ", "\n") + "1\n2\n3\n4\n5\n6\n",
    "all on one line, tabs and CR LF": HEADER.replace("\n", "\t") + "1\t2 3\r\n4 5 6\r\n",
    "lower-case no-data tag": HEADER.replace("NODATA_value", "nodata_value") + "1 2 3 4 5 6\n",
    "tokens after the body": HEADER + "1 2 3\n4 5 6\n7 8 junk",
    "no line end after the last value": HEADER + "1 2 3\n4 5 6",
    "no rows": HEADER.replace("nrows 2", "nrows 0"),
    "no columns": HEADER.replace("ncols 3", "ncols 0"),
    "no-data value missing, no cells": HEADER.replace("ncols 3", "ncols 0").replace(" -9999\n", ""),
    "decimal header, NaN no-data": "ncols 2\nnrows 1\nxllcorner 0.1\nyllcorner -1e3\n"
    "cellsize 0.0083333333\nNODATA_value nan\n-0 1e-320\n",
}
TOLERANT_LAYOUTS = {
    "capital tags": HEADER.upper() + "1 2 3 4 5 6\n",
    "pairs in any order": "cellsize 5\nnrows 2\nNODATA_value 0\nyllcorner 20\nxllcorner 10\n"
    "ncols 3\n1 2 3 4 5 6\n",
    "centres, dx and dy, no no-data pair": "ncols 3\nnrows 2\nxllcenter 12.5\nyllcenter 22.5\n"
    "dx 5\ndy 5\n1 2 3 4 5 6\n",
    "decimal commas": "ncols 3\nnrows 2\nxllcorner 0,1E+01\nyllcorner 20\ncellsize 5\n"
    "NODATA_value -9999\n1,0 2 3 4 5 6,00\n",
}


@pytest.mark.parametrize("text", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_layouts_read_as_the_library_reads_them(write_text, text):
    path = write_text(text)
    assert_reads_as_library(path)
    assert_reads_as_library(path, tolerant=True)


@pytest.mark.parametrize("text", TOLERANT_LAYOUTS.values(), ids=TOLERANT_LAYOUTS.keys())
def test_other_tools_headers_read_only_when_tolerant(write_text, text):
    path = write_text(text)
    grid = assert_reads_as_library(path, tolerant=True)
    assert grid.values.tolist() == [[1, 2, 3], [4, 5, 6]]
    with pytest.raises(veilgrid.Error):
        veilgrid.read(path)


def test_compressed_grids_read_as_the_library_reads_them(write_text):
    text = (HEADER + "1.5 2 3\n4 5 6\n").encode()
    packed = gzip.compress(text)
    grid = assert_reads_as_library(write_text(packed))
    assert grid.values.tobytes() == veilgrid.read(write_text(text)).values.tobytes()
    # Compressed data cut short fails as a failed read does, in both.
    path = write_text(packed[:-12])
    with pytest.raises(reference.Error) as library:
        reference.load(os.fsencode(path))
    with pytest.raises(veilgrid.Error) as raised:
        veilgrid.read(path)
    assert str(raised.value) == str(library.value) == f"Unable to read file {path}"


def test_values_land_north_row_first_in_a_new_c_ordered_float64_array(write_text):
    grid = veilgrid.read(write_text(HEADER + "1 2 3\n4 5 6\n"))
    assert grid.values.dtype == np.float64 and grid.values.flags.c_contiguous
    assert grid.values.flags.writeable and grid.values.flags.owndata
    assert grid.values.tolist() == [[1, 2, 3], [4, 5, 6]]
    # West 10, south 20, two rows of 5: north edge 30.
    assert grid.transform == (10.0, 5.0, 0.0, 30.0, 0.0, -5.0)
    assert veilgrid.read(write_text(HEADER.replace("ncols 3", "ncols 0"))).values.shape == (2, 0)


def test_decimals_are_the_doubles_python_reads_from_the_same_text(write_text):
    rng = np.random.default_rng(16)
    texts = [f"{rng.integers(0, 100000)}.{rng.integers(0, 100):02d}" for _ in range(2000)]
    texts += [repr(float(v)) for v in rng.standard_normal(1000) * 10.0 ** rng.integers(-300, 300, 1000)]
    texts += [f"{m}e{e}" for m, e in zip(rng.integers(1, 10**17, 500), rng.integers(-340, 310, 500))]
    # Both sides of the smallest subnormal's halfway point, overflow, signed zero and infinity.
    texts += ["2.4703282292062327e-324", "2.4703282292062328e-324", "1e400", "-1e400", "-0", "-inf"]
    header = HEADER.replace("ncols 3", f"ncols {len(texts)}").replace("nrows 2", "nrows 1")
    grid = veilgrid.read(write_text(header + " ".join(texts) + "\n"))
    assert same_bits(grid.values[0], np.array([float(t) for t in texts]))


FAILURES = [
    ("empty file", "", False, "File format error: expected to find ncols tag"),
    ("capital first tag", HEADER.replace("ncols", "NCOLS"), False,
     "File format error: expected to find ncols tag"),
    ("only the first pair", "ncols 3\n", False, "File format error: expectd to find nrows tag"),
    ("capital no-data tag", HEADER.replace("NODATA_value", "NODATA_VALUE"), False,
     "File format error: expected to find NODATA_value tag"),
    ("negative count", HEADER.replace("ncols 3", "ncols -3"), False,
     "File format error: invalid value for ncols tag"),
    ("count beyond 32 bits", HEADER.replace("nrows 2", "nrows 2147483648"), False,
     "File format error: invalid value for nrows tag"),
    ("cell size zero", HEADER.replace("cellsize 5", "cellsize 0"), False,
     "File format error: invalid value for cellsize tag"),
    ("corner not finite", HEADER.replace("xllcorner 10", "xllcorner inf"), False,
     "File format error: invalid value for xllcorner tag"),
    ("one value too few", HEADER + "1 2 3\n4 5\n", False,
     "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile"),
    ("decimal comma", HEADER + "1 2 3\n4 5,5 6\n", False,
     "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile"),
    ("token too long for a number", HEADER + "1 2 " + "x" * 5000 + " 4 5 6\n", False,
     "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile"),
    ("more cells than memory holds, body ends", HEADER.replace("ncols 3", "ncols 2000000000")
     .replace("nrows 2", "nrows 2000000000") + "1 2\n", False,
     "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile"),
    ("more cells than memory holds, body broken", HEADER.replace("ncols 3", "ncols 2000000000")
     .replace("nrows 2", "nrows 2000000000") + "1 2 x\n", False,
     "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile"),
    ("no cells but axes beyond 65536", HEADER.replace("ncols 3", "ncols 0").replace(
        "nrows 2", "nrows 70000"), False,
     "File format error: grid is too large in TARCGISFileTools::LoadARCGISFile"),
    ("duplicate tag", "NCOLS 3\n" + HEADER, True, "File format error: duplicate ncols tag"),
    ("corner and centre", HEADER.replace("cellsize", "xllcenter 1\ncellsize"), True,
     "File format error: both xllcorner and xllcenter tags"),
    ("dx and dy differ", HEADER.replace("cellsize 5", "dx 5\ndy 6"), True,
     "File format error: dx and dy differ, cells are not square"),
    ("input ends after a tag", "ncols 3\nnrows", True,
     "File format error: missing value for nrows tag"),
]


@pytest.mark.parametrize("text, tolerant, message", [f[1:] for f in FAILURES],
                         ids=[f[0] for f in FAILURES])
def test_failures_raise_the_library_message(write_text, text, tolerant, message):
    path = write_text(text)
    with pytest.raises(reference.Error) as library:
        reference.load(os.fsencode(path), tolerant)
    assert str(library.value) == message
    with pytest.raises(veilgrid.Error) as raised:
        veilgrid.read(path, tolerant=tolerant)
    assert str(raised.value) == message and raised.value.args == (message,)
    assert isinstance(raised.value, ValueError)


def test_paths_as_str_bytes_and_pathlike(tmp_path, write_text):
    path = write_text(HEADER + "1 2 3 4 5 6\n", name="gr\xefd.asc")
    for form in (str(path), path, os.fsencode(path)):
        assert veilgrid.read(form).values.shape == (2, 3)
    # A name that is not UTF-8 reaches the system unchanged and comes back in the message as
    # os.fsdecode gives it.
    odd = os.fsencode(tmp_path) + b"/\xff.asc"
    with pytest.raises(veilgrid.Error) as raised:
        veilgrid.read(odd)
    assert str(raised.value) == "Unable to open file " + os.fsdecode(odd)
    for name in (tmp_path, str(tmp_path) + "/a\0b.asc"):
        with pytest.raises(veilgrid.Error) as raised:
            veilgrid.read(name)
        assert str(raised.value) == "Unable to open file " + str(name)
    for bad in (None, 3, ["a.asc"]):
        with pytest.raises(TypeError):
            veilgrid.read(bad)


def test_masked_hides_exactly_the_no_data_cells(write_text):
    grid = veilgrid.read(write_text(HEADER + "1 -9999 3\n-9999.0 nan 6\n"))
    masked = grid.masked()
    assert masked.mask.tolist() == [[False, True, False], [True, False, False]]
    assert masked.fill_value == -9999 and np.shares_memory(masked.data, grid.values)
    # A NaN no-data value equals no cell.
    grid.nodata = float("nan")
    assert not grid.masked().mask.any()


def test_peak_memory_is_the_array_and_a_few_mib(tmp_path):
    # The values go straight into the array: a second copy of them (an intermediate map) would
    # add the array's 32 MiB once more.
    path = tmp_path / "big.asc"
    veilgrid.write(path, np.random.default_rng(1).integers(0, 10, (2048, 2048)))
    # The peak resident size of this process image (VmHWM); ru_maxrss would carry the peak of
    # the process before exec, pytest's.
    script = textwrap.dedent(
        """
        import sys
        import numpy, veilgrid
        def peak():
            with open("/proc/self/status") as status:
                return next(int(l.split()[1]) * 1024 for l in status if l.startswith("VmHWM:"))
        before = peak()
        grid = veilgrid.read(sys.argv[1])
        print(peak() - before - grid.values.nbytes)
        """
    )
    run = subprocess.run([sys.executable, "-c", script, str(path)], capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)), check=True)
    assert int(run.stdout) < 4 * 2**20

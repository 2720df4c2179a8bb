"""veilgrid.write against the library's own writer: the same bytes for any float or integer array
in any layout, through the same temporary file."""

import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import veilgrid
import _veilgrid_reference as reference

RNG = np.random.default_rng(16)


def library_bytes(tmp_path, values, *header):
    path = tmp_path / "library.asc"
    reference.write(os.fsencode(path), np.asarray(values, dtype=np.float64), *header)
    return path.read_bytes()


def module_bytes(tmp_path, values, *header):
    path = tmp_path / "module.asc"
    veilgrid.write(path, values, *header)
    return path.read_bytes()


HEADERS = {
    "whole numbers": (0.0, 0.0, 1.0, -9999.0),
    "rounding noise in the corners": (0.1 + 0.2, 4100000.0000000005, 0.0083333333, -9999.0),
    "long corners": (123456789.123, -0.000001, 2.5e-7, float("nan")),
    "negative zero corners, infinite no-data": (-0.0, -0.0, 1e300, float("-inf")),
}
VALUES = {
    "codes": RNG.integers(-9999, 10, (7, 5)).astype(np.float64),
    "random doubles": RNG.standard_normal((4, 6)) * 10.0 ** RNG.integers(-300, 300, (4, 6)),
    "specials": np.array([[0.0, -0.0, np.nan, -np.nan], [np.inf, -np.inf, 5e-324, 1e-5],
                          [1e6, 123456.5, 4512345.25, 0.1]]),
    "no rows": np.zeros((0, 4)),
    "no columns": np.zeros((3, 0)),
}


@pytest.mark.parametrize("header", HEADERS.values(), ids=HEADERS.keys())
@pytest.mark.parametrize("values", VALUES.values(), ids=VALUES.keys())
def test_bytes_are_the_library_writers(tmp_path, values, header):
    written = module_bytes(tmp_path, values, *header)
    assert written == library_bytes(tmp_path, values, *header)
    if values.size:
        assert veilgrid.read(tmp_path / "module.asc").values.tobytes() == values.tobytes()


DTYPES = [np.float16, np.float32, np.float64, np.longdouble, np.int8, np.int16, np.int32,
          np.int64, np.uint8, np.uint16, np.uint32, np.uint64, ">f8", ">i4", "<u2"]


@pytest.mark.parametrize("dtype", DTYPES, ids=str)
def test_float_and_integer_dtypes_are_written_as_their_doubles(tmp_path, dtype):
    if np.dtype(dtype).kind == "f":
        # Extended precision keeps its extremes only as far as doubles reach.
        top = min(np.finfo(dtype).max, np.finfo(np.float64).max)
        values = np.array([[-top, top, 0], [1, 1 / np.longdouble(3), 0.1]], dtype=dtype)
    else:
        info = np.iinfo(dtype)
        values = np.array([[info.min, info.max, 0], [1, 7, 100]], dtype=dtype)
    as_doubles = values.astype(np.float64)
    assert module_bytes(tmp_path, values) == library_bytes(tmp_path, as_doubles, 0, 0, 1, -9999)


def test_any_layout_is_written_as_its_rows(tmp_path):
    base = RNG.standard_normal((6, 8))
    layouts = {
        "fortran": np.asfortranarray(base),
        "transposed": base.T,
        "strided": base[::2, 1::3],
        "reversed": base[::-1, ::-1],
        "broadcast row": np.broadcast_to(base[0], (3, 8)),
        "int32 column slice": np.arange(48, dtype=np.int32).reshape(6, 8)[:, 2:5],
        "list of lists": [[1, 2], [3, 4]],
    }
    for name, values in layouts.items():
        expected = library_bytes(tmp_path, np.array(values, dtype=np.float64), 0, 0, 1, -9999)
        assert module_bytes(tmp_path, values) == expected, name


def test_header_comes_from_the_grid_unless_given(tmp_path):
    grid = veilgrid.Grid(np.ones((2, 2), np.int16), 10, 20, 5, -1)
    assert module_bytes(tmp_path, grid) == library_bytes(tmp_path, grid.values, 10, 20, 5, -1)
    veilgrid.write(tmp_path / "given.asc", grid, cellsize=2.5, nodata=0)
    assert (tmp_path / "given.asc").read_bytes() == library_bytes(tmp_path, grid.values, 10, 20,
                                                                   2.5, 0)
    # A grid read and written again is the file the library writes for it.
    source = tmp_path / "source.asc"
    (tmp_path / "module.asc").rename(source)
    assert module_bytes(tmp_path, veilgrid.read(source)) == source.read_bytes()


def test_masked_cells_are_written_as_no_data(tmp_path):
    for values in (np.ma.masked_equal([[1.5, 2], [3, 2]], 2), np.ma.masked_equal([[1, 2]], 2)):
        veilgrid.write(tmp_path / "out.asc", values, nodata=-1)
        grid = veilgrid.read(tmp_path / "out.asc")
        assert grid.values.tolist() == np.ma.filled(values.astype(float), -1).tolist()
        assert (grid.masked().mask == values.mask).all()


REFUSED = [
    ("one-dimensional", np.zeros(3), {}, veilgrid.Error,
     "Values are not a two-dimensional array in veilgrid.write"),
    ("three-dimensional", np.zeros((2, 2, 2)), {}, veilgrid.Error,
     "Values are not a two-dimensional array in veilgrid.write"),
    ("scalar", 5.0, {}, veilgrid.Error, "Values are not a two-dimensional array in veilgrid.write"),
    ("more columns than a count holds", np.broadcast_to(np.zeros(1), (1, 2**31)), {},
     veilgrid.Error, "Grid has more than 2147483647 rows or columns in veilgrid.write"),
    ("NaN corner", np.zeros((1, 1)), {"xllcorner": float("nan")}, veilgrid.Error,
     "xllcorner is not a finite number in veilgrid.write"),
    ("infinite corner", np.zeros((1, 1)), {"yllcorner": float("-inf")}, veilgrid.Error,
     "yllcorner is not a finite number in veilgrid.write"),
    ("zero cell size", np.zeros((1, 1)), {"cellsize": 0}, veilgrid.Error,
     "cellsize is not a positive finite number in veilgrid.write"),
    ("NaN cell size", np.zeros((1, 1)), {"cellsize": float("nan")}, veilgrid.Error,
     "cellsize is not a positive finite number in veilgrid.write"),
    ("None", None, {}, TypeError, "Values are neither floats nor integers in veilgrid.write"),
    ("booleans", np.zeros((2, 2), bool), {}, TypeError,
     "Values are neither floats nor integers in veilgrid.write"),
    ("complex", np.zeros((2, 2), complex), {}, TypeError,
     "Values are neither floats nor integers in veilgrid.write"),
    ("objects", np.array([[1, None]], dtype=object), {}, TypeError,
     "Values are neither floats nor integers in veilgrid.write"),
    ("strings", np.array([["1", "2"]]), {}, TypeError,
     "Values are neither floats nor integers in veilgrid.write"),
    ("cell size not a number", np.zeros((1, 1)), {"cellsize": "5"}, TypeError, None),
]


@pytest.mark.parametrize("values, header, error, message", [r[1:] for r in REFUSED],
                         ids=[r[0] for r in REFUSED])
def test_refused_values_raise_and_leave_the_file_alone(tmp_path, values, header, error, message):
    path = tmp_path / "out.asc"
    path.write_text("before")
    with pytest.raises(error) as raised:
        veilgrid.write(path, values, **header)
    if message is not None:
        assert str(raised.value) == message
    assert path.read_text() == "before" and os.listdir(tmp_path) == ["out.asc"]


def test_write_failures_raise_the_library_message(tmp_path):
    cases = [(tmp_path / "missing" / "out.asc", "Unable to open file "),
             (tmp_path, "Unable to open file "), ("/dev/full", "Unable to write file ")]
    for path, message in cases:
        with pytest.raises(veilgrid.Error) as raised:
            veilgrid.write(path, np.zeros((200, 200)))
        assert str(raised.value) == message + str(path)


def test_a_failed_write_leaves_the_old_file_and_no_temporary_one(tmp_path):
    # A file size limit makes the writes fail half-way, as a full disk does; Python ignores
    # SIGXFSZ, so the write reports EFBIG.
    path = tmp_path / "out.asc"
    path.write_text("before")
    script = textwrap.dedent(
        """
        import resource, sys
        import numpy, veilgrid
        resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))
        try:
            veilgrid.write(sys.argv[1], numpy.arange(100000.0).reshape(100, 1000))
        except veilgrid.Error as error:
            print(error)
        """
    )
    run = subprocess.run([sys.executable, "-c", script, str(path)], capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)), check=True)
    assert run.stdout == f"Unable to write file {path}\n"
    assert path.read_text() == "before" and os.listdir(tmp_path) == ["out.asc"]

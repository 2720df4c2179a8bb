#!/usr/bin/python3
"""Times the Python module on generated grids against what Python users have, in the same run:
veilgrid.read against numpy.loadtxt(skiprows=6) and, when GDAL's Python bindings are installed,
GDAL's ReadAsArray; veilgrid.write against numpy.savetxt. Prints the best of RUNS runs, MB/s of
grid text and the ratios, and checks that veilgrid's values are exactly loadtxt's, that is
float(text) for every cell.

The grids are the masks of bench/run_command.sh's pairs (veilgrid_pairgen): N x N cells of class
codes 0 to 9 with 5% no-data cells, and a variant where 30% of the data cells hold decimals such
as 80360.14.

usage: /usr/bin/python3 bench/python_read.py [size ...]   (from the source folder; default 4000)
  RUNS=3      runs per measurement (default 3)
  BUILD=dir   build folder (default build-python-bench; configured and built here, Release)
  KEEP=1      keep the generated grids (about 35 and 67 MB at 4000)
GDAL: apt-get install python3-gdal.
"""

import os
import pathlib
import subprocess
import sys
import time

SIZES = [int(arg) for arg in sys.argv[1:]] or [4000]
RUNS = int(os.environ.get("RUNS", "3"))
BUILD = pathlib.Path(os.environ.get("BUILD", "build-python-bench")).resolve()
PYTHON = "/usr/bin/python3"

subprocess.run(["cmake", "-S", ".", "-B", str(BUILD), "-DCMAKE_BUILD_TYPE=Release",
                "-DVEILGRID_TESTS=OFF", "-DVEILGRID_BENCHMARKS=ON", "-DVEILGRID_PYTHON=ON",
                f"-DPython3_EXECUTABLE={PYTHON}"], check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", str(BUILD), "-j2", "--target", "veilgrid_python",
                "veilgrid_pairgen"], check=True, stdout=subprocess.DEVNULL)
sys.path.insert(0, str(BUILD / "python"))

import numpy as np  # noqa: E402

import veilgrid  # noqa: E402

try:
    from osgeo import gdal  # noqa: E402

    gdal.UseExceptions()
except ImportError:
    gdal = None


def best(function):
    """The shortest of RUNS runs in seconds, and the last result."""
    seconds = []
    for _ in range(RUNS):
        start = time.perf_counter()
        result = function()
        seconds.append(time.perf_counter() - start)
    return min(seconds), result


def gdal_read(path):
    dataset = gdal.Open(str(path))
    values = dataset.GetRasterBand(1).ReadAsArray()
    dataset = None
    return values


WORK = BUILD / "pairs"
WORK.mkdir(exist_ok=True)
print(f"best of {RUNS} runs; MB/s of grid text; {os.cpu_count()} cores")
rows = []
for size in SIZES:
    for variant in ("codes", "decimals"):
        mask = WORK / f"mask-{size}-{variant}.asc"
        source = WORK / f"source-{size}-{variant}.asc"
        if not mask.exists():
            subprocess.run([str(BUILD / "bench" / "veilgrid_pairgen"), str(size), variant,
                            str(mask), str(source)], check=True)
        megabytes = mask.stat().st_size / 1e6
        name = f"{size}² {variant}"

        seconds, grid = best(lambda: veilgrid.read(mask))
        t_load, loaded = best(lambda: np.loadtxt(mask, skiprows=6))
        exact = grid.values.tobytes() == loaded.tobytes()
        line = (f"read  {name:<15} {megabytes:6.1f} MB  veilgrid {seconds:6.3f} s "
                f"{megabytes / seconds:6.0f} MB/s | loadtxt {t_load:6.3f} s "
                f"{megabytes / t_load:5.0f} MB/s  x{t_load / seconds:5.1f}")
        if gdal is not None:
            # Without AAIGRID_DATATYPE=Float64, GDAL reads decimal grids as Float32.
            t_gdal, read_by_gdal = best(lambda: gdal_read(mask))
            same = np.array_equal(read_by_gdal.astype(np.float64), grid.values)
            line += (f" | GDAL {t_gdal:6.3f} s {megabytes / t_gdal:5.0f} MB/s"
                     f"  x{t_gdal / seconds:5.1f} ({read_by_gdal.dtype}, "
                     f"{'same values' if same else 'values differ'})")
        line += "  values exact" if exact else "  VALUES DIFFER FROM float(text)"
        print(line, flush=True)

        out = WORK / "out.asc"
        t_write, _ = best(lambda: veilgrid.write(out, grid))
        written = out.stat().st_size / 1e6
        t_save, _ = best(lambda: np.savetxt(out, grid.values))
        saved = out.stat().st_size / 1e6
        print(f"write {name:<15} veilgrid {t_write:6.3f} s {written / t_write:6.0f} MB/s "
              f"({written:.1f} MB) | savetxt {t_save:6.3f} s {saved / t_save:5.0f} MB/s "
              f"({saved:.1f} MB)  x{t_save / t_write:5.1f}", flush=True)
        out.unlink()
        if os.environ.get("KEEP") != "1" and size >= 4000:
            mask.unlink()
            source.unlink()

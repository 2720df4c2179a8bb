#!/usr/bin/python3
"""Times the Python module on generated grids against what Python users have, in the same run:
veilgrid.read against numpy.loadtxt(skiprows=6) and, when GDAL's Python bindings are installed,
GDAL's ReadAsArray; veilgrid.write against numpy.savetxt. Prints the best of RUNS runs of wall and
CPU time (the CPU time is the steadier figure on a shared machine), MB/s of grid text and the
ratios, and checks that veilgrid's values are exactly loadtxt's, that is float(text) for every
cell.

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
    """The shortest wall and CPU times of RUNS runs in seconds, and the last result."""
    walls, cpus = [], []
    for _ in range(RUNS):
        wall, cpu = time.perf_counter(), time.process_time()
        result = function()
        walls.append(time.perf_counter() - wall)
        cpus.append(time.process_time() - cpu)
    return (min(walls), min(cpus)), result


def figures(megabytes, seconds, base=None):
    """Wall and CPU seconds with MB/s, and the ratios of these times to base's."""
    text = (f"{seconds[0]:6.3f} s {megabytes / seconds[0]:5.0f} MB/s, CPU {seconds[1]:6.3f} s "
            f"{megabytes / seconds[1]:5.0f} MB/s")
    if base is not None:
        text += f"  x{seconds[0] / base[0]:5.1f} wall x{seconds[1] / base[1]:5.1f} CPU"
    return text


def gdal_read(path):
    dataset = gdal.Open(str(path))
    values = dataset.GetRasterBand(1).ReadAsArray()
    dataset = None
    return values


WORK = BUILD / "pairs"
WORK.mkdir(exist_ok=True)
print(f"best of {RUNS} runs; MB/s of grid text; {os.cpu_count()} cores; xN: the others take N "
      "times as long as veilgrid")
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
        print(f"read  {name:<15} {megabytes:6.1f} MB  veilgrid {figures(megabytes, seconds)}  "
              f"{'values exact' if exact else 'VALUES DIFFER FROM float(text)'}")
        # The ratios: how many times longer the others take.
        print(f"      {'':<15} {'':9}  loadtxt  {figures(megabytes, t_load, seconds)}")
        if gdal is not None:
            # Without AAIGRID_DATATYPE=Float64, GDAL reads decimal grids as Float32.
            t_gdal, read_by_gdal = best(lambda: gdal_read(mask))
            same = np.array_equal(read_by_gdal.astype(np.float64), grid.values)
            print(f"      {'':<15} {'':9}  GDAL     {figures(megabytes, t_gdal, seconds)}  "
                  f"{read_by_gdal.dtype}, {'same values' if same else 'values differ'}")

        out = WORK / "out.asc"
        t_write, _ = best(lambda: veilgrid.write(out, grid))
        written = out.stat().st_size / 1e6
        t_save, _ = best(lambda: np.savetxt(out, grid.values))
        saved = out.stat().st_size / 1e6
        print(f"write {name:<15} {written:6.1f} MB  veilgrid {figures(written, t_write)}")
        print(f"      {'':<15} {saved:6.1f} MB  savetxt  {figures(saved, t_save, t_write)}",
              flush=True)
        out.unlink()
        if os.environ.get("KEEP") != "1" and size >= 4000:
            mask.unlink()
            source.unlink()

"""Test set-up: the package, the library's own reader and writer and the command, all taken from
one build folder: $VEILGRID_BUILD_DIR, or build-python in the source folder (configured with
-DVEILGRID_PYTHON=ON)."""

import os
import pathlib
import sys

import pytest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
BUILD_DIR = pathlib.Path(os.environ.get("VEILGRID_BUILD_DIR", SOURCE_DIR / "build-python"))
EXAMPLES_DIR = SOURCE_DIR / "examples"
COMMAND = BUILD_DIR / "veilgrid"
PYTHON_DIR = BUILD_DIR / "python"

if not (PYTHON_DIR / "veilgrid" / "__init__.py").is_file():
    raise pytest.UsageError(
        f"no Python module built in {BUILD_DIR}: build it with -DVEILGRID_PYTHON=ON there, "
        "or name the build folder in VEILGRID_BUILD_DIR"
    )
sys.path.insert(0, str(PYTHON_DIR))


@pytest.fixture
def write_text(tmp_path):
    """Writes text (str or bytes) to a new file in the test's folder and gives its path."""
    count = 0

    def write(text, name=None):
        nonlocal count
        count += 1
        path = tmp_path / (name or f"grid{count}.asc")
        path.write_bytes(text.encode() if isinstance(text, str) else text)
        return path

    return write

"""veilgrid.mask against the veilgrid command: the same output bytes, the same .prj copy and the
same messages."""

import gzip
import math
import os
import shutil
import subprocess

import numpy as np
import pytest

import veilgrid
from conftest import COMMAND, EXAMPLES_DIR


@pytest.fixture
def examples(tmp_path):
    for name in ("mask.asc", "source.asc"):
        shutil.copy(EXAMPLES_DIR / name, tmp_path / name)
    return tmp_path


def run_command(*operands):
    """Runs the command; gives its output line on failure, None on success."""
    run = subprocess.run([str(COMMAND), *map(str, operands)], capture_output=True, text=True)
    assert run.returncode in (0, 1), run.stderr
    return run.stdout.rstrip("\n") if run.returncode else None


@pytest.mark.parametrize("flag, exclude", [(1, 99), (2.0, -9999), (-9999, 0), (3.5, 7),
                                           (math.nan, 1), (np.float32(4), np.int64(-1))])
def test_output_is_the_commands(examples, flag, exclude):
    args = (examples / "mask.asc", flag, exclude, examples / "source.asc")
    assert run_command(*args, examples / "command.asc") is None
    veilgrid.mask(*args, examples / "module.asc")
    assert (examples / "module.asc").read_bytes() == (examples / "command.asc").read_bytes()


def test_tolerant_reads_other_tools_headers_and_the_prj_travels(examples):
    mask = examples / "mask.asc"
    mask.write_text(mask.read_text().upper().replace("XLLCORNER 500000", "XLLCENTER 500005"))
    (examples / "mask.prj").write_text("PROJCS[]")
    args = (mask, 1, 99, examples / "source.asc")
    assert run_command("--tolerant", *args, examples / "command.asc") is None
    veilgrid.mask(*args, examples / "module.asc", tolerant=True)
    assert (examples / "module.asc").read_bytes() == (examples / "command.asc").read_bytes()
    assert (examples / "module.prj").read_text() == "PROJCS[]"
    with pytest.raises(veilgrid.Error) as raised:
        veilgrid.mask(*args, examples / "strict.asc")
    assert str(raised.value) == "File format error: expected to find ncols tag"


def test_compressed_grids_are_masked_as_the_command_masks_them(examples):
    for name in ("mask.asc", "source.asc"):
        (examples / (name + ".gz")).write_bytes(gzip.compress((examples / name).read_bytes()))
    args = (examples / "mask.asc.gz", 1, 99, examples / "source.asc.gz")
    assert run_command(*args, examples / "command.asc") is None
    veilgrid.mask(*args, examples / "module.asc")
    assert (examples / "module.asc").read_bytes() == (examples / "command.asc").read_bytes()
    veilgrid.mask(examples / "mask.asc", 1, 99, examples / "source.asc", examples / "plain.asc")
    assert (examples / "module.asc").read_bytes() == (examples / "plain.asc").read_bytes()


FAILURES = {
    "cell sizes differ": ("cellsize 10", "cellsize 20", {}),
    "cell edges do not line up": ("xllcorner 500020", "xllcorner 500025", {}),
    "no common cells": ("xllcorner 500020", "xllcorner 900000", {}),
    "source body broken": ("0.5 0.7", "0.5 x", {}),
    "mask missing": (None, None, {"mask": "missing.asc"}),
    "output folder missing": (None, None, {"out": "missing/out.asc"}),
}


@pytest.mark.parametrize("old, new, paths", FAILURES.values(), ids=FAILURES.keys())
def test_failures_raise_the_commands_message_and_write_nothing(examples, old, new, paths):
    if old is not None:
        source = examples / "source.asc"
        source.write_text(source.read_text().replace(old, new))
    mask = examples / paths.get("mask", "mask.asc")
    out = examples / paths.get("out", "out.asc")
    message = run_command(mask, 1, 99, examples / "source.asc", out)
    assert message, "the command succeeded"
    with pytest.raises(veilgrid.Error) as raised:
        veilgrid.mask(mask, 1, 99, examples / "source.asc", out)
    assert str(raised.value) == message
    assert not out.exists()


def test_arguments_of_the_wrong_type_raise_type_error(examples):
    good = [examples / "mask.asc", 1, 99, examples / "source.asc", examples / "out.asc"]
    for position, bad in [(0, None), (1, None), (1, "1"), (2, [99]), (3, 4), (4, None)]:
        args = list(good)
        args[position] = bad
        with pytest.raises(TypeError):
            veilgrid.mask(*args)
    assert not (examples / "out.asc").exists()


@pytest.mark.parametrize("options, keywords", [
    (["--nodata", "-32768"], {"nodata": -32768}),
    (["--nodata", "nan"], {"nodata": math.nan}),
    (["--preview", "{}/command.png"], {"preview": "{}/module.png"}),
    (["--preview", "{}/command.png", "--preview-size", "2"],
     {"preview": "{}/module.png", "preview_size": 2}),
])
def test_options_are_the_commands(examples, options, keywords):
    options = [option.format(examples) for option in options]
    keywords = {key: value.format(examples) if isinstance(value, str) else value
                for key, value in keywords.items()}
    args = (examples / "mask.asc", 3, 99, examples / "source.asc")
    assert run_command(*options, *args, examples / "command.asc") is None
    veilgrid.mask(*args, examples / "module.asc", **keywords)
    assert (examples / "module.asc").read_bytes() == (examples / "command.asc").read_bytes()
    if "preview" in keywords:
        assert (examples / "module.png").read_bytes() == (examples / "command.png").read_bytes()


@pytest.mark.parametrize("keywords, message", [
    ({"preview": "{}/out.asc"}, "Preview file is the output file: {}/out.asc"),
    ({"preview": "{}/p.png", "preview_size": 0},
     "Preview size is not a whole number of at least 1: 0"),
])
def test_refused_previews_write_nothing(examples, keywords, message):
    keywords = {key: value.format(examples) if isinstance(value, str) else value
                for key, value in keywords.items()}
    with pytest.raises(veilgrid.Error) as raised:
        veilgrid.mask(examples / "mask.asc", 3, 99, examples / "source.asc",
                      examples / "out.asc", **keywords)
    assert str(raised.value) == message.format(examples)
    assert sorted(os.listdir(examples)) == ["mask.asc", "source.asc"]

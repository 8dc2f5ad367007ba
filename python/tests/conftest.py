"""Where the tests find the tool and the test data; the library is found by
quindle_bmp itself (QUINDLE_BMP_LIBRARY names a build's)."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path
from typing import List

import pytest

ROOT = Path(__file__).resolve().parents[2]
SUITE = ROOT / "tests" / "data" / "bmpsuite"


@pytest.fixture(scope="session")
def tool() -> Path:
    built = ROOT / "build" / "release" / "tools" / "quindle-bmp"
    path = Path(os.environ.get("QUINDLE_BMP_TOOL", built))
    if not path.exists():
        pytest.fail(f"the tool is not built: {path} (set QUINDLE_BMP_TOOL)")
    return path


def suite_files() -> List[Path]:
    return sorted(p for folder in ("g", "q", "b") for p in (SUITE / folder).glob("*.bmp"))


def run_tool(tool: Path, *args: str) -> subprocess.CompletedProcess:
    return subprocess.run([str(tool), *args], capture_output=True, check=False)

#!/usr/bin/env bash
# Proves the Python package as users get it: builds the wheel, installs it
# into a fresh venv with no network (Debian's pytest and Dask come from the
# system), and runs the package's tests there, the Dask example on a local
# cluster of two worker processes among them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh python3-pytest python3-dask python3-distributed python3-numpy > /dev/null
wheel="$(scripts/python-wheel.sh)"
echo "python: built $(basename "${wheel}")"
work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
/usr/bin/python3 -m venv --system-site-packages "${work}/venv"
"${work}/venv/bin/python" -m pip install --quiet --no-index --no-deps "${wheel}"
# Tested from outside the source tree, so the installed package is the one
# imported, with the library it carries.
env -u QUINDLE_BMP_LIBRARY -u PYTHONPATH PYTHONDONTWRITEBYTECODE=1 \
  QUINDLE_BMP_TOOL="${PWD}/build/release/tools/quindle-bmp" \
  "${work}/venv/bin/python" -m pytest -q -p no:cacheprovider --rootdir "${work}" \
  "${PWD}/python/tests"
"${work}/venv/bin/python" -c \
  'import quindle_bmp, pathlib; assert pathlib.Path(quindle_bmp.__file__).parent.joinpath("libquindle-bmp.so.1").exists()'
echo "python: the wheel installs and its tests pass"

#!/usr/bin/env bash
# Builds the Python wheel of quindle_bmp with the C library inside it, with
# Debian's packages only and no network, and prints the wheel's path. The
# library comes from the release build, which is configured and built first,
# or from the build named by QUINDLE_WHEEL_BUILD (build/aarch64 for the arm64
# wheel), whose target architecture the wheel's platform tag then names.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh python3-setuptools python3-wheel python3-pip python3-venv > /dev/null
python=/usr/bin/python3

build="${QUINDLE_WHEEL_BUILD:-build/release}"
preset="$(basename "${build}")"
if [ ! -f "${build}/CMakeCache.txt" ]; then
  cmake --preset "${preset}" > /dev/null
fi
cmake --build --preset "${preset}" --target quindle_bmp_library -j "${QUINDLE_JOBS:-2}" > /dev/null
# The platform the library is built for, as wheel tags name it.
case "$(readelf -h "${build}/src/libquindle-bmp.so.1" | sed -n 's/^ *Machine: *//p')" in
  AArch64) platform=linux_aarch64 ;;
  *) platform="linux_$(uname -m)" ;;
esac

stage=build/python/stage
rm -rf "${stage}"
mkdir -p "${stage}" build/python/dist
cp -r python/quindle_bmp python/pyproject.toml python/setup.py python/README.md "${stage}/"
find "${stage}" -name __pycache__ -prune -exec rm -rf {} +
# The real file under the name the package loads; no symbol table.
cp -L "${build}/src/libquindle-bmp.so.1" "${stage}/quindle_bmp/libquindle-bmp.so.1"
"$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "${build}/CMakeCache.txt")" --strip-unneeded "${stage}/quindle_bmp/libquindle-bmp.so.1"

version="$("${python}" -c 'import re,sys; print(re.search(r"\"(.*)\"", open(sys.argv[1]).read()).group(1))' \
  python/quindle_bmp/_version.py)"
rm -f build/python/dist/quindle_bmp-"${version}"-*.whl
"${python}" -m pip wheel --quiet --no-deps --no-build-isolation --no-index \
  --config-settings=--build-option=--plat-name="${platform}" \
  --wheel-dir build/python/dist "${stage}" > /dev/null 2>&1 ||
  "${python}" -m pip wheel --no-deps --no-build-isolation --no-index \
    --config-settings=--build-option=--plat-name="${platform}" --wheel-dir build/python/dist "${stage}"
realpath build/python/dist/quindle_bmp-"${version}-py3-none-${platform}.whl"

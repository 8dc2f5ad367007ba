#!/usr/bin/env bash
# Makes the zip of the Windows build as it is published, from build/windows:
# the tool, both DLLs, the import library, the headers, README and LICENSE in
# one folder named after the version. Prints the zip's path.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh zip > /dev/null
build=build/windows/src
version="$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -1)"
package="quindle-bmp-${version}-windows-x86_64"
staging="$(mktemp -d)"
trap 'rm -rf "${staging}"' EXIT
mkdir -p "${staging}/${package}/include"
cp "${build}/quindle-bmp.exe" "${build}/quindle-bmp.dll" "${build}/libquindle-bmp.dll.a" \
  "${build}/QuindleBMPBrightnessRGB.dll" README.md LICENSE "${staging}/${package}/"
cp include/*.h "${staging}/${package}/include/"
zip="build/windows/${package}.zip"
rm -f "${zip}"
(cd "${staging}" && zip -qrX "${package}.zip" "${package}")
mv "${staging}/${package}.zip" "${zip}"
echo "${zip}"

#!/usr/bin/env bash
# Cross-builds the Windows DLLs with MinGW-w64, checks their load-time
# protections and their imports, and tests them under Wine: the host program
# loads the module, checks its exports and version record, and brightens
# sample files of every depth; the outputs must equal the Linux build's byte
# for byte. Needs the release build (build/release) for the Linux outputs. The
# host also checks paths as Windows users have them: names in any script, long
# and relative paths, device names, targets held open by another program. A
# second host links the C library (quindle-bmp.dll), whose exports must be
# exactly its header's functions, and checks its jobs against the Linux tool.
# Last, the tool quindle-bmp.exe from the zip (test-windows-tool.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh g++-mingw-w64-x86-64 wine64 zip unzip
cmake --preset windows > /dev/null
cmake --build --preset windows -j "$(nproc)" > /dev/null

# Both DLLs load at a random 64-bit base with data never executable, and
# import nothing beyond KERNEL32 and the C run time: no MinGW run-time DLL,
# and nothing that would load more DLLs while the host's loader lock is held.
for dll in build/windows/src/QuindleBMPBrightnessRGB.dll build/windows/src/quindle-bmp.dll \
  build/windows/src/quindle-bmp.exe; do
  headers="$(x86_64-w64-mingw32-objdump -p "${dll}")"
  for characteristic in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    if ! grep -qE "^[[:space:]]+${characteristic}$" <<< "${headers}"; then
      echo "windows: ${dll} lacks ${characteristic}" >&2
      exit 1
    fi
  done
  imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<< "${headers}" | LC_ALL=C sort | paste -sd ' ')"
  if [ "${imports}" != "KERNEL32.dll msvcrt.dll" ]; then
    echo "windows: ${dll} imports ${imports}, not only KERNEL32.dll and msvcrt.dll" >&2
    exit 1
  fi
  echo "windows: $(basename "${dll}"): DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT; imports ${imports}"
done

# The C library exports the functions of its header, and nothing else.
exported="$(x86_64-w64-mingw32-objdump -p build/windows/src/quindle-bmp.dll |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | LC_ALL=C sort)"
declared="$(sed -n 's/.*\b\(quindle_bmp_[a-z_]*\)(.*/\1/p' include/quindle-bmp.h | LC_ALL=C sort -u)"
if [ -z "${declared}" ] || [ "${exported}" != "${declared}" ]; then
  echo "windows: quindle-bmp.dll exports" ${exported} "but the header declares" ${declared} >&2
  exit 1
fi
echo "windows: quindle-bmp.dll exports the header's $(wc -l <<< "${declared}") functions only"

work="$(mktemp -d)"
cleanup() {
  WINEPREFIX="${work}/prefix" /usr/lib/wine/wineserver64 -k 2> /dev/null || true
  rm -rf "${work}"
}
trap cleanup EXIT
mkdir -p "${work}/in" "${work}/windows" "${work}/linux"
samples=(pal1 pal4 pal8 pal8-0 rgb16 rgb16-565 rgb24 rgb32)
inputs=()
for name in "${samples[@]}"; do
  cp "tests/data/bmpsuite/g/${name}.bmp" "${work}/in/"
  inputs+=("Z:${work}/in/${name}.bmp")
done
cp examples/testcard-8.bmp "${work}/in/"
inputs+=("Z:${work}/in/testcard-8.bmp")

for input in "${work}"/in/*.bmp; do
  build/release/examples/brightness_host "${input}" "${work}/linux/$(basename "${input}")" 120 100 80 > /dev/null
done

# A fresh, headless prefix: no display, no prompts for Mono or Gecko.
export WINEPREFIX="${work}/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY
# Wine cannot make symbolic links; the host finds this one made for it.
mkdir -p "${work}/windows/links"
cp examples/testcard-8.bmp "${work}/windows/links/named.bmp"
ln -s named.bmp "${work}/windows/links/link.bmp"

# No console input: CON and CONIN$ must behave the same wherever this runs.
timeout 300 /usr/lib/wine/wine64 build/windows/src/host.exe "Z:${work}/windows" "${inputs[@]}" \
  < /dev/null | tr -d '\r' | tee "${work}/host.log"
timeout 60 /usr/lib/wine/wineserver64 -w || true
grep -q ' 0 failed$' "${work}/host.log"
if [ ! -L "${work}/windows/links/link.bmp" ]; then
  echo "windows: the symbolic link was replaced by a file" >&2
  exit 1
fi

# The C library through its import library, on what the Linux build makes
# of the same sample.
mkdir -p "${work}/api"
cp tests/data/bmpsuite/g/pal8.bmp "${work}/api/sample.bmp"
tool=build/release/tools/quindle-bmp
"${tool}" brightness "${work}/api/sample.bmp" -o "${work}/api/bright.bmp" --red 120 --blue 80
"${tool}" scale "${work}/api/sample.bmp" -o "${work}/api/scaled.bmp" --percent 50
"${tool}" info --json - < "${work}/api/sample.bmp" | sed 's/^\[//; s/\]$//' > "${work}/api/info.json"
timeout 300 /usr/lib/wine/wine64 build/windows/src/api_host.exe "Z:${work}/api" \
  < /dev/null | tr -d '\r' | tee "${work}/api.log"
timeout 60 /usr/lib/wine/wineserver64 -w || true
grep -q ' 0 failed$' "${work}/api.log"

compared=0
for expected in "${work}"/linux/*.bmp; do
  cmp "${expected}" "${work}/windows/$(basename "${expected}")"
  compared=$((compared + 1))
done
echo "windows: ${compared} outputs identical to the Linux build's"

scripts/test-windows-tool.sh "${work}" "${tool}"
echo "windows: ${compared} passed, 0 failed"

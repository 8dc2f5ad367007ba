#!/usr/bin/env bash
# Cross-builds everything native for 64-bit ARM Linux (the module, the C
# library, the tool, the tests) with Debian's cross compiler and runs the
# release test suite under qemu-aarch64: the NEON forms are proven there by
# the same exhaustive tests as the x86 ones. qemu proves correctness only; no
# speed is measured under it. Then builds the arm64 Debian packages and the
# arm64 Python wheel and checks what they hold: their architecture, the ELF
# machine of every binary, the dependencies of what the binaries link, the
# wheel's platform tag, and the module's single export.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh g++-aarch64-linux-gnu qemu-user googletest dpkg-dev \
  python3-setuptools python3-wheel python3-pip > /dev/null
jobs="$(nproc)"
build=build/aarch64
cmake --preset aarch64 -DQUINDLE_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build --preset aarch64 -j "${jobs}"
ctest --preset aarch64 -j "${jobs}"

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT

# Every ELF file under a folder is a 64-bit ARM one; prints how many.
check_machine() {
  local root="$1" count=0 file machine
  while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "${file}" | od -An -tx1 | tr -d ' \n')" != 7f454c46 ]; then
      continue
    fi
    machine="$(readelf -h "${file}" | sed -n 's/^ *Machine: *//p')"
    if [ "${machine}" != AArch64 ]; then
      echo "arm64: ${file#"${root}"/} is for ${machine}" >&2
      exit 1
    fi
    count=$((count + 1))
  done < <(find "${root}" -type f -print0)
  if [ "${count}" -eq 0 ]; then
    echo "arm64: no binaries in ${root}" >&2
    exit 1
  fi
  echo "${count}"
}

# The Debian packages: arm64, binaries for AArch64, and a dependency on the
# package of every library a binary needs.
rm -f "${build}"/*.deb
(cd "${build}" && cpack -G DEB > /dev/null)
declare -A package_of=([libc.so.6]=libc6 [libm.so.6]=libc6 [ld-linux-aarch64.so.1]=libc6
  [libstdc++.so.6]=libstdc++6 [libgcc_s.so.1]=libgcc-s1 [libquindle-bmp.so.1]=libquindle-bmp1)
for name in quindlebmpbrightnessrgb libquindle-bmp1 libquindle-bmp-dev; do
  deb="$(ls "${build}/${name}"_1.0.0.1_*.deb)"
  architecture="$(dpkg-deb -f "${deb}" Architecture)"
  if [ "${architecture}" != arm64 ] || [[ "${deb}" != *_arm64.deb ]]; then
    echo "arm64: $(basename "${deb}") is for ${architecture}" >&2
    exit 1
  fi
  root="${work}/${name}"
  dpkg-deb -x "${deb}" "${root}"
  depends="$(dpkg-deb -f "${deb}" Depends)"
  if [ "${name}" = libquindle-bmp-dev ]; then
    echo "arm64: ${name}: Architecture ${architecture}, depends on ${depends}"
    continue
  fi
  binaries="$(check_machine "${root}")"
  needed="$(find "${root}" -type f \( -name '*.so*' -o -perm -u+x \) -exec readelf -d {} + 2> /dev/null |
    sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | LC_ALL=C sort -u)"
  for library in ${needed}; do
    package="${package_of[${library}]:-}"
    if [ -z "${package}" ] || ! sed 's/ *([^)]*)//g; s/, */\n/g' <<< "${depends}" | grep -qxF "${package}"; then
      echo "arm64: ${name} needs ${library} but depends on ${depends}" >&2
      exit 1
    fi
  done
  # The C library and libstdc++ are at least as new as the newest symbol
  # versions the binaries ask for (libstdc++6 12 has GLIBCXX_3.4.30).
  versions="$(find "${root}" -type f \( -name '*.so*' -o -perm -u+x \) -exec readelf -V {} + 2> /dev/null |
    grep -oE '(GLIBC|GLIBCXX)_[0-9.]+' | LC_ALL=C sort -uV)"
  glibc="$(grep '^GLIBC_' <<< "${versions}" | tail -n 1 | cut -d_ -f2)"
  stated="$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<< "${depends}")"
  if [ -z "${stated}" ] || ! dpkg --compare-versions "${stated}" ge "${glibc}"; then
    echo "arm64: ${name} needs GLIBC_${glibc} but depends on ${depends}" >&2
    exit 1
  fi
  glibcxx="$(grep '^GLIBCXX_' <<< "${versions}" | tail -n 1 | cut -d_ -f2)"
  if [ -n "${glibcxx}" ] && ! dpkg --compare-versions "${glibcxx}" le 3.4.30; then
    echo "arm64: ${name} needs GLIBCXX_${glibcxx}, newer than libstdc++6 12 has" >&2
    exit 1
  fi
  echo "arm64: ${name}: Architecture ${architecture}, ${binaries} AArch64 ELF files (GLIBC_${glibc}," \
    "GLIBCXX_${glibcxx}), depends on ${depends}"
done
exports="$(aarch64-linux-gnu-nm -D --defined-only \
  "${work}/quindlebmpbrightnessrgb/usr/lib/libQuindleBMPBrightnessRGB.so.1" | awk '{print $3}')"
if [ "${exports}" != BMPBrightnessRGB ]; then
  echo "arm64: the packaged module exports ${exports}" >&2
  exit 1
fi
echo "arm64: the packaged module exports BMPBrightnessRGB only"

# The wheel: tagged for linux_aarch64, holding the arm64 library.
wheel="$(QUINDLE_WHEEL_BUILD="${build}" scripts/python-wheel.sh)"
case "$(basename "${wheel}")" in
  quindle_bmp-*-py3-none-linux_aarch64.whl) ;;
  *)
    echo "arm64: the wheel is tagged $(basename "${wheel}")" >&2
    exit 1
    ;;
esac
python3 -m zipfile -e "${wheel}" "${work}/wheel"
grep -qx 'Tag: py3-none-linux_aarch64' "${work}"/wheel/quindle_bmp-*.dist-info/WHEEL
echo "arm64: $(basename "${wheel}"): $(check_machine "${work}/wheel") AArch64 ELF file"

#!/usr/bin/env bash
# Proves the install on a built release tree (build/release): installs into a
# temporary prefix, builds consumers of the module and of the C library
# against it once with find_package and once with pkg-config and checks what
# they write, then builds the Debian packages (the module and tool, the C
# library, its development files), checks them with lintian (no errors, no
# hardening tags) and (as root under CI) installs them, runs the installed
# tool, builds the consumers against the system and removes them again.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
prefix="${work}/prefix"
sample=examples/testcard-24.bmp

cmake --install "${build}" --prefix "${prefix}" > /dev/null
"${build}/tools/quindle-bmp" brightness "${sample}" -o "${work}/expected.bmp" --red 120 --blue 80
libdir="$(dirname "$(find "${prefix}" -name 'libQuindleBMPBrightnessRGB.so' | head -n 1)")"

check() {
  local what="$1" program="$2"
  LD_LIBRARY_PATH="${libdir}" "${program}" "${sample}" "${work}/${what}.bmp" 120 100 80 > /dev/null
  cmp "${work}/expected.bmp" "${work}/${what}.bmp"
  echo "install: ${what} consumer writes what the module writes"
}

cmake -S tests/consumer -B "${work}/consumer" -DCMAKE_PREFIX_PATH="${prefix}" > /dev/null
cmake --build "${work}/consumer" > /dev/null
check find_package "${work}/consumer/consumer"
check "find_package C interface" "${work}/consumer/api_consumer"

PKG_CONFIG_PATH="${libdir}/pkgconfig" cc -std=c11 -o "${work}/consumer-pc" tests/consumer/consumer.c \
  $(PKG_CONFIG_PATH="${libdir}/pkgconfig" pkg-config --cflags --libs QuindleBMPBrightnessRGB)
check pkg-config "${work}/consumer-pc"
PKG_CONFIG_PATH="${libdir}/pkgconfig" cc -std=c11 -Wall -Werror -o "${work}/api-consumer-pc" \
  tests/consumer/api_consumer.c $(PKG_CONFIG_PATH="${libdir}/pkgconfig" pkg-config --cflags --libs quindle-bmp)
check "pkg-config C interface" "${work}/api-consumer-pc"

test -f "${prefix}/share/man/man1/quindle-bmp.1.gz"
test -f "${prefix}/share/bash-completion/completions/quindle-bmp"
test -x "${prefix}/bin/quindle-bmp"

rm -f "${build}"/*.deb
(cd "${build}" && cpack -G DEB > /dev/null)
deb="$(ls "${build}"/quindlebmpbrightnessrgb_1.0.0.1_*.deb)"
library_deb="$(ls "${build}"/libquindle-bmp1_1.0.0.1_*.deb)"
dev_deb="$(ls "${build}"/libquindle-bmp-dev_1.0.0.1_*.deb)"
for package in "${deb}" "${library_deb}" "${dev_deb}"; do
  echo "install: built $(basename "${package}")"
  # Informational tags shown too: two of the hardening tags are only that.
  if ! report="$(lintian --display-info --fail-on error "${package}")"; then
    printf '%s\n' "${report}"
    echo "install: lintian reports errors" >&2
    exit 1
  fi
  printf '%s\n' "${report}"
  if grep -q 'hardening-' <<< "${report}"; then
    echo "install: the binaries lack protections lintian looks for:" >&2
    grep 'hardening-' <<< "${report}" >&2
    exit 1
  fi
done
echo "install: lintian reports no errors and no missing hardening"

if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
  dpkg -i "${deb}" "${library_deb}" "${dev_deb}" > /dev/null
  /usr/bin/quindle-bmp --version
  /usr/bin/quindle-bmp brightness "${sample}" -o "${work}/installed.bmp" --red 120 --blue 80
  cmp "${work}/expected.bmp" "${work}/installed.bmp"
  cc -std=c11 -o "${work}/api-consumer-system" tests/consumer/api_consumer.c $(pkg-config --cflags --libs quindle-bmp)
  "${work}/api-consumer-system" "${sample}" "${work}/installed-api.bmp" 120 100 80 > /dev/null
  cmp "${work}/expected.bmp" "${work}/installed-api.bmp"
  man -w quindle-bmp > /dev/null 2>&1 || test -f /usr/share/man/man1/quindle-bmp.1.gz
  test -f /usr/share/bash-completion/completions/quindle-bmp
  cmake -S tests/consumer -B "${work}/consumer-system" > /dev/null
  cmake --build "${work}/consumer-system" > /dev/null
  "${work}/consumer-system/api_consumer" "${sample}" "${work}/installed-cmake.bmp" 120 100 80 > /dev/null
  cmp "${work}/expected.bmp" "${work}/installed-cmake.bmp"
  dpkg --purge libquindle-bmp-dev libquindle-bmp1 quindlebmpbrightnessrgb > /dev/null
  echo "install: the packages install, run, build a consumer and are removed"
else
  contents="$(dpkg-deb --contents "${deb}")"
  grep -q './usr/bin/quindle-bmp' <<< "${contents}"
  grep -q './usr/share/man/man1/quindle-bmp.1.gz' <<< "${contents}"
  grep -q './usr/share/bash-completion/completions/quindle-bmp' <<< "${contents}"
  grep -q 'libQuindleBMPBrightnessRGB.so.1' <<< "${contents}"
  grep -q './usr/lib/libquindle-bmp.so.1' <<< "$(dpkg-deb --contents "${library_deb}")"
  grep -q './usr/include/quindle-bmp.h' <<< "$(dpkg-deb --contents "${dev_deb}")"
  # The three packages unpacked together are a tree a consumer builds against.
  for package in "${deb}" "${library_deb}" "${dev_deb}"; do dpkg-deb -x "${package}" "${work}/root"; done
  cmake -S tests/consumer -B "${work}/consumer-root" -DCMAKE_PREFIX_PATH="${work}/root/usr" > /dev/null
  cmake --build "${work}/consumer-root" > /dev/null
  LD_LIBRARY_PATH="${work}/root/usr/lib" "${work}/consumer-root/api_consumer" "${sample}" \
    "${work}/unpacked-api.bmp" 120 100 80 > /dev/null
  cmp "${work}/expected.bmp" "${work}/unpacked-api.bmp"
  echo "install: package contents checked and built against (dpkg -i runs as root under CI)"
fi
echo "install: 6 passed, 0 failed"

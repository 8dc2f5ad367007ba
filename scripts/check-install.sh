#!/usr/bin/env bash
# Proves the install on a built release tree (build/release): installs into a
# temporary prefix, builds a consumer project against it once with
# find_package and once with pkg-config and checks what it writes, then builds
# the Debian package, checks it with lintian (no errors, no hardening tags)
# and (as root under CI) installs it, runs the installed tool and removes it
# again.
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

(cd "${build}" && cpack -G DEB > /dev/null)
deb="$(ls "${build}"/quindlebmpbrightnessrgb_1.0.0.1_*.deb)"
echo "install: built $(basename "${deb}")"
# Informational tags shown too: two of the hardening tags are only that.
if ! report="$(lintian --display-info --fail-on error "${deb}")"; then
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
echo "install: lintian reports no errors and no missing hardening"

if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
  dpkg -i "${deb}" > /dev/null
  /usr/bin/quindle-bmp --version
  /usr/bin/quindle-bmp brightness "${sample}" -o "${work}/installed.bmp" --red 120 --blue 80
  cmp "${work}/expected.bmp" "${work}/installed.bmp"
  cc -std=c11 -o "${work}/api-consumer-system" tests/consumer/api_consumer.c $(pkg-config --cflags --libs quindle-bmp)
  "${work}/api-consumer-system" "${sample}" "${work}/installed-api.bmp" 120 100 80 > /dev/null
  cmp "${work}/expected.bmp" "${work}/installed-api.bmp"
  man -w quindle-bmp > /dev/null 2>&1 || test -f /usr/share/man/man1/quindle-bmp.1.gz
  test -f /usr/share/bash-completion/completions/quindle-bmp
  dpkg --purge quindlebmpbrightnessrgb > /dev/null
  echo "install: the package installs, runs and is removed"
else
  contents="$(dpkg-deb --contents "${deb}")"
  grep -q './usr/bin/quindle-bmp' <<< "${contents}"
  grep -q './usr/share/man/man1/quindle-bmp.1.gz' <<< "${contents}"
  grep -q './usr/share/bash-completion/completions/quindle-bmp' <<< "${contents}"
  grep -q 'libQuindleBMPBrightnessRGB.so.1' <<< "${contents}"
  grep -q 'libquindle-bmp.so.1' <<< "${contents}"
  grep -q './usr/include/quindle-bmp.h' <<< "${contents}"
  echo "install: package contents checked (dpkg -i runs as root under CI)"
fi
echo "install: 6 passed, 0 failed"

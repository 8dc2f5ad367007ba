#!/usr/bin/env bash
# The command-line tool on Windows, as people use it, under Wine: every
# output must equal the Linux tool's byte for byte. Run by test-windows.sh
# once the Windows build is made, with a scratch folder and the Linux tool;
# WINEPREFIX and the rest of Wine's setting come from it.
#
# Covers -o, --output-dir, --in-place, a batch given as a wildcard the tool
# expands itself, pipes through standard input and output, info --json,
# scale, names in three scripts and with a fullwidth solidus, a path of more
# than 300 characters, Ctrl-C in the middle of a file, and the zip of the
# Windows artefacts, unpacked and run.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$1/tool"
linux="$(realpath "$2")"

Fail() {
  echo "windows tool: $*" >&2
  exit 1
}

# The zip as it is published, unpacked and run from where it was unpacked.
zip="$(scripts/package-windows.sh)"
mkdir -p "${work}/unpacked"
unzip -q "${zip}" -d "${work}/unpacked"
package="$(basename "${zip}" .zip)"
exe="$(realpath "${work}/unpacked/${package}/quindle-bmp.exe")"
for file in quindle-bmp.exe quindle-bmp.dll libquindle-bmp.dll.a QuindleBMPBrightnessRGB.dll \
  README.md LICENSE include/quindle-bmp.h; do
  test -f "${work}/unpacked/${package}/${file}" || Fail "the zip lacks ${file}"
done
# The version record, as Explorer shows it.
version="${package#quindle-bmp-}"
version="${version%%-*}"
x86_64-w64-mingw32-windres -i "${exe}" -O rc 2> /dev/null |
  grep -qF "VALUE \"ProductVersion\", \"${version}\"" || Fail "quindle-bmp.exe has no version record"

passed=0
Pass() {
  passed=$((passed + 1))
  echo "windows tool: $1"
}
# The tool in the current folder, which Wine gives it as Z:\...
Windows() { timeout 120 /usr/lib/wine/wine64 "${exe}" "$@"; }

# Names in Cyrillic, Han and Arabic, and one with a fullwidth solidus, which
# the ANSI code page would turn into a path separator.
names=(рисунок 图像 صورة "a／b")
mkdir -p "${work}/linux" "${work}/windows"
for folder in linux windows; do
  for n in "${!names[@]}"; do
    cp "tests/data/bmpsuite/g/$(printf '%s\n' pal4 pal8 rgb16 rgb24 | sed -n "$((n + 1))p").bmp" \
      "${work}/${folder}/${names[n]}.bmp"
  done
done

(cd "${work}/linux" && for name in "${names[@]}"; do
  "${linux}" brightness "${name}.bmp" -o "${name}-o.bmp" --red 120 --blue 80
done)
(cd "${work}/windows" && for name in "${names[@]}"; do
  Windows brightness "${name}.bmp" -o "${name}-o.bmp" --red 120 --blue 80 < /dev/null
done)
for name in "${names[@]}"; do cmp "${work}/linux/${name}-o.bmp" "${work}/windows/${name}-o.bmp"; done
Pass "brightness -o on names in three scripts and with a fullwidth solidus"

# A batch given by a wildcard: the shell passes it as typed, the tool expands
# it. One that matches nothing is reported as the file it names.
(cd "${work}/linux" && "${linux}" brightness --quiet --output-dir out --green 90 ./*.bmp)
(cd "${work}/windows" && Windows brightness --quiet --output-dir out --green 90 '.\*.bmp' < /dev/null)
test "$(ls "${work}/windows/out" | wc -l)" -eq "$(ls "${work}/linux/out" | wc -l)"
for output in "${work}"/linux/out/*.bmp; do cmp "${output}" "${work}/windows/out/$(basename "${output}")"; done
status=0
(cd "${work}/windows" && Windows info 'out\none*.bmp' < /dev/null > /dev/null 2> "${work}/none.txt") ||
  status=$?
test "${status}" -eq 1 || Fail "a wildcard matching nothing ended with ${status}"
# Shown as typed, with a single backslash.
grep -qF 'out\none*.bmp: cannot open' "${work}/none.txt" ||
  Fail "a wildcard matching nothing: $(cat "${work}/none.txt")"
Pass "a batch by wildcard into --output-dir; a wildcard that matches nothing"

# A.bmp and a.bmp would be one file in the output folder: refused, as two
# inputs with one name are; `*.BMP` finds a.bmp as Windows would.
mkdir -p "${work}/case/one" "${work}/case/two"
cp "${work}/windows/${names[0]}.bmp" "${work}/case/one/A.bmp"
cp "${work}/windows/${names[0]}.bmp" "${work}/case/two/a.bmp"
status=0
(cd "${work}/case" && Windows brightness --output-dir out 'one\*.bmp' 'two\*.BMP' < /dev/null \
  2> "${work}/case.txt") || status=$?
test "${status}" -eq 2 || Fail "A.bmp and a.bmp into one folder ended with ${status}"
grep -q 'two inputs are named' "${work}/case.txt" || Fail "A.bmp and a.bmp: $(cat "${work}/case.txt")"
test ! -e "${work}/case/out/a.bmp" && test ! -e "${work}/case/out/A.bmp"
Pass "names differing in case only are one name in the output folder"

(cd "${work}/linux" && "${linux}" brightness --quiet --in-place --blue 70 "${names[0]}-o.bmp")
(cd "${work}/windows" && Windows brightness --quiet --in-place --blue 70 "${names[0]}-o.bmp" < /dev/null)
cmp "${work}/linux/${names[0]}-o.bmp" "${work}/windows/${names[0]}-o.bmp"
Pass "--in-place"

# Pipes carry the bytes unchanged: no CR before LF, no end at Ctrl-Z.
"${linux}" brightness - -o - --red 50 < "${work}/linux/${names[1]}.bmp" > "${work}/linux/piped.bmp"
Windows brightness - -o - --red 50 < "${work}/windows/${names[1]}.bmp" > "${work}/windows/piped.bmp"
cmp "${work}/linux/piped.bmp" "${work}/windows/piped.bmp"
cat "${work}/windows/${names[1]}.bmp" | Windows brightness - -o - --red 50 | cmp - "${work}/linux/piped.bmp"
Pass "brightness through a pipe and a redirection"

(cd "${work}/linux" && "${linux}" info --json "${names[@]/%/.bmp}" > "${work}/linux/info.json")
(cd "${work}/windows" && Windows info --json "${names[@]/%/.bmp}" < /dev/null > "${work}/windows/info.json")
cmp "${work}/linux/info.json" "${work}/windows/info.json"
Pass "info --json, names shown as they are"

help="$(Windows help brightness < /dev/null)"
grep -qF -- '--output-dir out\ --green 90 scans\*.bmp' <<< "${help}" ||
  Fail "the help's examples are not in Windows terms"
Pass "help in Windows terms"

(cd "${work}/linux" && "${linux}" scale "${names[2]}.bmp" -o scaled.bmp --percent 50)
(cd "${work}/windows" && Windows scale "${names[2]}.bmp" -o scaled.bmp --percent 50 < /dev/null)
cmp "${work}/linux/scaled.bmp" "${work}/windows/scaled.bmp"
Pass "scale"

# A path past MAX_PATH, absolute, with the folders the tool makes for it.
deep="${work}/windows/$(printf 'folder-%02d/' $(seq 1 30))"
Windows brightness "Z:${work}/windows/${names[3]}.bmp" --quiet --output-dir "Z:${deep}" --red 120 \
  --blue 80 < /dev/null
test "$(printf 'Z:%s' "${deep}${names[3]}.bmp" | wc -m)" -gt 300
cmp "${work}/linux/${names[3]}-o.bmp" "${deep}${names[3]}.bmp"
Pass "a path of more than 300 characters"

# Ctrl-C (Wine turns SIGINT into the console's Ctrl-C) while the tool waits
# for the rest of its input: it ends with 130, leaves the target as it was
# and no temporary beside it.
mkdir -p "${work}/stop"
printf 'old' > "${work}/stop/target.bmp"
rm -f "${work}/fifo" && mkfifo "${work}/fifo"
(head -c 100 "${work}/linux/${names[3]}.bmp"; exec sleep 30) > "${work}/fifo" &
feeder=$!
# Wine itself, not a function or timeout around it, receives the signal.
/usr/lib/wine/wine64 "${exe}" brightness - -o "Z:${work}/stop/target.bmp" --red 120 \
  < "${work}/fifo" 2> "${work}/stop.txt" &
tool=$!
sleep 5
kill -INT "${tool}"
status=0
wait "${tool}" || status=$?
kill "${feeder}" 2> /dev/null || true
wait "${feeder}" 2> /dev/null || true
test "${status}" -eq 130 || Fail "Ctrl-C ended the tool with ${status}: $(cat "${work}/stop.txt")"
grep -q 'interrupted by Ctrl-C' "${work}/stop.txt" || Fail "Ctrl-C: $(cat "${work}/stop.txt")"
test "$(cat "${work}/stop/target.bmp")" = old
test "$(ls -A "${work}/stop")" = target.bmp || Fail "Ctrl-C left $(ls -A "${work}/stop")"
Pass "Ctrl-C: the target as it was, no temporary left"

echo "windows tool: ${passed} passed, 0 failed"

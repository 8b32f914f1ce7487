#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for SECONDS (60 unless
# given), all at once. Seeds come from the project's own files; what a run adds stays in
# build/fuzz/corpus/<target> for the next one. A finding of this run is written to
# build/fuzz/findings/ and makes the script exit 1. Options after SECONDS go to every fuzzer (e.g. -jobs=1 -workers=1).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=(plist_fuzz web_reply_fuzz settings_fuzz script_fuzz options_fuzz)
build=build/fuzz

bash scripts/setup.sh
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
install() {
  echo "fuzz: installing $*"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}
command -v clang++ >/dev/null || install clang
# libFuzzer's runtime comes with the compiler-rt package of the same version as clang.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  version=$(clang++ -dumpversion | cut -d. -f1)
  if apt-cache show "libclang-rt-$version-dev" >/dev/null 2>&1; then
    install "libclang-rt-$version-dev"
  else
    install "libclang-common-$version-dev"  # older Debian releases ship the runtime there
  fi
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTAMBERLUX_FUZZ=ON -DTAMBERLUX_TESTS=OFF -DTAMBERLUX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Seeds, made afresh each run next to the corpora.
seeds=$build/seeds
rm -rf "$seeds" "$build/findings"
mkdir -p "$seeds"/{plist_fuzz,web_reply_fuzz,settings_fuzz,script_fuzz,options_fuzz} "$build/findings"
cp assets/*.plist "$seeds/plist_fuzz/"
for f in tools/promo/*.json; do
  sed 's|{base}|http://127.0.0.1:8765|g' "$f" >"$seeds/web_reply_fuzz/$(basename "$f")"
done
cp fuzz/corpus/settings/* "$seeds/settings_fuzz/"
cp fuzz/corpus/script/* "$seeds/script_fuzz/"
# The script lines of the README.
grep -E '^[0-9][0-9.]* (tap|down|move|up|drag|key|background|foreground|shot|end)' README.md >"$seeds/script_fuzz/readme.txt"
# Nesting as deep as the inputs go.
head -c 32000 /dev/zero | tr '\0' '[' >"$seeds/settings_fuzz/deep.json"
cp "$seeds/settings_fuzz/deep.json" "$seeds/web_reply_fuzz/"
# Command lines: arguments separated by zero bytes.
i=0
while IFS= read -r line; do
  i=$((i + 1))
  # shellcheck disable=SC2086
  printf '%s\0' $line >"$seeds/options_fuzz/line-$i"
done <<'LINES'
--headless --size 320x480 --seconds 2.5 --script s.txt --writable w --assets a --seed 4294967295
--offline --web-service http://127.0.0.1:8765/api --report r.json --screenshot 1:one.png --log
--no-java --no-advert --decline-video --no-network-banner --shared-pictures p --open-links --skip-draws --help
LINES

declare -A dict=([web_reply_fuzz]=fuzz/json.dict [settings_fuzz]=fuzz/json.dict [script_fuzz]=fuzz/script.dict
                 [options_fuzz]=fuzz/options.dict)
declare -A maxlen=([web_reply_fuzz]=32768 [settings_fuzz]=32768)
# The only report left out: Debian's RapidJSON 1.1.0 offsets a null pointer in its stack.
export UBSAN_OPTIONS="suppressions=$PWD/fuzz/ubsan.supp:halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/$t-")
  if [ -n "${dict[$t]:-}" ]; then args+=(-dict="${dict[$t]}"); fi
  if [ -n "${maxlen[$t]:-}" ]; then args+=(-max_len="${maxlen[$t]}"); fi
  "$build/fuzz/$t" "${args[@]}" "$@" "$build/corpus/$t" "$seeds/$t" >"$build/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for k in "${!targets[@]}"; do
  t=${targets[$k]}
  if wait "${pids[$k]}"; then result=ok; else result="FINDING (see $build/$t.log)"; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -1)
  printf '%-16s %12s executions  %s\n' "$t" "${runs:-?}" "$result"
done
exit $status

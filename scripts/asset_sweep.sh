#!/usr/bin/env bash
# The asset sweep: every asset file the whole-dish routes load, in turn missing, empty, cut to half
# its size and filled with junk, played along each route that loads it with the sanitizer build.
#
#   bash scripts/asset_sweep.sh [--ci] [-j N] [--build DIR] [--kinds K,K] [--only NAME,NAME] [--keep DIR]
#
# Each route is first played as it stands, under strace: the files it opens in the build's asset
# folder are the files swept on it, and its scenes are what a damaged run must reach. A damaged
# copy goes in a fresh folder given with --assets (searched before the build's own); a missing
# file is hidden by mounting, in a private mount namespace of that run only, a copy of the build's
# asset folder without it over the build's folder. Every run: --headless --skip-draws, the Java
# side on where the route needs the rewarded video (okonomiyaki runs --no-java --offline).
#
# A case passes when the run exits 0 with no sanitizer report, names the file on exactly one line
# of stderr (without --log) and shows the route's scenes as the undamaged run does. A missing
# picture has no stand-in to take its size from: when its run stops short of the route's end that
# is listed as an expected stall (its size may decide a touch box), not hidden and not a failure.
#
# --ci: every particle file, the fonts, and the first picture of each part of the art table that
# a route loads, each on the first route that loads it. Without --ci: every file on every route
# that loads it. -j: runs at once (default: the cores, at most 8). --kinds: of missing, empty,
# truncated, junk. --only: these asset names only. --keep DIR: keep every case's stderr and
# report there. Exit 1 when a case fails; a summary and the failures go to stdout.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'PY'
import argparse, concurrent.futures as cf, json, os, re, shutil, subprocess, sys, tempfile, time

ap = argparse.ArgumentParser(prog="asset_sweep.sh")
ap.add_argument("--ci", action="store_true")
ap.add_argument("-j", type=int, default=min(8, os.cpu_count() or 1))
ap.add_argument("--build", default="build/asan")
ap.add_argument("--kinds", default="missing,empty,truncated,junk")
ap.add_argument("--only", default="")
ap.add_argument("--keep", default="")
args = ap.parse_args()

root = os.getcwd()
build = os.path.abspath(args.build)
assets = os.path.join(build, "assets")
exe = os.path.join(build, "app", "tamberlux")
tempura_tool = os.path.join(build, "tests", "tempura_route")
routes_dir = os.path.join(root, "tests", "app", "routes")
kinds = [k for k in args.kinds.split(",") if k]
for k in kinds:
    if k not in ("missing", "empty", "truncated", "junk"):
        sys.exit(f"asset_sweep: no damage kind {k!r}")
for need in (exe, tempura_tool, assets):
    if not os.path.exists(need):
        sys.exit(f"asset_sweep: {need} is missing; build first (cmake --build --preset asan)")
if not shutil.which("strace"):
    sys.exit("asset_sweep: strace is needed to find which files a route opens (scripts/setup.sh installs it)")

work = tempfile.mkdtemp(prefix="sweep-", dir=build)  # on the build's file system: hard links
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy",
           LSAN_OPTIONS="suppressions=" + os.path.join(root, "tests", "lsan.supp"),
           UBSAN_OPTIONS="print_stacktrace=1")

# --- the routes -----------------------------------------------------------------------------
routes = []  # (name, script, seconds, flags)
routes.append(("sushi", os.path.join(routes_dir, "sushi.txt"), 212, []))
routes.append(("okonomiyaki", os.path.join(routes_dir, "okonomiyaki.txt"), 222.1, ["--no-java", "--offline"]))
routes.append(("takoyaki", os.path.join(routes_dir, "takoyaki.txt"), 244, []))
for food in ("brinjal", "carrot", "cucumber", "fish", "mushroom", "pepper"):
    text = subprocess.run([tempura_tool, food, routes_dir], check=True, capture_output=True, text=True).stdout
    path = os.path.join(work, f"tempura_{food}.txt")
    with open(path, "w") as f:
        f.write(text)
    end = float(text.strip().splitlines()[-1].split()[0])
    routes.append((f"tempura-{food}", path, int(end) + 2, []))

SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer")

def play(route, case_dir, extra_flags=(), prefix=(), extra_env=None):
    name, script, seconds, flags = route
    os.makedirs(case_dir, exist_ok=True)
    report = os.path.join(case_dir, "r.json")
    cmd = list(prefix) + [exe, "--headless", "--skip-draws", "--seconds", str(seconds), "--script", script,
                          "--writable", os.path.join(case_dir, "w"), "--shared-pictures",
                          os.path.join(case_dir, "shared"), "--report", report] + flags + list(extra_flags)
    e = dict(env, **(extra_env or {}))
    try:
        p = subprocess.run(cmd, env=e, capture_output=True, text=True, errors="replace", timeout=900)
        rc, err = p.returncode, p.stderr
    except subprocess.TimeoutExpired as t:
        rc, err = "timeout", (t.stderr or b"").decode(errors="replace") if isinstance(t.stderr, bytes) else (t.stderr or "")
    scenes = None
    try:
        with open(report) as f:
            scenes = [s["screen"] for s in json.load(f)["scenes"]]
    except (OSError, ValueError, KeyError):
        pass
    return rc, err, scenes

# --- what each route opens --------------------------------------------------------------------
def baseline(route):
    d = os.path.join(work, "base-" + route[0])
    trace = os.path.join(d, "trace")
    os.makedirs(d, exist_ok=True)
    rc, err, scenes = play(route, d, prefix=["strace", "-f", "-qq", "-e", "trace=openat", "-e", "status=successful",
                                             "-o", trace], extra_env={"ASAN_OPTIONS": "detect_leaks=0"})
    opened = set()
    prefix = assets + "/"
    with open(trace, errors="replace") as f:
        for m in re.finditer(r'openat\([^"]*"([^"]+)"', f.read()):
            if m.group(1).startswith(prefix):
                opened.add(m.group(1)[len(prefix):])
    return rc, err, scenes, opened

started = time.time()
with cf.ThreadPoolExecutor(args.j) as pool:
    base = dict(zip([r[0] for r in routes], pool.map(baseline, routes)))
for name, (rc, err, scenes, opened) in base.items():
    if rc != 0 or SANITIZER.search(err) or not scenes:
        print(f"asset_sweep: the undamaged {name} route does not run clean (exit {rc}):\n{err[-3000:]}")
        sys.exit(1)
    print(f"route {name}: {len(opened)} asset files, scenes {' > '.join(scenes)}")

def kind_of(f):
    low = f.lower()
    return "picture" if low.endswith((".png", ".jpg", ".jpeg")) else "particle" if low.endswith(".plist") else \
        "font" if low.endswith((".ttf", ".otf")) else "other"

loaders = {}  # file -> routes that open it, in route order
for r in routes:
    for f in sorted(base[r[0]][3]):
        loaders.setdefault(f, []).append(r)
every = sorted(f for f in os.listdir(assets) if f != ".stamp" and os.path.isfile(os.path.join(assets, f)))
every += sorted(os.path.join(d, f) for d in ("particles", "fonts") if os.path.isdir(os.path.join(assets, d))
                for f in os.listdir(os.path.join(assets, d)))
unloaded = [f for f in every if f not in loaders and kind_of(f) != "other"]

if args.ci:
    # One picture per part of the art table (a part is a run of lines under one comment).
    firsts, part_taken, after_data = [], False, True
    with open(os.path.join(root, "assets", "art.tsv")) as f:
        for line in f:
            text = line.strip()
            if not text:
                continue
            if text.startswith("#"):
                if after_data:
                    part_taken = False
                after_data = False
                continue
            after_data = True
            name = text.split("\t")[0]
            if not part_taken and name in loaders:
                firsts.append(name)
                part_taken = True
    chosen = sorted(set(firsts) | {f for f in loaders if kind_of(f) in ("particle", "font")})
    plan = [(f, loaders[f][:1]) for f in chosen]
else:
    plan = [(f, loaders[f]) for f in sorted(loaders)]
if args.only:
    wanted = set(args.only.split(","))
    plan = [(f, rs) for f, rs in plan if f in wanted]

# --- one damaged run --------------------------------------------------------------------------
can_hide = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True).returncode == 0
userns = []
if not can_hide:
    userns = ["--user", "--map-root-user"]
    can_hide = subprocess.run(["unshare"] + userns + ["--mount", "true"], capture_output=True).returncode == 0

def junk(n):
    # Deterministic bytes that are no picture, plist or font.
    out, x = bytearray(), 0x2545F491
    while len(out) < n:
        x = (x * 6364136223846793005 + 1442695040888963407) & (2**64 - 1)
        out += (x >> 24).to_bytes(5, "little")
    return bytes(out[:n])

def case(f, kind, route):
    d = os.path.join(work, "case", f.replace("/", "_"), kind, route[0])
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(assets, f), "rb") as src:
        data = src.read()
    flags, prefix = [], []
    if kind == "missing":
        if not can_hide:
            return (f, kind, route[0], "skipped", "no private mount namespace (unshare) to hide the file")
        farm = os.path.join(d, "farm")
        subprocess.run(["cp", "-al", assets, farm], check=True)
        os.remove(os.path.join(farm, f))
        prefix = ["unshare"] + userns + ["--mount", "--propagation", "private", "sh", "-c",
                                         'mount --bind "$0" "$1" && shift && exec "$@"', farm, assets]
    else:
        bad = os.path.join(d, "assets")
        os.makedirs(os.path.dirname(os.path.join(bad, f)), exist_ok=True)
        with open(os.path.join(bad, f), "wb") as out:
            out.write(b"" if kind == "empty" else data[: len(data) // 2] if kind == "truncated" else junk(max(len(data), 64)))
        flags = ["--assets", bad]
    rc, err, scenes = play(route, d, flags, prefix)
    if args.keep:
        keep = os.path.join(args.keep, f.replace("/", "_"), kind, route[0])
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, "stderr"), "w") as out:
            out.write(err)
        if os.path.exists(os.path.join(d, "r.json")):
            shutil.copy(os.path.join(d, "r.json"), keep)
    shutil.rmtree(d, ignore_errors=True)
    base_err = base[route[0]][1]
    named = re.compile(r'["/]' + re.escape(f) + '"')
    mentions = [l for l in err.splitlines() if named.search(l) and l not in base_err]
    if rc != 0 or SANITIZER.search(err):
        first = next((l for l in err.splitlines() if SANITIZER.search(l)), err.strip().splitlines()[-1:] or [""])
        return (f, kind, route[0], "FAIL", f"exit {rc}: {first if isinstance(first, str) else first[0]}")
    if len(mentions) != 1:
        return (f, kind, route[0], "FAIL", f"named on {len(mentions)} lines of stderr" +
                (": " + " | ".join(mentions[:3]) if mentions else ""))
    want = base[route[0]][2]
    if scenes != want:
        where = (scenes or ["no report"])[-1]
        if kind == "missing" and kind_of(f) == "picture":
            return (f, kind, route[0], "stall", f"stops at {where} (no stand-in for its size)")
        return (f, kind, route[0], "FAIL", f"stops at {where}, the route reaches {want[-1]}")
    return (f, kind, route[0], "ok", mentions[0])

jobs = [(f, k, r) for f, rs in plan for k in kinds for r in rs]
print(f"asset_sweep: {len(plan)} files, {len(kinds)} damage kinds, {len(jobs)} runs on {args.j} at once"
      + ("" if can_hide else " (missing: skipped, no mount namespace)"))
results = []
with cf.ThreadPoolExecutor(args.j) as pool:
    for res in pool.map(lambda j: case(*j), jobs):
        results.append(res)
        if res[3] not in ("ok",):
            print(f"  {res[3]:7} {res[0]} {res[1]} on {res[2]}: {res[4]}", flush=True)
shutil.rmtree(work, ignore_errors=True)

count = lambda s: sum(1 for r in results if r[3] == s)
by_kind = {}
for f, _ in plan:
    by_kind[kind_of(f)] = by_kind.get(kind_of(f), 0) + 1
print(f"asset_sweep: {len(plan)} files ({', '.join(f'{n} {k}' for k, n in sorted(by_kind.items()))}) x "
      f"{len(kinds)} kinds, {len(jobs)} runs over {len(routes)} routes in {time.time() - started:.0f} s: "
      f"{count('ok')} ok, {count('stall')} expected stalls, {count('skipped')} skipped, {count('FAIL')} failed")
if unloaded and not args.only:
    print(f"asset_sweep: not opened by any route ({len(unloaded)}): {' '.join(unloaded)}")
sys.exit(1 if count("FAIL") else 0)
PY

#!/usr/bin/env bash
# The benchmark command: installs what is missing (scripts/setup.sh), builds
# Release (build/release), measures the game on a private real X desktop
# (Xvfb, openbox, a tint2 panel, as in the end-to-end tests) against a
# minimal Qt program (bench/floor.cpp) and prints one Markdown table; then
# the same for the Windows build (build/windows, scripts/build-windows.sh)
# under Wine on that desktop, against a minimal Win32 program
# (bench/floor_win32.cpp), in a second table. Between them, a busy desktop
# (bench/busy_desktop.cpp): the game and the floor side by side while
# ordinary windows change their titles, move, pop up and take key presses,
# and how fast the game follows a dock, in a table of its own (printed first).
#
#   bench/run.sh [--runs N] [--rest-s S] [--celebration-s S] [--busy-s S] [--no-windows] [--build DIR]
#   bench/run.sh --busy-only     the busy desktop alone (about three minutes)
#   bench/run.sh --table-only    the tables of the last run's figures again
#
# Takes about thirteen minutes. Raw figures stay in build/release/bench-results/
# (DIR/bench-results/ with --build DIR, a Linux Release build directory).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

runs=7 rest_s=30 celebration_s=30 busy_s=20
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --busy-s) busy_s=$2; shift 2 ;;
    --busy-only) busy_only=1; shift ;;
    --rest-s) rest_s=$2; shift 2 ;;
    --celebration-s) celebration_s=$2; shift 2 ;;
    --inside) inside=1; shift ;;
    --table-only) table_only=1; shift ;;
    --no-windows) no_windows=1; shift ;;
    --build) build=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: bench/run.sh [--runs N] [--rest-s S] [--celebration-s S] [--busy-s S] [--busy-only] [--no-windows] [--build DIR]" >&2; exit 2 ;;
  esac
done

build=${build:-$root/build/release}
out=$build/bench-results
win_build=$root/build/windows
win_game=$win_build/dosukoi.exe
win_floor=$win_build/bench/bench_floor_win32.exe
win_out=$out/windows

# --- on the private desktop: every measurement ------------------------------
if [[ ${inside:-0} == 1 ]]; then
  probe=$build/bench/bench_probe
  game=$build/dosukoi
  floor=$build/bench/bench_floor
  stage=FrmBase:shaped,frmPow:shaped,FrmMbox,frmPlayer:shaped
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  chmod 700 "$XDG_RUNTIME_DIR"

  # After the other Linux measurements, so that nothing of it can touch them.
  busy_desktop() {
    echo "bench: a busy desktop, ${busy_s}s for each activity, the game and the floor side by side" >&2
    "$build/bench/bench_busy_desktop" --seconds "$busy_s" --game "$game" --floor "$floor" >"$out/busy.txt"
  }
  if [[ ${busy_only:-0} == 1 ]]; then
    busy_desktop
    exit 0
  fi

  echo "bench: start-up, $runs runs each of the game and the floor, alternating" >&2
  "$probe" startup --need floor:shaped -- "$floor" >/dev/null      # warm the caches
  "$probe" startup --need "$stage" -- "$game" >/dev/null
  : >"$out/startup-game.txt"
  : >"$out/startup-floor.txt"
  : >"$out/startup-floor4.txt"
  for ((i = 0; i < runs; i++)); do
    "$probe" startup --need floor:shaped -- "$floor" >>"$out/startup-floor.txt"
    "$probe" startup --need "$stage" -- "$game" >>"$out/startup-game.txt"
    # For reference: as many shown windows as the game, and its text.
    "$probe" startup --need floor:shaped,floor1:shaped,floor2:shaped,floor3:shaped \
      -- "$floor" --windows 4 --label >>"$out/startup-floor4.txt"
  done

  echo "bench: a whole game (rest ${rest_s}s, bouts, sweep, celebration ${celebration_s}s)" >&2
  "$probe" match --rest-s "$rest_s" --celebration-s "$celebration_s" --log "$out/match-events.txt" \
    -- "$game" >"$out/match.txt"

  echo "bench: confetti_bench and pose_bench" >&2
  for b in confetti_bench pose_bench; do
    # The figures are in the file even if the program fails on its way out.
    "$build/bench/$b" --benchmark_out="$out/$b.csv" --benchmark_out_format=csv \
      --benchmark_min_time=0.5 >"$out/$b.log" 2>&1 || echo "bench: $b exited with status $?" >&2
  done
  busy_desktop

  # The Windows build under Wine, in a prefix of its own (scripts/wine-env.sh)
  # with a wineserver kept running throughout, so that no run pays for
  # starting it. The probe starts "wine program.exe"; Wine runs the program
  # in that same process, whose figures are the program's. Windows have no
  # WM_WINDOW_ROLE under Wine: they are named by creation order.
  if [[ ${no_windows:-0} != 1 ]]; then
    mkdir -p "$win_out"
    prefix=$win_out/wine-prefix
    wine_env=("$root/scripts/wine-env.sh" --prefix "$prefix")
    "$root/scripts/wine-env.sh" --create "$prefix"
    # The server that made the prefix is still there; one that persists
    # replaces it.
    "${wine_env[@]}" sh -c 'wineserver -k 2>/dev/null; wineserver -w; wineserver -p'
    game_roles=(--class dosukoi.exe --roles-in-order FrmBase,frmPow,FrmMbox,frmPlayer,frmCom,FrmDisp,frmRGNCommon)
    floor_roles=(--class bench_floor_win32.exe --roles-in-order floor,floor1,floor2,floor3)
    echo "bench: Windows build under Wine: start-up, $runs runs each of the game and the floor, alternating" >&2
    "${wine_env[@]}" "$probe" startup "${floor_roles[@]}" --need floor:shaped -- wine "$win_floor" >/dev/null
    "${wine_env[@]}" "$probe" startup "${game_roles[@]}" --need "$stage" -- wine "$win_game" >/dev/null
    : >"$win_out/startup-game.txt"
    : >"$win_out/startup-floor.txt"
    : >"$win_out/startup-floor4.txt"
    for ((i = 0; i < runs; i++)); do
      "${wine_env[@]}" "$probe" startup "${floor_roles[@]}" --need floor:shaped -- wine "$win_floor" \
        >>"$win_out/startup-floor.txt"
      "${wine_env[@]}" "$probe" startup "${game_roles[@]}" --need "$stage" -- wine "$win_game" \
        >>"$win_out/startup-game.txt"
      "${wine_env[@]}" "$probe" startup "${floor_roles[@]}" \
        --need floor:shaped,floor1:shaped,floor2:shaped,floor3:shaped \
        -- wine "$win_floor" --windows 4 --label >>"$win_out/startup-floor4.txt"
    done
    echo "bench: Windows build under Wine: a whole game" >&2
    "${wine_env[@]}" "$probe" match "${game_roles[@]}" --rest-s "$rest_s" --celebration-s "$celebration_s" \
      --log "$win_out/match-events.txt" -- wine "$win_game" >"$win_out/match.txt"
    stat -c %s "$win_game" >"$win_out/exe-size.txt"
    stat -c %s "$win_floor" >"$win_out/floor-size.txt"
    "$root/scripts/wine-env.sh" --destroy "$prefix"
  fi
  exit 0
fi

# --- build and run ----------------------------------------------------------
if [[ ${table_only:-0} != 1 ]]; then
  scripts/setup.sh tests windows
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" dosukoi bench_floor bench_probe bench_busy_desktop \
    confetti_bench pose_bench >/dev/null
  windows=()
  if [[ ${busy_only:-0} == 1 ]]; then
    windows=(--no-windows --busy-only)
  elif [[ ${no_windows:-0} == 1 ]]; then
    windows=(--no-windows)
  else
    scripts/build-windows.sh >/dev/null
  fi
  # The busy desktop alone keeps the other figures of the last run.
  [[ ${busy_only:-0} == 1 ]] || rm -rf "$out"
  mkdir -p "$out"
  tests/e2e/with_desktop.sh "$0" --inside --runs "$runs" --rest-s "$rest_s" --celebration-s "$celebration_s" \
    --busy-s "$busy_s" --build "$build" "${windows[@]}"
fi

# --- the busy desktop's table ----------------------------------------------------
busy_table() {
  local f=$out/busy.txt
  b() { value "$f" "$1"; }
  # activity NAME LABEL: the game's and the floor's CPU and wake-ups while it goes on.
  activity() {
    local gc gw fc fw
    gc=$(b "busy.$1.game.cpu_pct") gw=$(b "busy.$1.game.wakeups_per_s")
    fc=$(b "busy.$1.floor.cpu_pct") fw=$(b "busy.$1.floor.wakeups_per_s")
    echo "| $2 | $(calc "$gc" 3) % of a core, $(calc "$gw" 1) wake-ups/s | $(calc "$fc" 3) %, $(calc "$fw" 1)/s | ≤ floor + 0.05 %, ≤ floor + 2/s | $(ok "$gc <= $fc + 0.05 && $gw <= $fw + 2") |"
  }
  # dock KIND LABEL: how soon the stage follows that change of the dock.
  dock() {
    local n missed
    n=$(b "dock.$1.n") missed=$(b "dock.$1.missed")
    if [[ -z $n || $(calc "$n" 0) == 0 ]]; then
      echo "| $2: until FrmBase moves | not followed | ≤ 100 ms | **no** |"
      return
    fi
    echo "| $2: until FrmBase moves | median $(calc "$(b "dock.$1.median")" 1) ms, worst $(calc "$(b "dock.$1.worst")" 1) ms, n = $(calc "$n" 0), $(calc "$missed" 0) not followed | | ≤ 100 ms | $(ok "$(b "dock.$1.worst") <= 100 && $missed == 0") |"
  }
  echo "Measured $(date -u -r "$f" '+%Y-%m-%d %H:%M UTC') on $(nproc) × ${cpu_model:-unknown CPU}, $(uname -sr); Xvfb 1280×800, openbox, tint2; $(calc "$(b busy.windows)" 0) ordinary managed windows."
  echo
  echo "| Activity ($(calc "$(b busy.seconds)" 0) s each) | The game | The floor | Target | Met |"
  echo "|---|---|---|---|---|"
  activity rest "nothing (the same desktop at rest)"
  activity titles "20 windows change their titles 50 times a second each"
  activity drag "one window moved at 60 Hz"
  activity tooltip "an override-redirect popup mapped and unmapped at 10 Hz"
  activity usertime "one window's _NET_WM_USER_TIME 25 times a second"
  activity all "all four at once"
  dock appear "A dock appears (mapped)"
  dock strut "The dock changes its strut"
  dock move "The dock moves and grows"
  dock hide "The dock hides (unmapped)"
}

# --- the table --------------------------------------------------------------
# value FILE KEY: the value of KEY in a key=value file ("" when missing).
value() { awk -F= -v k="$2" '$1 == k { print $2; exit }' "$1"; }
match_file=$out/match.txt
m() { value "$match_file" "$1"; }
median() {
  awk -F= -v k="$2" '$1 == k { print $2 }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) exit; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
calc() { awk "BEGIN { printf \"%.${2:-1}f\", $1 }"; }
ok() { if awk "BEGIN { exit !($1) }"; then echo yes; else echo "**no**"; fi; }

cpu_model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
if [[ -s $out/busy.txt ]]; then
  busy_table | tee "$out/busy-table.md"
  echo
fi
[[ ${busy_only:-0} == 1 ]] && exit 0

su_game=$(median "$out/startup-game.txt" startup_ms)
su_floor=$(median "$out/startup-floor.txt" startup_ms)
su_ratio=$(calc "$su_game / $su_floor" 2)
su_floor4=$(median "$out/startup-floor4.txt" startup_ms)
cpu_game=$(median "$out/startup-game.txt" startup_cpu_ms)
cpu_floor=$(median "$out/startup-floor.txt" startup_cpu_ms)
cpu_floor4=$(median "$out/startup-floor4.txt" startup_cpu_ms)
mem_floor=$(median "$out/startup-floor.txt" vmhwm_kib)
mem_game=$(m vmhwm_startup_kib)
mem_match=$(m vmhwm_after_match_kib)
mib() { calc "($1) / 1024" 1; }

# timing NAME KEY TARGET TOLERANCE [info]: a row for a median and worst
# deviation; with info the row only informs.
timing() {
  local n med worst met
  n=$(m "$2.n")
  if [[ -z $n || $(calc "$n" 0) == 0 ]]; then
    echo "| $1 | not observed | $3 ms ± $4 | **no** |"
    return
  fi
  med=$(m "$2.median")
  worst=$(m "$2.worst")
  met=$(ok "($med - $3) <= $4 && ($3 - $med) <= $4")
  [[ ${5:-} == info ]] && met="(information)"
  echo "| $1 | median $(calc "$med" 1) ms, worst $(calc "$worst" 1) ms ($(calc "$worst - $3" 1)), n = $n | median $3 ± $4 ms | $met |"
}

# bench_rows FILE: name, real time and CPU time of every Google Benchmark.
bench_rows() {
  [[ -s $1 ]] || { echo "| $(basename "$1" .csv) | no figures | | |"; return; }
  awk -F, '
    /^name,/ { started = 1; next }
    started && NF > 5 {
      name = $1; gsub(/"/, "", name); label = $8; gsub(/"/, "", label)
      printf "| %s %s | %.1f %s real, %.1f %s CPU | | |\n", name, label, $3, $5, $4, $5
    }' "$1"
}

# Memory (VmHWM in KiB after start-up, of the floor, after the whole game:
# $1 $2 $3), then CPU and wake-ups from the match file: the rows both tables
# share.
resource_rows() {
  echo "| Peak resident memory after start-up (VmHWM) | $(mib "$1") MiB (floor $(mib "$2") MiB, +$(mib "$1 - $2")) | ≤ floor + 10 MiB | $(ok "$1 - $2 <= 10240") |"
  echo "| Peak resident memory after a whole game with the celebration | $(mib "$3") MiB (+$(mib "$3 - $2") over the floor) | ≤ floor + 10 MiB | $(ok "$3 - $2 <= 10240") |"
  echo "| CPU at rest in \"waits\" ($(calc "$(m rest.seconds)" 0) s) | $(calc "$(m rest.cpu_pct)" 4) % of a core (utime+stime $(calc "$(m rest.cpu_pct_stat)" 3) %) | < 0.01 % | $(ok "$(m rest.cpu_pct) < 0.01") |"
  rest_wakeups=$(calc "$(m rest.wakeups_per_s) * $(m rest.seconds)" 0)
  echo "| Wake-ups at rest in \"waits\" (context switches of all $(calc "$(m rest.threads)" 0) threads) | $rest_wakeups in $(calc "$(m rest.seconds)" 0) s | none periodic: no timer, no polling | $(ok "$rest_wakeups <= 1") |"
  echo "| CPU during the celebration ($(calc "$(m celebration.seconds)" 0) s) | $(calc "$(m celebration.cpu_pct)" 2) % of a core (utime+stime $(calc "$(m celebration.cpu_pct_stat)" 2) %), $(calc "$(m celebration.wakeups_per_s)" 0) wake-ups/s | < 1 % | $(ok "$(m celebration.cpu_pct) < 1") |"
  echo "| CPU during bouts driven by xdotool ($(calc "$(m play.seconds)" 0) s of play) | $(calc "$(m play.cpu_pct)" 2) % of a core (utime+stime $(calc "$(m play.cpu_pct_stat)" 2) %), $(calc "$(m play.wakeups_per_s)" 0) wake-ups/s | < 1 % | $(ok "$(m play.cpu_pct) < 1") |"
}

{
  echo "Measured $(date -u -r "$out/match.txt" '+%Y-%m-%d %H:%M UTC') on $(nproc) × ${cpu_model:-unknown CPU}, $(uname -sr); Xvfb 1280×800, openbox, tint2."
  echo
  echo "| Measure | Result | Target | Met |"
  echo "|---|---|---|---|"
  echo "| Start-up, exec to the four stage windows mapped and shaped (median of $runs) | $(calc "$su_game" 1) ms ($(calc "$cpu_game" 1) ms on a CPU) | ≤ 1.5 × floor | $(ok "$su_game <= 1.5 * $su_floor") |"
  echo "| Start-up of the floor (one frameless shaped Qt window, median of $runs) | $(calc "$su_floor" 1) ms ($(calc "$cpu_floor" 1) ms on a CPU) | | |"
  echo "| Start-up of the floor with four such windows and a Japanese label (reference) | $(calc "$su_floor4" 1) ms ($(calc "$cpu_floor4" 1) ms on a CPU) | | |"
  echo "| Start-up ratio game / floor | $su_ratio | ≤ 1.5 | $(ok "$su_ratio <= 1.5") |"
  resource_rows "$mem_game" "$mem_floor" "$mem_match"
  timing "Approach timer (Timer2) period, ticks without the boy's hop" timer2_period_ms 200 5
  timing "Grapple timer (Timer1) period, ticks without the boy's hop" timer1_period_ms 200 5
  timing "Tick period in driven bouts (a tick with both hops runs past the next)" driven_tick_period_ms 200 5 info
  timing "Hop: 2 px up at t, down at t + 100" hop_ms 100 5
  timing "Throw flight steps (100 ms sleeps)" flight_step_ms 100 5
  timing "Start sequence: press -> face-off figure gone (1 s)" start_sequence_ms 1000 5
  timing "EndBout: loser's last change -> winner's message (1 s)" endbout_1s_ms 1000 5
  timing "EndBout: winner's message -> next stage change (2 s)" endbout_2s_ms 2000 5
  echo "| EndBout + EndMatch after the sweep: message -> bear hidden (2 s + 2 s) | $(calc "$(m endmatch_sweep_4000_ms)" 1) ms | 4000 ± 10 ms | $(ok "$(m endmatch_sweep_4000_ms) - 4000 <= 10 && 4000 - $(m endmatch_sweep_4000_ms) <= 10") |"
  timing "Celebration: successive confetti moves (40 ms pauses)" confetti_move_interval_ms 40 5
  timing "Celebration: one confetti object's period (3 × 40 ms)" confetti_object_period_ms 120 15
  echo "| Click timing uncertainty (xdotool mousedown) | ≤ $(calc "$(m click_uncertainty_ms)" 1) ms | | |"
  bench_rows "$out/confetti_bench.csv"
  bench_rows "$out/pose_bench.csv"
} | tee "$out/table.md"

# --- the Windows build under Wine ---------------------------------------------
[[ -s $win_out/match.txt ]] || exit 0
match_file=$win_out/match.txt
wsu_game=$(median "$win_out/startup-game.txt" startup_ms)
wsu_floor=$(median "$win_out/startup-floor.txt" startup_ms)
wsu_floor4=$(median "$win_out/startup-floor4.txt" startup_ms)
wsu_ratio=$(calc "$wsu_game / $wsu_floor" 2)
wcpu_game=$(median "$win_out/startup-game.txt" startup_cpu_ms)
wcpu_floor=$(median "$win_out/startup-floor.txt" startup_cpu_ms)
wcpu_floor4=$(median "$win_out/startup-floor4.txt" startup_cpu_ms)
wmem_floor=$(median "$win_out/startup-floor.txt" vmhwm_kib)
wmem_game=$(m vmhwm_startup_kib)
wmem_match=$(m vmhwm_after_match_kib)
exe_size=$(cat "$win_out/exe-size.txt")
floor_size=$(cat "$win_out/floor-size.txt")
{
  echo
  echo "The Windows build (\`build/windows\`, MinGW-w64 Release) under $(wine --version 2>/dev/null) on the same desktop, against \`bench/floor_win32.cpp\` run the same way; figures of the program's own process (Wine runs the exe in the process \`wine\` was started as; the wineserver and Wine's explorer.exe are not counted)."
  echo
  echo "| Measure (Windows build under Wine) | Result | Target | Met |"
  echo "|---|---|---|---|"
  echo "| Start-up, exec to the four stage windows mapped and shaped (median of $runs) | $(calc "$wsu_game" 1) ms ($(calc "$wcpu_game" 1) ms on a CPU) | ≤ 1.5 × floor | $(ok "$wsu_game <= 1.5 * $wsu_floor") |"
  echo "| Start-up of the floor (one shaped WS_POPUP window, median of $runs) | $(calc "$wsu_floor" 1) ms ($(calc "$wcpu_floor" 1) ms on a CPU) | | |"
  echo "| Start-up of the floor with four such windows and a Japanese label (reference) | $(calc "$wsu_floor4" 1) ms ($(calc "$wcpu_floor4" 1) ms on a CPU) | | |"
  echo "| Start-up ratio game / floor | $wsu_ratio | ≤ 1.5 | $(ok "$wsu_ratio <= 1.5") |"
  resource_rows "$wmem_game" "$wmem_floor" "$wmem_match"
  timing "Approach timer (Timer2) period, ticks without the boy's hop" timer2_period_ms 200 5
  timing "Grapple timer (Timer1) period, ticks without the boy's hop" timer1_period_ms 200 5
  timing "Hop: 2 px up at t, down at t + 100" hop_ms 100 5
  timing "Throw flight steps (100 ms sleeps)" flight_step_ms 100 5
  timing "Start sequence: press -> face-off figure gone (1 s)" start_sequence_ms 1000 5
  timing "EndBout: loser's last change -> winner's message (1 s)" endbout_1s_ms 1000 5
  timing "EndBout: winner's message -> next stage change (2 s)" endbout_2s_ms 2000 5
  timing "Celebration: successive confetti moves (40 ms pauses)" confetti_move_interval_ms 40 5
  timing "Celebration: one confetti object's period (3 × 40 ms)" confetti_object_period_ms 120 15
  echo "| Size of dosukoi.exe (static, pictures, icons and its Mincho compiled in) | $exe_size bytes ($(calc "$exe_size / 1024" 0) KiB; the floor: $(calc "$floor_size / 1024" 0) KiB) | ≤ 1.5 MB (1500000 bytes) | $(ok "$exe_size <= 1500000") |"
} | tee "$win_out/table.md"

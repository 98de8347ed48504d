#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian root and starts it there the way a desktop would.
#
#   scripts/check-package.sh [PACKAGE.deb] [SCREENSHOT.png]
#
# Bootstraps a minimal root (debootstrap) in a temporary folder, installs the package with apt,
# checks its files, runs the connection doctor, then starts the program from the menu entry's Exec=
# line with /Simulate under Xvfb, takes a screenshot and closes it with SIGTERM. Needs root, network
# and a few minutes; nothing outside the temporary folder is changed. The package defaults to the
# newest build-release/soltara-service_*.deb (scripts/package.sh); the screenshot to a file in a new
# temporary folder. Settings: SUITE (default bookworm), MIRROR (default http://deb.debian.org/debian).
# The exit status is 0 only when every check passed.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=${SUITE:-bookworm}
mirror=${MIRROR:-http://deb.debian.org/debian}

say() { printf 'check-package: %s\n' "$*"; }
die() {
    printf 'check-package: %s\n' "$*" >&2
    exit 1
}

deb=${1:-}
if [ -z "$deb" ]; then
    # shellcheck disable=SC2012 # cpack's names have no odd characters
    deb=$(ls -1t build-release/soltara-service_*.deb 2>/dev/null | head -n 1 || true)
    [ -n "$deb" ] || die "no build-release/soltara-service_*.deb: run scripts/package.sh or name the package"
fi
[ -f "$deb" ] || die "no such package: $deb"
deb=$(realpath "$deb")
shot=${2:-}
if [ -z "$shot" ]; then
    shot=$(mktemp -d /tmp/check-package-shot.XXXXXX)/screenshot.png
fi
[ -d "$(dirname "$shot")" ] || die "no folder for the screenshot: $(dirname "$shot")"
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts)"
command -v debootstrap >/dev/null || die "debootstrap is missing: apt-get install debootstrap"

work=$(mktemp -d /tmp/fresh.XXXXXX)
root=$work/root
mounts=()

# Ends what is still running in the root (only processes whose root is this folder), unmounts, and
# removes the folder only once nothing is mounted below it any more.
cleanup() {
    local status=$? pid target
    for pid in /proc/[0-9]*; do
        target=$(readlink "$pid/root" 2>/dev/null || true)
        if [ "$target" = "$root" ]; then
            kill -KILL "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null ||
            printf 'check-package: could not unmount %s\n' "${mounts[i]}" >&2
    done
    if grep -q " $work/" /proc/mounts; then
        printf 'check-package: still mounted below %s, left in place\n' "$work" >&2
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

failures=0
check() {
    if [ "$1" = ok ]; then
        say "PASS $2"
    else
        say "FAIL $2"
        failures=$((failures + 1))
    fi
}

# Run a command in the root with a clean environment: nothing of this machine's session (display,
# Qt platform, sanitizer options) may help the program start. The program itself runs as an ordinary
# user in the home folder, as a desktop session starts it.
user=desk
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"
}
as_user() {
    # shellcheck disable=SC2016 # expanded by the shell in the root
    chroot --userspec="$user:$user" "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin \
        HOME="/home/$user" USER="$user" LANG=C.UTF-8 TERM=dumb sh -c 'cd "$HOME" && exec "$@"' sh "$@"
}

say "package: $deb"
say "bootstrapping $suite (minbase) into $root from $mirror"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    {
        tail -n 20 "$work/debootstrap.log" >&2
        die "debootstrap failed"
    }
cp /etc/resolv.conf "$root/etc/resolv.conf"
for fs in proc sys dev/pts; do
    mkdir -p "$root/$fs"
done
mount -t proc proc "$root/proc"
mounts+=("$root/proc")
mount -t sysfs sysfs "$root/sys"
mounts+=("$root/sys")
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
mounts+=("$root/dev/pts")

in_root useradd --create-home --shell /bin/sh "$user"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
in_root apt-get update -qq || die "apt-get update failed in the root"
# No recommended packages: what the package declares must be enough on its own.
if in_root sh -c "cd /tmp && apt-get install -y --no-install-recommends ./$name" >"$work/apt.log" 2>&1; then
    check ok "apt installs $name"
else
    cat "$work/apt.log" >&2
    check fail "apt installs $name"
    die "nothing more to check without the package"
fi
pulled=$(sed -n '/^The following NEW packages will be installed:/,/^[0-9]* upgraded/p' "$work/apt.log" |
    sed '1d;$d' | tr -s ' \n' ' ')
say "apt pulled in $(wc -w <<<"$pulled") packages:$pulled"

# The program and the Qt platform plugin it loads at run time find every library they link.
listing=$(in_root dpkg -L soltara-service)
xcb_plugin=$(in_root sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so 2>/dev/null' || true)
for binary in /usr/bin/soltara-service /usr/bin/devsim $xcb_plugin; do
    missing=$(in_root ldd "$binary" | grep 'not found' || true)
    if [ -z "$missing" ]; then
        check ok "every library of $binary is there"
    else
        echo "$missing" >&2
        check fail "every library of $binary is there"
    fi
done
if [ -n "$xcb_plugin" ]; then
    check ok "Qt's xcb platform plugin is installed ($xcb_plugin)"
else
    check fail "Qt's xcb platform plugin is installed"
fi

for path in /usr/lib/udev/rules.d/60-soltara-service.rules /usr/share/applications/soltara-service.desktop \
    /usr/share/icons/hicolor/scalable/apps/soltara-service.svg \
    /usr/share/icons/hicolor/256x256/apps/soltara-service.png; do
    if grep -qxF "$path" <<<"$listing" && [ -s "$root$path" ]; then
        say "  dpkg -L: $path"
        check ok "the package installs $path"
    else
        check fail "the package installs $path"
    fi
done

# The connection doctor: there is no device and no serial port in the root, so it reports a problem
# (exit 1); it must run without a display and print its report.
set +e
as_user soltara-service /Doctor >"$work/doctor.txt" 2>&1
doctor_status=$?
set -e
say "soltara-service /Doctor exited with $doctor_status; its output:"
sed 's/^/    | /' "$work/doctor.txt"
if [ "$doctor_status" -le 1 ] && grep -q '^Connection doctor, soltara-service' "$work/doctor.txt"; then
    check ok "/Doctor runs and reports (exit $doctor_status)"
else
    check fail "/Doctor runs and reports (exit $doctor_status)"
fi

# The X server and the screenshot tools come last, so that they cannot hide a dependency the
# package lacks from the checks above.
in_root apt-get install -y -qq --no-install-recommends xvfb xauth x11-apps x11-utils netpbm >"$work/apt-x.log" 2>&1 ||
    {
        cat "$work/apt-x.log" >&2
        die "could not install xvfb and the screenshot tools in the root"
    }

exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/soltara-service.desktop" | head -n 1)
# Field codes (%f, %U, ...) stand for files the desktop passes; none are passed here.
exec_line=$(sed -E 's/ ?%[fFuUdDnNickvm]//g' <<<"$exec_line")
[ -n "$exec_line" ] || die "the menu entry has no Exec= line"
say "starting as $user: $exec_line /Simulate (from the menu entry's Exec= line) under Xvfb"

cat >"$root/tmp/session.sh" <<'EOF'
#!/bin/sh
# Runs inside xvfb-run: starts the program, waits for its window, takes the picture, sends SIGTERM.
$1 /Simulate >"$HOME/program.log" 2>&1 &
pid=$!
up=no
for _ in $(seq 1 120); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"soltara-service"'; then up=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
echo "window: $up"
[ "$up" = yes ] || { kill -KILL "$pid" 2>/dev/null; wait "$pid"; echo "exit: $?"; exit 0; }
# Time for the virtual device's first readings to reach the display.
sleep 6
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$HOME/screenshot.png"
echo "colours: $(pngtopnm "$HOME/screenshot.png" | ppmhist -noheader | wc -l)"
kill -TERM "$pid"
for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
    echo "still running 30 s after SIGTERM"
    kill -KILL "$pid"
fi
wait "$pid"
echo "exit: $?"
EOF
chmod 755 "$root/tmp/session.sh"
as_user xvfb-run -a -s "-screen 0 1400x1000x24" /tmp/session.sh "$exec_line" >"$work/session.txt" 2>&1 || true
sed 's/^/    | /' "$work/session.txt"
if [ -s "$root/home/$user/program.log" ]; then
    say "the program's output:"
    sed 's/^/    | /' "$root/home/$user/program.log"
fi

if grep -qx 'window: yes' "$work/session.txt"; then
    check ok "the window appears"
else
    check fail "the window appears"
fi
# A blank or nearly blank screen has a handful of colours; the window with its charts has many.
colours=$(sed -n 's/^colours: //p' "$work/session.txt")
if [ -s "$root/home/$user/screenshot.png" ] && [ "${colours:-0}" -ge 32 ]; then
    cp "$root/home/$user/screenshot.png" "$shot"
    check ok "the screenshot shows the window ($colours colours): $shot"
else
    check fail "the screenshot shows the window (${colours:-no} colours)"
fi
exit_code=$(sed -n 's/^exit: //p' "$work/session.txt")
if [ "$exit_code" = 0 ]; then
    check ok "the program exits 0 after SIGTERM"
else
    check fail "the program exits 0 after SIGTERM (exit ${exit_code:-unknown})"
fi

if [ "$failures" -eq 0 ]; then
    say "all checks passed"
else
    say "$failures check(s) failed"
    exit 1
fi

#!/usr/bin/env bash
# The installed system and its Debian package, end to end, inside one temporary folder:
#   1. `cmake --install` into a DESTDIR: every program, link, module, page and entry in place;
#   2. `cpack` builds the .deb, whose dependencies must name the runtime libraries;
#   3. dpkg installs it into a temporary root with a fresh package database of its own;
#   4. pcident, nvxsock-host, nvx and NvxWin run from that root, through the links in usr/bin, nvx
#      and NvxWin on the installed nvxd that a system bus starts through the installed files;
#   5. the search engine updates itself from a loopback update server without changing a packaged
#      file, and the BIOS password is set with the installed tool;
#   6. removing keeps only the files under /etc and that state, purging leaves nothing.
# Nothing outside the temporary folder is written.
#
#   install_test.sh BUILD_DIR SOURCE_DIR PRIVATE_DIR
set -euo pipefail
build=$1 source=$2 private=$3

tmp=$(mktemp -d "${TMPDIR:-/tmp}/nvx-install-test.XXXXXX")
http_pid=
trap '[[ -n $http_pid ]] && kill "$http_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

programs=(NvxWin pcident vidavari Synapse nvx-install-package nvx-runonce QMShell nvxsock-host nvx-catalog
          nvx-bios-password nvx nvxd)
commands=(NvxWin pcident nvx-runonce nvxsock-host nvx-catalog nvx-bios-password nvx)
modules=(NvxWinSock.so NvxWinSockUi.so libnvx_winsock.so)
etc_files=(etc/nvxwin/platform.ini etc/xdg/autostart/nvx-runonce.desktop)
share_files=(usr/share/applications/nvxwin.desktop usr/share/icons/hicolor/64x64/apps/nvxwin.png
             usr/share/man/man1/pcident.1.gz usr/share/man/man1/NvxWin.1.gz usr/share/man/man1/nvx.1.gz
             usr/share/man/man1/nvx-runonce.1.gz usr/share/man/man1/nvxsock-host.1.gz
             usr/share/man/man1/nvx-catalog.1.gz usr/share/man/man8/nvx-bios-password.8.gz
             usr/share/doc/nvxwin/copyright usr/share/doc/nvxwin/changelog.gz
             usr/share/bash-completion/completions/nvx usr/share/doc/nvxwin/README.md)

# The host's own folders must stay as they were.
host_paths=(/etc/nvxwin /etc/xdg/autostart/nvx-runonce.desktop /usr/lib/nvxwin /usr/bin/NvxWin)
declare -A host_before
for p in "${host_paths[@]}"; do host_before[$p]=$([[ -e $p || -L $p ]] && echo y || echo n); done

# Checks the installed tree under ROOT (prefix /usr).
check_tree() {
    local root=$1 p f
    for p in "${programs[@]}"; do
        f=$root/usr/$private/bin/$p
        [[ -f $f && -x $f ]] || fail "program $p missing from $f"
        # Nothing may lean on the build tree, and every library must resolve.
        ! readelf -d "$f" | grep -q "$build" || fail "$p keeps a path into the build tree"
        ! ldd "$f" 2>/dev/null | grep -q "not found" || fail "$p has unresolved libraries"
    done
    for p in "${modules[@]}"; do
        f=$root/usr/$private/lib/$p
        [[ -f $f ]] || fail "module $p missing from $f"
        ! ldd "$f" 2>/dev/null | grep -q "not found" || fail "$p has unresolved libraries"
    done
    for p in "${commands[@]}"; do
        [[ -L $root/usr/bin/$p ]] || fail "usr/bin/$p is not a link"
        [[ $(readlink -f "$root/usr/bin/$p") == "$(readlink -f "$root/usr/$private/bin/$p")" ]] ||
            fail "usr/bin/$p does not lead to the program folder"
    done
    for f in "${etc_files[@]}" "${share_files[@]}"; do
        [[ -f $root/$f ]] || fail "$f missing"
    done
    [[ $(cat "$root/usr/$private/engine-folder") == /var/lib/nvxwin/engine ]] || fail "engine-folder does not name the state folder"
    # The menu starts the program itself, as the user: no pkexec, no action that runs it as root.
    grep -qx 'Exec=NvxWin' "$root/usr/share/applications/nvxwin.desktop" || fail "desktop entry does not run NvxWin"
    [[ ! -e $root/usr/share/polkit-1/actions/com.quorvan-miradex.nvxwin.policy ]] ||
        fail "a polkit action still lets pkexec run NvxWin as root"
    grep -qx 'Exec=nvx-runonce' "$root/etc/xdg/autostart/nvx-runonce.desktop" || fail "autostart entry changed"
    gzip -t "$root/usr/share/man/man1/pcident.1.gz" || fail "man page is not gzip"
    check_service "$root"
}

# The service: the bus policy lets only root own the name, the activation file and the unit name
# the installed nvxd, and each polkit action carries the program's message in nine languages.
check_service() {
    local root=$1 actions=$1/usr/share/polkit-1/actions/com.quorvan_miradex.Norvex1.policy
    local conf=$1/usr/share/dbus-1/system.d/com.quorvan_miradex.Norvex1.conf
    xmllint --noout "$conf" "$actions" || fail "the service's bus policy or polkit actions are not well-formed XML"
    [[ $(xmllint --xpath "string(/busconfig/policy[@user='root']/allow/@own)" "$conf") == com.quorvan_miradex.Norvex1 ]] ||
        fail "the bus policy does not let root own the service's name"
    grep -qx "Exec=/usr/$private/bin/nvxd" "$root/usr/share/dbus-1/system-services/com.quorvan_miradex.Norvex1.service" ||
        fail "the activation file does not start /usr/$private/bin/nvxd"
    grep -qx "Type=dbus" "$root/usr/lib/systemd/system/nvxd.service" || fail "the unit is not Type=dbus"
    grep -qx "ExecStart=/usr/$private/bin/nvxd" "$root/usr/lib/systemd/system/nvxd.service" ||
        fail "the unit does not start /usr/$private/bin/nvxd"
    for action in read modify send update; do
        [[ $(xmllint --xpath "count(/policyconfig/action[@id='com.quorvan_miradex.Norvex1.$action']/message)" "$actions") == 9 ]] ||
            fail "the polkit action $action has not its message in nine languages"
    done
    [[ $(xmllint --xpath "string(/policyconfig/action[@id='com.quorvan_miradex.Norvex1.read']/message[@xml:lang='de'])" "$actions") == \
       "$(sed -n 's/^1700\t//p' "$source/NvxWin/resources/texts/de.txt")" ]] ||
        fail "the German polkit message is not the program's text 1700"
    [[ $(xmllint --xpath "string(/policyconfig/action[@id='com.quorvan_miradex.Norvex1.update']/defaults/allow_active)" "$actions") == auth_admin_keep ]] ||
        fail "the update action does not keep the administrator's password for a while (auth_admin_keep)"
    [[ -e $root/usr/share/man/man8/nvxd.8.gz ]] || fail "nvxd(8) is missing"
}

step "cmake --install into a DESTDIR"
DESTDIR=$tmp/destdir cmake --install "$build" --prefix /usr >/dev/null
check_tree "$tmp/destdir"

step "cpack builds the Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
debs=("$tmp"/cpack/nvxwin_*.deb)
[[ -f ${debs[0]} ]] || fail "no .deb in $tmp/cpack"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6printsupport6 libqt6gui6 libcurl4 libssl3 libarchive13 libstdc++6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ $depends != *python* ]] || fail "python is not needed at run time: $depends"
# The service comes from the system bus and asks polkit; the windows run as the user, so neither
# pkexec nor xhost is wanted any more, and on Wayland they are a native client.
for dependency in dbus polkitd; do
    [[ $depends =~ (^|, )$dependency(,|$) ]] || fail "Depends lacks $dependency: $depends"
done
for gone in pkexec x11-xserver-utils; do
    [[ ! $depends =~ (^|, )$gone(,|$) ]] || fail "Depends still names $gone: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends =~ (^|, )qt6-wayland(,|$) ]] || fail "Recommends lacks qt6-wayland: $recommends"
echo "Depends: $depends"
echo "Recommends: $recommends"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$tmp/conffiles"
for f in "${etc_files[@]}"; do grep -qx "/$f" "$tmp/conffiles" || fail "/$f is not a conffile"; done
! dpkg-deb -c "$deb" | awk '{print $6}' | grep -q '^\./usr/local' || fail "package installs under /usr/local"

step "dpkg installs it into a temporary root"
root=$tmp/root
mkdir -p "$root/var/lib/dpkg"/{info,updates,triggers}
touch "$root/var/lib/dpkg"/{status,available}
# The maintainer scripts run outside the bare root, told where it is by $DPKG_ROOT.
dpkg_cmd=(dpkg --root="$root" --log=/dev/null --force-script-chrootless)
if [[ $(id -u) -ne 0 ]]; then
    command -v fakeroot >/dev/null || { echo "SKIP: installing the package needs root or fakeroot"; exit 77; }
    dpkg_cmd=(fakeroot "${dpkg_cmd[@]}" --force-not-root)
fi
# The fresh database knows none of the machine's libraries: only their presence is waived.
"${dpkg_cmd[@]}" --force-depends -i "$deb" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg -i"; }
check_tree "$root"

step "the programs run from the installed root"
world=$tmp/world
"$source/scripts/demo-world" "$world" "$build/bin"
run_env=(env -u NVX_BIN_DIR -u DISPLAY -u WAYLAND_DISPLAY
         NVX_PLATFORM_INI="$world/platform.ini"
         HOME="$tmp/home" TMPDIR="$tmp" XDG_RUNTIME_DIR="$tmp" QT_QPA_PLATFORM=offscreen
         DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/no-bus")  # root without a bus: the work in-process
mkdir -p "$tmp/home"

out=$("${run_env[@]}" "$root/usr/bin/pcident" -h) || fail "pcident -h exit $?"
[[ $out == *"Usage:"* ]] || fail "pcident -h printed no usage"
rc=0
out=$("${run_env[@]}" "$root/usr/bin/pcident" 2>/dev/null) || rc=$?
((rc != 0)) && [[ $out == *Meridian* ]] || fail "pcident did not identify the demo notebook (exit $rc): $out"

# The host finds its module through the link: ../lib beside the real program folder.
"${run_env[@]}" "$root/usr/bin/nvxsock-host" --register >"$tmp/register.log" 2>&1 ||
    { cat "$tmp/register.log"; fail "nvxsock-host --register"; }
grep -qF "$(readlink -f "$root/usr/$private/lib/NvxWinSock.so")" "$world/registry"/* ||
    fail "registration does not name the installed module"
"${run_env[@]}" "$root/usr/bin/nvxsock-host" --unregister >/dev/null 2>&1 || fail "nvxsock-host --unregister"

if [[ $(id -u) -eq 0 ]] || id -nG | grep -qwE 'sudo|wheel|admin'; then
    out=$(cd "$tmp" && "${run_env[@]}" "$root/usr/bin/nvx" status --json) || fail "nvx status exit $?"
    [[ $out == *'"system_type":"MERIDIAN"'* ]] || fail "nvx status did not tell of the demo notebook: $out"
else
    echo "nvx status not run in-process: that needs root"
fi

step "the system bus starts the installed nvxd through the installed activation file"
# The installed files must stand where the bus looks for them (/usr/share/dbus-1, /usr/lib/nvxwin):
# in a private mount namespace the root's /usr/bin, /usr/lib and /usr/share lie over the host's, read-only,
# and a bus as Debian's system bus (nobody owns or calls unless a rule says so) with the installed
# policy starts what the installed activation file names. The host's folders see nothing of it.
if [[ $(id -u) -eq 0 ]] && unshare -m --propagation private true 2>/dev/null; then
    bus=$tmp/bus
    mkdir -p "$bus"
    cat >"$bus/bus.conf" <<CONF
<busconfig>
<type>system</type>
<listen>unix:path=$bus/socket</listen>
<servicedir>/usr/share/dbus-1/system-services</servicedir>
<auth>EXTERNAL</auth>
<policy context="default">
<allow user="*"/>
<deny own="*"/><deny send_type="method_call"/>
<allow send_type="signal"/>
<allow send_requested_reply="true" send_type="method_return"/>
<allow send_requested_reply="true" send_type="error"/>
<allow receive_type="method_call"/><allow receive_type="method_return"/>
<allow receive_type="error"/><allow receive_type="signal"/>
<allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
</policy>
<include>/usr/share/dbus-1/system.d/com.quorvan_miradex.Norvex1.conf</include>
</busconfig>
CONF
    bus_env=("${run_env[@]}" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus/socket" NVXWIN_SCREENSHOT_DIR="$tmp/bus-shots")
    mkdir -p "$tmp/bus-shots"
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare -m --propagation private bash -euc '
        root=$1 bus=$2 tmp=$3; shift 3
        mount -t overlay nvx-usr-lib -o "lowerdir=$root/usr/lib:/usr/lib" /usr/lib
        mount -t overlay nvx-usr-share -o "lowerdir=$root/usr/share:/usr/share" /usr/share
        mount -t overlay nvx-usr-bin -o "lowerdir=$root/usr/bin:/usr/bin" /usr/bin
        "$@" dbus-daemon --config-file="$bus/bus.conf" --nofork --nopidfile &
        daemon=$!
        trap "kill $daemon 2>/dev/null; wait $daemon 2>/dev/null || true" EXIT
        for _ in $(seq 100); do [[ -S $bus/socket ]] && break; sleep 0.1; done
        cd "$tmp"
        "$@" /usr/bin/nvx status --json >"$bus/status.json" 2>"$bus/status.err"
        pgrep -f "^/usr/lib/nvxwin/bin/nvxd" >"$bus/nvxd.pid"
        "$@" timeout 120 /usr/bin/NvxWin VIEWST >"$bus/nvxwin.out" 2>&1
    ' bash "$root" "$bus" "$tmp" "${bus_env[@]}" || fail "through the bus: exit $? $(cat "$bus"/*.err "$bus/nvxwin.out" 2>/dev/null)"
    [[ $(cat "$bus/status.json") == *'"system_type":"MERIDIAN"'* ]] ||
        fail "nvx status through the activated service did not tell of the demo notebook: $(cat "$bus/status.json")"
    [[ -s $bus/nvxd.pid ]] || fail "the bus did not start the installed /usr/lib/nvxwin/bin/nvxd"
    for f in splash.png main.png; do [[ -s $tmp/bus-shots/$f ]] || fail "NvxWin through the service saved no $f"; done
    echo "nvx and NvxWin ran through the installed nvxd (pid $(head -1 "$bus/nvxd.pid"))"
else
    echo "the activation not tried: it needs root and a private mount namespace"
fi

step "the engine updates itself outside the package's files"
# A loopback update server offering a newer engine; the engine's state folder and serials in the
# root's /var/lib/nvxwin, where the package keeps them.
updates=$tmp/update-world
"$source/demo/make-update-site" "$build/bin" "$updates/updates" "$build/bin/synapse_next_engine"
python3 "$source/tests/peers/http_peer.py" "$updates/updates/public" >"$tmp/http.out" 2>&1 &
http_pid=$!
for _ in $(seq 100); do grep -q '^PORT ' "$tmp/http.out" && break; sleep 0.1; done
port=$(sed -n 's/^PORT //p' "$tmp/http.out")
[[ -n $port ]] || fail "the update server did not start: $(cat "$tmp/http.out")"
"$source/scripts/demo-world" "$updates" "$build/bin" --catalog "http://127.0.0.1:$port/catalog.json"
printf 'engine_folder = %s\nupdate_state = %s\nbios_password_file = %s\n' "$root/var/lib/nvxwin/engine" \
    "$root/var/lib/nvxwin/update-state" "$root/etc/nvxwin/bios-password" >>"$updates/platform.ini"
update_env=(env NVX_PLATFORM_INI="$updates/platform.ini" NVX_BIN_DIR="$root/usr/$private/bin"
            HOME="$tmp/home" TMPDIR="$tmp" LC_ALL=C.UTF-8)
packaged() { (cd "$root/usr/lib/nvxwin" && find . -type f -exec sha256sum {} + | sort); }
before=$(packaged)
out=$("${update_env[@]}" "$build/bin/nvx_engine_update_probe") || fail "the BIOS check failed: $out"
[[ $out == "0 R0116 "* ]] || fail "the BIOS check found no R0116: $out"
[[ $(packaged) == "$before" ]] || fail "the engine's self-update changed the package's files"
cmp -s "$root/var/lib/nvxwin/engine/Synapse" "$build/bin/synapse_next_engine" ||
    fail "the newer engine is not in the state folder"
[[ $(stat -c %a "$root/var/lib/nvxwin/engine") == 700 ]] || fail "the engine's state folder is not 0700"
[[ -n $(ls "$root/var/lib/nvxwin/update-state") ]] || fail "no catalog serial was kept"
kill "$http_pid"; wait "$http_pid" 2>/dev/null || true; http_pid=

# The installed tool sets the BIOS password's hash, root-only.
printf 'Secret 1\n' | NVX_PLATFORM_INI="$updates/platform.ini" "$root/usr/bin/nvx-bios-password" --set 2>/dev/null ||
    fail "nvx-bios-password --set"
[[ $(stat -c %a "$root/etc/nvxwin/bios-password") == 600 ]] || fail "the BIOS password file is not 0600"

step "removal unregisters the socket component, keeps the administrator's files, purge leaves nothing"
# The component registered in the root's own machine hive, named in the root's settings.
printf 'registry = %s\n' "$tmp/machine-hive" >>"$root/etc/nvxwin/platform.ini"
NVX_PLATFORM_INI="$root/etc/nvxwin/platform.ini" "$root/usr/bin/nvxsock-host" --register >/dev/null 2>&1 ||
    fail "nvxsock-host --register into the root's hive"
grep -qF NvxWinSock.so "$tmp/machine-hive"/* || fail "the root's hive does not name the module"
"${dpkg_cmd[@]}" -r nvxwin >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg -r"; }
! grep -qF NvxWinSock.so "$tmp/machine-hive"/* || fail "the removal left the socket component registered"
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o -path ./var/lib/nvxwin -prune -o -type f -print -o -type l -print | sort)
expected=$(printf './%s\n' "${etc_files[@]}" etc/nvxwin/bios-password | sort)
[[ $left == "$expected" ]] || fail "after removal: $left"
[[ -f $root/var/lib/nvxwin/engine/Synapse ]] || fail "removal took the engine's state before the purge"
"${dpkg_cmd[@]}" -P nvxwin >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg -P"; }
left=$(cd "$root" && find . -mindepth 1 -path ./var/lib/dpkg -prune -o -print | { grep -vx '\./var\|\./var/lib' || true; })
[[ -z $left ]] || fail "after purge: $left"
"${dpkg_cmd[@]}" -s nvxwin >/dev/null 2>&1 && fail "dpkg still knows nvxwin"

for p in "${host_paths[@]}"; do
    now=$([[ -e $p || -L $p ]] && echo y || echo n)
    [[ $now == "${host_before[$p]}" ]] || fail "the host's $p changed"
done
echo "OK"

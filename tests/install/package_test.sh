#!/usr/bin/env bash
# The Debian package, built by cpack from this build, checked without
# installing it into this machine: lintian finds no errors, the control data
# names the libraries' packages, and the tree unpacked into a temporary root
# runs: bbshost finds its plug-in there, makes a demo database and runs a
# scripted session; the manual renders; the unit is the sandboxed service.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch_name=package
. "$(dirname "$0")/../support/scratch.sh"
step() { echo "---- $*"; }

step "cpack"
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/velloran_*.deb)
echo "$deb"

step "dpkg-deb --info"
dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
depends_names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for lib in libsqlite3-0 libsodium23 libpq5 libfinal0 libstdc++6 libc6 adduser; do
  grep -qxF "$lib" <<<"$depends_names" || { echo "Depends lacks $lib: $depends" >&2; exit 1; }
done
# (Lists are read whole before grep -q looks: with pipefail, a writer cut off early fails the pipe.)
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
grep -qx './shlibs' <<<"$control_files" || { echo "no shlibs control file" >&2; exit 1; }
for script in postinst postrm; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$script" >"$scratch/$script"
  sh -n "$scratch/$script"
done

# The maintainer scripts' calls, traced with stand-ins for the commands that
# would change this machine: a first configure makes the user and its folder,
# a second one (the user there) makes nothing again.
stubs=$scratch/stubs
mkdir -p "$stubs"
for c in adduser install rmdir; do printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$c" "$scratch/calls" >"$stubs/$c"; done
printf '#!/bin/sh\nexit 2\n' >"$stubs/getent"
chmod +x "$stubs"/*
if [ ! -d /var/lib/velloran ]; then
  PATH=$stubs:$PATH sh "$scratch/postinst" configure
  expected='adduser --system --group --quiet --home /var/lib/velloran --no-create-home --gecos Velloran BBS host velloran
install -d -o velloran -g velloran -m 0700 /var/lib/velloran'
  [ "$(cat "$scratch/calls")" = "$expected" ] || { echo "postinst configure called:"; cat "$scratch/calls"; exit 1; } >&2
  rm -f "$scratch/calls"
  printf '#!/bin/sh\necho velloran:x:999:999::/var/lib/velloran:/usr/sbin/nologin\n' >"$stubs/getent"
  PATH=$stubs:$PATH sh "$scratch/postinst" configure
  PATH=$stubs:$PATH sh "$scratch/postrm" remove
  [ "$(cat "$scratch/calls")" = 'install -d -o velloran -g velloran -m 0700 /var/lib/velloran' ] ||
    { echo "postinst again and postrm remove called:"; cat "$scratch/calls"; exit 1; } >&2
fi

step "lintian"
# Exit status 1 is "found errors", checked below; above that lintian did not run.
lintian_status=0
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>"$scratch/lintian.err" || lintian_status=$?
cat "$scratch/lintian.txt"
if [ "$lintian_status" -gt 1 ]; then cat "$scratch/lintian.err" >&2; exit 1; fi
if grep -q '^E: ' "$scratch/lintian.txt"; then echo "lintian found errors" >&2; exit 1; fi

step "dpkg-deb -x into a temporary root"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
bbshost=$root/usr/bin/bbshost
env -u VELLORAN_PLUGIN "$bbshost" --version
env -u VELLORAN_PLUGIN "$bbshost" demo "$scratch/bbs.db"
env -u VELLORAN_PLUGIN "$bbshost" --db "$scratch/bbs.db" --script "$source/tests/integration/tour.bbs" >"$scratch/tour.out" ||
  { tail -20 "$scratch/tour.out"; exit 1; }
grep -q -- '--- dialog 21 ' "$scratch/tour.out" || { echo "the scripted tour did not reach the mail reader" >&2; exit 1; }
man_out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/bbshost.1.gz" 2>"$scratch/man.err")
grep -q '^EXIT STATUS' <<<"$man_out" || { echo "the packaged manual page did not render" >&2; exit 1; }
if [ -s "$scratch/man.err" ]; then cat "$scratch/man.err" >&2; exit 1; fi

step "the example host against the package's headers and pkg-config file"
pc="pkg-config --define-variable=prefix=$root/usr"
export PKG_CONFIG_PATH=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/pkgconfig
cc -std=c11 -Wall -Wextra -Werror "$source/examples/host/minimal_host.c" $($pc --cflags --libs velloran) \
   -o "$scratch/minimal_host"
"$scratch/minimal_host" "$($pc --variable=plugin velloran)" | grep -F '136  BorRadio  "Users" (checked)'

step "velloran.service"
unit=$root/usr/lib/systemd/system/velloran.service
for want in 'ExecStart=/usr/bin/bbshost serve --db /var/lib/velloran/bbs.db' 'User=velloran' 'StateDirectory=velloran' \
            'ProtectSystem=strict' 'NoNewPrivileges=yes' 'WantedBy=multi-user.target'; do
  grep -qxF "$want" "$unit" || { echo "velloran.service lacks $want" >&2; exit 1; }
done
# systemd reads the unit without a complaint (its program taken from the unpacked tree).
sed "s|^ExecStart=/usr/bin/bbshost|ExecStart=$bbshost|" "$unit" >"$scratch/velloran.service"
systemd-analyze verify --man=no "$scratch/velloran.service" >"$scratch/verify.out" 2>&1 ||
  { cat "$scratch/verify.out" >&2; exit 1; }
if [ -s "$scratch/verify.out" ]; then cat "$scratch/verify.out" >&2; exit 1; fi
# The sandbox as systemd scores it (0 best, 10 worst), and no directive it does not know.
systemd-analyze security --offline=yes --root="$root" --threshold=20 velloran.service >"$scratch/security.txt" \
  2>"$scratch/security.err" || { cat "$scratch/security.txt" "$scratch/security.err" >&2; exit 1; }
tail -1 "$scratch/security.txt"
if grep -q 'Unknown\|ignoring' "$scratch/security.err"; then cat "$scratch/security.err" >&2; exit 1; fi
# Installed, not enabled: nothing links it into a target.
if [ -n "$(find "$root" -path '*.wants/*')" ]; then echo "the package enables a unit" >&2; exit 1; fi
# The unit's command line, run from the unpacked tree on the demo database
# (on a free loopback port): it serves, and stops on SIGTERM as systemctl stop sends.
command=$(sed -n 's/^ExecStart=//p' "$unit")
command=${command/\/usr\/bin\/bbshost/$bbshost}
command=${command/\/var\/lib\/velloran\/bbs.db/$scratch/bbs.db}
env -u VELLORAN_PLUGIN $command --listen 127.0.0.1:0 >"$scratch/serve.out" 2>&1 &
serve=$!
# Until it names its address, or ends: a loaded machine may take its time
# (the bound only turns a hang into a failure).
deadline=$((SECONDS + 180))
until grep -q '^bbshost serve: http://127.0.0.1:' "$scratch/serve.out"; do
  kill -0 $serve 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || break
  sleep 0.1
done
kill -TERM $serve
serve_status=0
wait $serve || serve_status=$?
cat "$scratch/serve.out"
grep -q '^bbshost serve: http://127.0.0.1:' "$scratch/serve.out" || { echo "the unit's command did not serve" >&2; exit 1; }
[ "$serve_status" -eq 0 ] || { echo "serve ended with $serve_status on SIGTERM" >&2; exit 1; }
echo "package checked"

#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then use what it laid out: the
# installed bbshost finds the installed plug-in by itself, the manual page
# renders, and the example host in C builds with the installed headers and
# pkg-config file and attaches the plug-in.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch_name=install
. "$(dirname "$0")/../support/scratch.sh"
prefix=$scratch/prefix
step() { echo "---- $*"; }

step "cmake --install $build --prefix $prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
lib=$(find "$prefix/lib" -name 'libvelloran.so.*.*' -print -quit)
[ -n "$lib" ] || { echo "no versioned libvelloran.so installed" >&2; exit 1; }
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libvelloran.so.0 ] || { echo "SONAME is '$soname', not libvelloran.so.0" >&2; exit 1; }
[ -L "$(dirname "$lib")/$soname" ] || { echo "no $soname link beside $lib" >&2; exit 1; }
for f in include/velloran/host/host_services.h include/velloran/host/ordinals.h include/velloran/plugin/entry_points.h \
         share/man/man1/bbshost.1.gz share/doc/velloran/README.md lib/systemd/system/velloran.service; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

step "the installed bbshost, without --plugin"
env -u VELLORAN_PLUGIN "$prefix/bin/bbshost" --version
env -u VELLORAN_PLUGIN "$prefix/bin/bbshost" demo "$scratch/bbs.db" --users 30 --credits 20 --log 40 --mail 10
printf 'press "Execute"\nexpect-screen 2\n' | env -u VELLORAN_PLUGIN "$prefix/bin/bbshost" --db "$scratch/bbs.db" --script -

step "man -l renders the installed page"
man_out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/bbshost.1.gz" 2>"$scratch/man.err")
grep -q '^SYNOPSIS' <<<"$man_out" || { echo "the manual page did not render" >&2; exit 1; }
if [ -s "$scratch/man.err" ]; then cat "$scratch/man.err" >&2; exit 1; fi

step "the manual's EXAMPLES, run with the installed bbshost"
examples=$(awk '/^\.SH/ { on = /EXAMPLES/ } on && /^\.nf/ { take = 1; next } /^\.fi/ { take = 0 } take' \
  "$source/bbs/main/bbshost.1" | sed -e 's/\\-/-/g' -e 's/\\e/\\/g')
[ -n "$examples" ] || { echo "no examples found in the manual page" >&2; exit 1; }
mkdir "$scratch/examples"
(cd "$scratch/examples" && PATH=$prefix/bin:$PATH bash -euo pipefail -c "$examples") ||
  { echo "the manual's examples failed:"$'\n'"$examples" >&2; exit 1; }

step "the example host, built with pkg-config against the installed tree"
export PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name velloran.pc)")
cc -std=c11 -Wall -Wextra -Werror "$source/examples/host/minimal_host.c" $(pkg-config --cflags --libs velloran) \
   -o "$scratch/minimal_host"
plugin=$(pkg-config --variable=plugin velloran)
case $plugin in "$prefix"/*) ;; *) echo "velloran.pc names the plug-in $plugin, outside $prefix" >&2; exit 1 ;; esac
out=$("$scratch/minimal_host" "$plugin")
echo "$out"
for want in 'Velloran attached; state 2, dialog 1 shown' '136  BorRadio  "Users" (checked)' '143  BorBtn    "E&XIT"'; do
  grep -qF -- "$want" <<<"$out" || { echo "the example host did not print: $want" >&2; exit 1; }
done
echo "installed tree works"

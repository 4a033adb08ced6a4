#!/usr/bin/env bash
# Builds a Release and makes the Debian package
# build/kx-halcyon-480-levelkeeper_VERSION_amd64.deb: the VST3 and LV2 bundles in
# /usr/lib/vst3 and /usr/lib/lv2, where every host looks, the Standalone as
# /usr/bin/kx-halcyon-480-levelkeeper with a desktop entry and icon, halcyon-render
# and halcyon-snapshot with their man pages. Depends is computed from the shared
# libraries the binaries link. Prints the package's path.
# HALCYON_BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh dpkg-dev
# Dates in the package and its binaries come from the last commit, so the same tree makes
# the same package.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
scripts/build.sh HalcyonLevelkeeper_VST3 HalcyonLevelkeeper_LV2 HalcyonLevelkeeper_Standalone halcyon-render halcyon-snapshot halcyon_artwork_library

build_dir="${HALCYON_BUILD_DIR:-build}"
package=kx-halcyon-480-levelkeeper
version="$(tr -d '[:space:]' < VERSION)"
name="KX Halcyon 480 Levelkeeper"
artefacts="$build_dir/HalcyonLevelkeeper_artefacts/Release"
work="$build_dir/package"
root="$work/$package"
deb="$build_dir/${package}_${version}_amd64.deb"
maintainer="Kaleidobox <packages@kaleidobox.audio>"

rm -rf "$work"
umask 022
private_lib="usr/lib/$package"
mkdir -p "$root/DEBIAN" "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/bin" "$root/$private_lib" \
    "$root/usr/share/applications" "$root/usr/share/icons/hicolor/256x256/apps" \
    "$root/usr/share/man/man1" "$root/usr/share/doc/$package"

cp -R "$artefacts/VST3/$name.vst3" "$root/usr/lib/vst3/"
cp -R "$artefacts/LV2/$name.lv2" "$root/usr/lib/lv2/"
# The artwork library once, in the package's own folder: the programs in /usr/bin find it
# there, and each bundle through a link beside its binary.
artwork=libhalcyon-artwork.so
install -m 644 "$build_dir/lib/$artwork" "$root/$private_lib/"
ln -sf "../../../../$package/$artwork" "$root/usr/lib/vst3/$name.vst3/Contents/x86_64-linux/$artwork"
ln -sf "../../$package/$artwork" "$root/usr/lib/lv2/$name.lv2/$artwork"
install -m 755 "$artefacts/Standalone/$name" "$root/usr/bin/$package"
install -m 755 "$build_dir/tools/render/halcyon-render" "$build_dir/tools/snapshot/halcyon-snapshot" "$root/usr/bin/"
install -m 644 scripts/package/$package.desktop "$root/usr/share/applications/"
install -m 644 "$build_dir/artwork/app-icon.png" "$root/usr/share/icons/hicolor/256x256/apps/$package.png"
# apt delivers the updates: the automatic update check is off unless a user turns it on. A
# configuration file, so that an administrator's change survives upgrades.
update_conf="etc/xdg/$package/update-check.conf"
install -D -m 644 scripts/package/update-check.conf "$root/$update_conf"
for page in tools/render/halcyon-render.1 tools/snapshot/halcyon-snapshot.1 scripts/package/$package.1; do
    gzip -9n < "$page" > "$root/usr/share/man/man1/$(basename "$page").gz"
done

# Plain permissions for everything, the executable bit only on the programs; every
# binary loses its symbols (the build folder keeps them).
chmod -R u=rwX,go=rX "$root"
find "$root/usr" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) -exec strip --strip-unneeded --remove-section=.comment --remove-section=.note {} +
find "$root/usr/lib" -type f -name '*.so' -exec chmod 644 {} +

doc="$root/usr/share/doc/$package"
gzip -9n < README.md > "$doc/README.md.gz"
# The pictures the README shows, where its links point.
install -d "$doc/docs"
install -m 644 docs/*.png "$doc/docs/"
{
    cat scripts/package/copyright.head
    # The other licences' texts as Debian's own packages of JUCE and Inter give them.
    for licence in ISC BSD-3-clause; do
        echo
        awk -v want="License: $licence" '$0 == want { on = 1 } on && /^$/ { exit } on' /usr/share/doc/juce-modules-source/copyright
    done
    echo
    awk '$0 == "License: OFL-1.1" { on = 1 } on && /^$/ { exit } on' /usr/share/doc/fonts-inter/copyright
} > "$doc/copyright"
{
    echo "$package ($version) unstable; urgency=medium"
    echo
    echo "  * Release $version."
    echo
    echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$doc/changelog.gz"

# Depends from the libraries the binaries actually need (dpkg-shlibdeps reads a
# control file of a source package, so it gets a minimal one).
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: amd64\n' "$package" "$package" > "$work/debian/control"
binaries=()
while IFS= read -r -d '' f; do binaries+=("-e$f"); done < <(find "$root/usr" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) -print0)
depends="$(cd "$work" && dpkg-shlibdeps -O "${binaries[@]/#-e$work\//-e}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# JUCE opens these X11 libraries at run time, so no link names them.
depends="$depends, libxcursor1, libxext6, libxinerama1, libxrandr2, libxrender1"

cat > "$root/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: xdg-utils
Suggests: libjack-jackd2-0 | libjack0, xvfb, xauth
Section: sound
Priority: optional
Homepage: https://kaleidobox.audio/plugins/halcyon-480-levelkeeper
Description: tube-style program-dependent compressor and limiter (VST3, LV2)
 KX Halcyon 480 Levelkeeper by Kaleidobox is a compressor and limiter modelled
 on a tube design: its attack and release follow the programme material, and
 it has a vintage and a modern voicing, each with a skin of its own.
 .
 This package contains the VST3 and LV2 plug-ins, found by hosts such as
 Ardour, REAPER, Bitwig Studio and Carla in /usr/lib/vst3 and /usr/lib/lv2;
 the plug-in as a standalone application; and two command-line tools:
 halcyon-render runs the compressor over audio files and reports loudness and
 gain reduction, halcyon-snapshot draws the editor into a PNG file.
 .
 The plug-in's own update check is off in this package, since apt delivers
 its updates; a user may turn it on in the plug-in's logo menu.
CONTROL
(cd "$root" && find usr etc -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
echo "/$update_conf" > "$root/DEBIAN/conffiles"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums" "$root/DEBIAN/conffiles"

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"

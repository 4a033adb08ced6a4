#!/usr/bin/env bash
# Tests the installed copy: makes the Debian package (scripts/package.sh), checks it
# with lintian (any error or warning fails), installs it with apt-get as a user would, then loads
# the VST3 and the LV2 from /usr/lib/vst3 and /usr/lib/lv2 through JUCE's hosting (the
# hosted-plug-in tests), runs them in a headless Ardour session from the system folders,
# renders a file with /usr/bin/halcyon-render, reads its man page, and removes the
# package again, checking that none of its files is left behind. The removal runs on
# every exit, also after a failure or Ctrl-C, so a failed run leaves nothing installed.
# Needs root or sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
package=kx-halcyon-480-levelkeeper
name="KX Halcyon 480 Levelkeeper"
build_dir="${HALCYON_BUILD_DIR:-build}"

deb="$(scripts/package.sh | tail -n 1)"
scripts/install-deps.sh lintian man-db desktop-file-utils ardour
scripts/build.sh halcyon_integration_tests

echo "test-package: lintian $deb"
lintian_log="$(mktemp)"
scratch="$(mktemp -d)"
installed=
remove_package() {
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y --purge "$package" >/dev/null
}
cleanup() {
    local status=$?
    if [ -n "$installed" ]; then
        echo "test-package: removing the package after a failure" >&2
        remove_package || true
    fi
    rm -rf "$scratch" "$lintian_log"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
lintian --display-info "$deb" 2>/dev/null | tee "$lintian_log" | grep -v '^I:' || true
if grep -q -E '^(E|W):' "$lintian_log"; then
    echo "test-package: lintian reports errors or warnings" >&2
    exit 1
fi
desktop-file-validate scripts/package/$package.desktop

echo "test-package: installing"
installed=1
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$(realpath "$deb")" >/dev/null
files="$scratch/files"
dpkg-query -L "$package" > "$files"
grep -qx "/usr/lib/vst3/$name.vst3" "$files"
grep -qx "/usr/lib/lv2/$name.lv2" "$files"
# Installed with the automatic update check off, as a configuration file of the package.
grep -qx "automatic=false" "/etc/xdg/$package/update-check.conf"
dpkg-query -W -f='${Conffiles}\n' "$package" | grep -q "update-check.conf"

echo "test-package: the installed plug-ins through JUCE's hosting"
HALCYON_TEST_VST3_BUNDLE="/usr/lib/vst3/$name.vst3" HALCYON_TEST_LV2_BUNDLE="/usr/lib/lv2/$name.lv2" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/tests/halcyon_integration_tests" --gtest_filter='Formats/HostedPluginTest.*' --gtest_brief=1 2>&1 \
    | { grep -v 'lilv_world_add_plugin(): warning: Reloading plugin' || true; }

echo "test-package: the installed plug-ins in Ardour, found in the system folders"
scripts/ardour-session.sh --installed --format vst3 --runs 1 --tracks 4 --jobs 1
scripts/ardour-session.sh --installed --format lv2 --runs 1 --tracks 4 --jobs 1

echo "test-package: /usr/bin/halcyon-render and its man page"
(cd "$scratch" && HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" /usr/bin/halcyon-render /usr/share/sounds/alsa/Front_Center.wav out.wav --json out.json >/dev/null)
[ -s "$scratch/out.wav" ] && grep -q '"ok": true' "$scratch/out.json"
MANPAGER=cat man halcyon-render | grep -q "halcyon-render - run the KX Halcyon 480 Levelkeeper compressor"
MANPAGER=cat man kx-halcyon-480-levelkeeper | grep -q "as an application"
[ -x "/usr/bin/$package" ] && [ -f "/usr/share/applications/$package.desktop" ]

echo "test-package: removing"
remove_package
installed=
left=0
while IFS= read -r path; do
    # Folders that other packages share (/usr, /usr/lib/vst3, ...) may stay; the package's files may not.
    if [ -e "$path" ] && ! [ -d "$path" ]; then echo "left behind: $path" >&2; left=1; fi
done < "$files"
for bundle in "/usr/lib/vst3/$name.vst3" "/usr/lib/lv2/$name.lv2" "/usr/share/doc/$package"; do
    [ ! -e "$bundle" ] || { echo "left behind: $bundle" >&2; left=1; }
done
[ "$left" = 0 ]
echo "test-package: the package installs, works from the system folders and removes cleanly"

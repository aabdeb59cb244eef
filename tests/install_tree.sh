#!/bin/bash
# `cmake --install` into a scratch prefix gives a program a desktop lists:
# the executable, its manual page, the menu entry and the icon, each where
# the GNU directories put them, the entry and the page passing Debian's
# checkers.
#
#   install_tree.sh BUILD_DIR

set -u
build=${1:?usage: install_tree.sh BUILD_DIR}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tessery-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "FAIL (install): $*" >&2
    exit 1
}
for tool in desktop-file-validate man identify; do
    command -v "$tool" >/dev/null 2>&1 || fail "needs $tool, which is not installed"
done

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$prefix/install.log")"

# Where GNUInstallDirs puts them on Debian.
for file in bin/tessery share/man/man1/tessery.1 share/applications/tessery.desktop; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/tessery" ] || fail "bin/tessery is not executable"
"$prefix/bin/tessery" --version | grep -q '^tessery [0-9]' || fail "the installed tessery does not run"

# The menu entry: valid, of the graphics categories, naming the program and
# the icon that are installed.
entry="$prefix/share/applications/tessery.desktop"
desktop-file-validate "$entry" >"$prefix/validate.log" 2>&1 ||
    fail "desktop-file-validate: $(cat "$prefix/validate.log")"
[ ! -s "$prefix/validate.log" ] || fail "desktop-file-validate warns: $(cat "$prefix/validate.log")"
grep -qx 'Categories=Graphics;2DGraphics;RasterGraphics;' "$entry" || fail "the entry's categories are not Graphics;2DGraphics;RasterGraphics;"
grep -qx 'Exec=tessery' "$entry" || fail "the entry does not start tessery"
grep -qx 'Icon=tessery' "$entry" || fail "the entry does not name the tessery icon"

# The icon in every size, each a square PNG of its size.
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x$size/apps/tessery.png"
    [ -f "$icon" ] || fail "no ${size}x$size icon"
    [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x$size" ] ||
        fail "the ${size}x$size icon is $(identify -format '%m %wx%h' "$icon")"
done

# The manual page, checked as Debian's package checker checks them: any
# warning of the formatter is a fault. It holds the sections a reader looks for.
page="$prefix/share/man/man1/tessery.1"
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
    >"$prefix/man.out" 2>"$prefix/man.log" || fail "man could not format the page: $(cat "$prefix/man.log")"
[ ! -s "$prefix/man.log" ] || fail "man warns: $(cat "$prefix/man.log")"
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" SIGNALS; do
    echo "$text" | grep -q "^$section" || fail "the manual page has no $section section"
done
for option in -C --mute --script --shots --help --version; do
    echo "$text" | grep -q -- " $option" || fail "the manual page does not tell $option"
done
echo "install: passed"

# The Debian package: cpack -G DEB builds korvid_<version>_<arch>.deb with
# both programs, the data, the manual pages and the guides, and depends on
# the package of every shared library the programs load. lintian finds no
# error or warning in it, and in a hardened build (every build but the
# sanitizers' and KORVID_HARDENING=OFF) no missing hardening, but for the
# checked calls in a debug build, which has no optimisation for them; its maintainer is the
# one set at configure time, also in its changelog. Unpacked with dpkg -x
# into a scratch root, the installed korvid, started from a directory
# without data files, finds the installed data and identifies the isolate
# of docs/session.keys as the built program does on the bundled data.
#   bash package_test.sh <korvid> <source dir> <build dir> <cpack> <cmake> hardened|unfortified|not-hardened
. "$(dirname "$0")/../e2e/lib.sh"
BUILD=$(realpath "${3:?build dir}")
CPACK=${4:?cpack}
CMAKE=${5:?cmake}
HARDENING=${6:?hardened, unfortified or not-hardened}
for tool in dpkg-deb dpkg-shlibdeps file ldd man lintian; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (.ci/run installs dpkg-dev, file, man-db and lintian)" >&2; exit 1; }
done

(cd "$BUILD" && "$CPACK" -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) ||
  { cat "$WORK/cpack.log" >&2; echo "FAIL: cpack -G DEB" >&2; exit 1; }
version=$("$KORVID" --version | cut -d' ' -f2)
arch=$(dpkg --print-architecture)
deb="$WORK/out/korvid_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb"); cpack made: $(ls "$WORK/out")" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvid ] || fail "Package: '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version: '$(field Version)', the program says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: '$(field Architecture)'"
[ "$(field Description | wc -l)" -gt 3 ] || fail "Description: no long description: '$(field Description)'"
maintainer=$(sed -n 's/^KORVID_PACKAGE_MAINTAINER:STRING=//p' "$BUILD/CMakeCache.txt")
[ -n "$maintainer" ] && [ "$(field Maintainer)" = "$maintainer" ] ||
  fail "Maintainer: '$(field Maintainer)', configured '$maintainer'"

# Debian's policy as lintian checks it; --pedantic adds the hardening checks.
lintian --pedantic --display-level '>=pedantic' --fail-on error,warning "$deb" >"$WORK/lintian.txt" 2>/dev/null ||
  fail "lintian finds errors or warnings: $(grep -E '^[EW]: ' "$WORK/lintian.txt")"
case "$HARDENING" in
  hardened | unfortified)
    grep -E '^.: korvid: hardening-' "$WORK/lintian.txt" >"$WORK/hardening.txt"
    # A debug build has no optimisation, which the checked calls need.
    [ "$HARDENING" = hardened ] || sed -i '/hardening-no-fortify-functions/d' "$WORK/hardening.txt"
    [ ! -s "$WORK/hardening.txt" ] || fail "lintian finds hardening missing: $(cat "$WORK/hardening.txt")"
    ;;
  not-hardened) ;;
  *) fail "hardening '$HARDENING': none of hardened, unfortified, not-hardened" ;;
esac

# The maintainer is set at configure time, for the control file and the changelog alike.
lab_maintainer="Microbiology Laboratory <packages@lab.example.net>"
"$CMAKE" -S "$SOURCE_DIR" -B "$WORK/configured" -DKORVID_PACKAGE_MAINTAINER="$lab_maintainer" \
  >"$WORK/configure.log" 2>&1 || fail "configure with a maintainer: $(tail -n 3 "$WORK/configure.log")"
grep -qF "set(CPACK_DEBIAN_PACKAGE_MAINTAINER \"$lab_maintainer\")" "$WORK/configured/CPackConfig.cmake" ||
  fail "the configured maintainer is not the package's: $(grep MAINTAINER "$WORK/configured/CPackConfig.cmake")"
[[ "$(tail -n 1 "$WORK/configured/packaging/changelog")" == " -- $lab_maintainer  "* ]] ||
  fail "the changelog's entry is not signed by the configured maintainer: $(tail -n 1 "$WORK/configured/packaging/changelog")"

dpkg-deb -x "$deb" "$WORK/root" || { echo "FAIL: dpkg -x" >&2; exit 1; }
root="$WORK/root"
expected="usr/bin/korvid usr/bin/korvid-matrix usr/share/man/man1/korvid.1.gz
  usr/share/man/man1/korvid-matrix.1.gz usr/share/doc/korvid/README.md
  usr/share/doc/korvid/data/SOURCES.md usr/share/doc/korvid/docs/korvid-matrix.md
  usr/share/doc/korvid/copyright usr/share/doc/korvid/changelog.gz"
for data in "$SOURCE_DIR"/data/*.DAT "$SOURCE_DIR"/data/*EVID.TSV; do expected="$expected usr/share/korvid/$(basename "$data")"; done
for path in $expected; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done

# Every link of an installed guide to a file beside it leads to an installed file.
while IFS= read -r guide; do
  while IFS= read -r target; do
    [ -e "$(dirname "$guide")/$target" ] || fail "${guide#"$root"} links to $target, which is not installed"
  done < <(grep -oE '\]\([^)#]+' "$guide" | sed 's/^](//' | grep -vE '^[a-z]+:')
done < <(find "$root/usr/share/doc/korvid" -name '*.md')

# Depends names the package of every shared library either program loads.
depends=" $(field Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
for program in korvid korvid-matrix; do
  for library in $(ldd "$root/usr/bin/$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'); do
    owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(realpath "$library")" 2>/dev/null)
    owner=${owner%%:*}
    [ -n "$owner" ] || { fail "$program: no package owns $library"; continue; }
    [[ "$depends" == *" $owner "* ]] || fail "$program loads $library of $owner; Depends is '$(field Depends)'"
  done
done

# The installed program on the installed data, from a directory without data.
mkdir "$WORK/elsewhere" "$WORK/bundled"
cp "$SOURCE_DIR"/data/*.DAT "$WORK/bundled/"
(cd "$WORK/elsewhere" && timeout 20 "$root/usr/bin/korvid" <"$SOURCE_DIR/docs/session.keys" >"$WORK/installed.txt" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "installed korvid: exit status $status: $(tail -n 3 "$WORK/installed.txt")"
grep -qF "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # Lab 17/312" "$WORK/installed.txt" ||
  fail "installed korvid: the isolate was not identified"
(cd "$WORK/bundled" && timeout 20 "$KORVID" <"$SOURCE_DIR/docs/session.keys" >"$WORK/built.txt" 2>&1)
diff <(grep -v 'PERFORMED ON' "$WORK/built.txt") <(grep -v 'PERFORMED ON' "$WORK/installed.txt") >"$WORK/diff" ||
  fail "installed korvid on the installed data differs from the built one on the bundled data:
$(cat "$WORK/diff")"

# Started through a link elsewhere (as by update-alternatives or stow), it
# still finds the data beside its own installed place.
mkdir "$WORK/links"
ln -s "$root/usr/bin/korvid" "$WORK/links/korvid"
(cd "$WORK/elsewhere" && timeout 20 "$WORK/links/korvid" <"$SOURCE_DIR/docs/session.keys" >"$WORK/linked.txt" 2>&1)
status=$?
[ "$status" -eq 0 ] && grep -qF "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # Lab 17/312" "$WORK/linked.txt" ||
  fail "installed korvid started through a link: exit status $status: $(tail -n 3 "$WORK/linked.txt")"

# Without the installed data the same run fails: the data above were those.
mv "$root/usr/share/korvid" "$root/usr/share/korvid.away"
(cd "$WORK/elsewhere" && timeout 20 "$root/usr/bin/korvid" <"$SOURCE_DIR/docs/session.keys" >"$WORK/none.txt" 2>&1)
status=$?
[ "$status" -eq 1 ] && grep -q '^File not found' "$WORK/none.txt" ||
  fail "installed korvid without installed data: exit status $status, $(tail -n 1 "$WORK/none.txt")"
mv "$root/usr/share/korvid.away" "$root/usr/share/korvid"

"$root/usr/bin/korvid-matrix" check "$root/usr/share/korvid" >"$WORK/check.txt" 2>&1 ||
  fail "installed korvid-matrix check of the installed data: $(tail -n 2 "$WORK/check.txt")"
for code in SMY MYC CRA CRP; do
  grep -qF "note: ${code}EVID.TSV: values " "$WORK/check.txt" ||
    fail "installed korvid-matrix check shows no shares from the installed ${code}EVID.TSV"
done

# man reads the installed, compressed pages.
for page in korvid korvid-matrix; do
  MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>"$WORK/man.err" | grep -q "SEE ALSO" ||
    fail "man -l $page.1.gz: $(cat "$WORK/man.err")"
done

finish

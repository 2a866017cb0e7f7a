#!/usr/bin/env bash
# CI: builds the Debian package from build/, checks it with lintian and
# appstreamcli, installs it (dpkg as root, else unpacked into a fresh
# prefix), and runs the installed programs in a temporary folder while the
# source tree, and the build tree in it, are out of reach: a path left over
# from the build fails here. Run after scripts/test.sh has built build/.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
started=$SECONDS

# The checkers only this script needs.
need=()
for p in lintian appstream; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep >/dev/null "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  install() { DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; }
  install || { $sudo apt-get update -qq && install; }
fi
echo "check-package: checkers ready after $((SECONDS - started)) s"

rm -f build/quotas_*.deb
cmake --build build -j2 --target quotas-host quotas-cli quotas-compressed-docs >/dev/null
cmake --build build -j2 --target package >/dev/null
deb=$(ls build/quotas_*_amd64.deb)
echo "== $deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"

echo "== lintian"
lintian --fail-on error --allow-root "$deb"

work=$(mktemp -d)
# A clerk's account reaches its own folder in here.
chmod 711 "$work"
installed=""
clerk=""
cleanup() {
  [ -n "$installed" ] && dpkg --purge quotas >/dev/null
  [ -n "$clerk" ] && userdel "$clerk" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "== appstreamcli"
dpkg-deb -x "$deb" "$work/unpacked"
appstreamcli validate --no-net "$work"/unpacked/usr/share/metainfo/*.metainfo.xml

if [ "$(id -u)" -eq 0 ]; then
  # A real installation, removed again by the trap (purge: the conffile too).
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$src/$deb" >/dev/null
  installed=yes
  # A clerk: an ordinary account in the group quotas, as "adduser NAME quotas" makes one.
  clerk=quotas-clerk-$$
  useradd --no-create-home --shell /usr/sbin/nologin --groups quotas "$clerk"
  install -d -o "$clerk" "$work/clerk"
  bin=/usr/bin
  # The administrator's letterhead is the conffile in /etc/quotas.
  sed -i 's/^nome = .*/nome = Sindicato de Ensaio/' /etc/quotas/letterhead.txt
  letterhead="Sindicato de Ensaio"
else
  bin=$work/unpacked/usr/bin
  letterhead="Sindicato dos Trabalhadores"
fi

# The installed programs, run from the temporary folder with the source tree
# hidden (a private mount over it) or, where that is not allowed, moved away.
cat > "$work/run.sh" <<RUN
set -euo pipefail
cd "$work"
test ! -e "$src/CMakeLists.txt"
export QT_QPA_PLATFORM=offscreen
unset QUOTAS_DATA_DIR QUOTAS_REGISTRY
q() { "$bin/quotas" --registry "$work/registry.reg" "\$@"; }
"$bin/quotas" --version
"$bin/quotas-host" --version
q config --data-source "$work/quotas.db"
q init-db --demo 20
status=0; q gerar --ano 2026 --mes 1 || status=\$?
[ \$status -eq 0 ] || [ \$status -eq 3 ]
q listagem --pdf "$work/listagem.pdf"
# The letterhead comes from /etc/quotas, else from the installation's example.
q cartas --pdf "$work/cartas.pdf"
pdftotext "$work/cartas.pdf" - | grep >/dev/null "$letterhead"
if [ -n "$installed" ]; then
  rm /etc/quotas/letterhead.txt
  q cartas --pdf "$work/cartas.pdf"
  pdftotext "$work/cartas.pdf" - | grep >/dev/null "Sindicato dos Trabalhadores"
  # The administrator's settings and database, as the README's installation writes them.
  "$bin/quotas" config --data-source /var/lib/quotas/quotas.db
  "$bin/quotas" init-db --demo 20 >/dev/null
  test "\$(stat -c '%U:%G %a' /etc/quotas/registry.reg)" = "root:quotas 640"
  test "\$(stat -c '%U:%G %a' /var/lib/quotas)" = "root:quotas 2775"
  test "\$(stat -c '%G %a' /var/lib/quotas/quotas.db)" = "quotas 664"
  # The clerk's month, and the messages of an account outside the group.
  run_as() { runuser -u "\$1" -- env HOME="$work/clerk" QT_QPA_PLATFORM=offscreen "$bin/quotas" "\${@:2}"; }
  run_as "$clerk" login
  status=0; run_as "$clerk" gerar --ano 2026 --mes 2 >/dev/null || status=\$?
  [ \$status -eq 0 ] || [ \$status -eq 3 ]
  run_as "$clerk" listagem --pdf "$work/clerk/listagem.pdf"
  status=0; run_as nobody login 2>"$work/clerk/nobody.err" || status=\$?
  [ \$status -eq 2 ]
  grep >/dev/null "não a pode ler" "$work/clerk/nobody.err"
  grep >/dev/null "sudo adduser nobody quotas" "$work/clerk/nobody.err"
fi
RUN
if unshare -m true 2>/dev/null; then
  unshare -m bash -c "mount -t tmpfs none '$src' && bash '$work/run.sh'"
else
  mv "$src" "$src.away"
  status=0
  bash "$work/run.sh" || status=$?
  mv "$src.away" "$src"
  [ $status -eq 0 ] || exit $status
fi
if [ -n "$installed" ]; then
  # Purging keeps the clerks' group and the database, which are the union's.
  dpkg --purge quotas >/dev/null
  installed=""
  getent group quotas >/dev/null
  test -f /var/lib/quotas/quotas.db
  test ! -e /etc/quotas/registry.reg
  rm -rf /var/lib/quotas
fi
echo "check-package: done in $((SECONDS - started)) s"

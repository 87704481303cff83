#!/usr/bin/env bash
# Installs Quiral the way a clerk's machine gets it, runs it, and takes it
# away again: builds the Debian package (scripts/package.sh), checks it with
# lintian, installs it with apt, runs both programs from /usr/bin, removes and
# purges it, and checks that no file of the package is left while the data
# folders used stay as they were. Changes the machine's installed packages:
# meant for CI (root) or a machine of its own (sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

falha() {
  echo "install-check: FAILED: $*" >&2
  exit 1
}
passo() { echo "== install-check: $*"; }

# A folder's files with their sizes and contents' sums; "absent" when there is none.
retrato() {
  if [ -e "$1" ]; then
    (cd "$1" && find . -type f -printf '%p %s\n' | sort && find . -type f -print0 | sort -z | xargs -0r md5sum)
  else
    echo absent
  fi
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

bash scripts/install-deps.sh lintian appstream desktop-file-utils
bash scripts/package.sh

shopt -s nullglob
debs=(dist/quiral_*.deb)
shopt -u nullglob
[ "${#debs[@]}" -eq 1 ] || falha "expected one package in dist/, found ${#debs[@]}"
deb="./${debs[0]}"

passo "lintian $deb"
lintian --fail-on error --tag-display-limit 0 "$deb" || falha "lintian reports errors"

passo "contents"
dpkg-deb -x "$deb" "$tmp/conteudo"
for f in usr/bin/quiral usr/bin/quiral-cli \
  usr/share/applications/quiral.desktop \
  usr/share/metainfo/org.example.Quiral.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/quiral.svg \
  usr/share/man/man1/quiral.1.gz usr/share/man/man1/quiral-cli.1.gz \
  usr/share/doc/quiral/copyright usr/share/doc/quiral/changelog.gz; do
  [ -f "$tmp/conteudo/$f" ] || falha "the package lacks /$f"
done
for n in 16 24 32 48 64 128 256; do
  png="$tmp/conteudo/usr/share/icons/hicolor/${n}x${n}/apps/quiral.png"
  file -b "$png" | grep -q "^PNG image data, $n x $n," || falha "/${png#"$tmp/conteudo/"} is not a ${n}x${n} PNG"
done
# Only the two programs: no test, benchmark, library or header of the build.
extras="$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep -E 'tst_|bench|quiral_icons|\.a$|\.so|/include/' || true)"
[ -z "$extras" ] || falha "the package carries build files: $extras"
desktop-file-validate "$tmp/conteudo/usr/share/applications/quiral.desktop" || falha "desktop-file-validate"
appstreamcli validate --no-net "$tmp/conteudo/usr/share/metainfo/org.example.Quiral.metainfo.xml" ||
  falha "appstreamcli validate"
dpkg-deb -f "$deb" Depends | grep -q 'firebird3.0-server-core' || falha "Depends lacks the embedded engine"
dpkg-deb -f "$deb" Depends | grep -q 'libfbclient2' || falha "Depends lacks libfbclient2 (shlibdeps)"

# The data folder a user would have: install and removal must leave it be.
padrao="${HOME}/.local/share/Quiral"
retrato "$padrao" >"$tmp/padrao.antes"

passo "apt-get install $deb"
$SUDO apt-get install -y "$deb" || falha "apt-get install"
mapfile -t listados < <(dpkg -L quiral)
arquivos=()
pastas=()
for f in "${listados[@]}"; do
  if [ -d "$f" ] && [ ! -L "$f" ]; then
    # Shared folders (/usr/bin, the icon theme's) stay; our own go.
    case "$f" in *quiral* | *Quiral*) pastas+=("$f") ;; esac
  else
    arquivos+=("$f")
  fi
done
[ "${#arquivos[@]}" -gt 0 ] || falha "dpkg -L quiral lists no file"

passo "quiral-cli init and --help from /usr/bin"
casa_cli="$tmp/casa-cli"
mkdir "$casa_cli"
saida="$(/usr/bin/quiral-cli --home "$casa_cli" init --month 202406)" || falha "quiral-cli init exited $?"
echo "$saida"
grep -q '^schema ' <<<"$saida" || falha "quiral-cli init printed no schema line"
[ -f "$casa_cli/Quiral.GDB" ] || falha "quiral-cli init made no database in $casa_cli"
rc=0
/usr/bin/quiral-cli --help >"$tmp/ajuda" || rc=$?
[ "$rc" -eq 0 ] || falha "quiral-cli --help exited $rc, not 0"
grep -q '^uso: quiral-cli' "$tmp/ajuda" || falha "quiral-cli --help printed no usage line"
grep -q '^  init --month AAAAMM' "$tmp/ajuda" || falha "quiral-cli --help printed no command table"

passo "quiral offscreen until its first window"
casa_gui="$tmp/casa-gui"
mkdir "$casa_gui"
rc=0
janela="$(QUIRAL_HOME="$casa_gui" QUIRAL_SMOKE_TEST=1 QT_QPA_PLATFORM=offscreen timeout 120 /usr/bin/quiral)" || rc=$?
[ "$rc" -eq 0 ] || falha "quiral exited $rc (124: no window within 120 s)"
[ "$janela" = "TFrmPrincipal" ] || falha "quiral's first window is '$janela', not TFrmPrincipal"
echo "$janela"

retrato "$casa_cli" >"$tmp/cli.antes"
retrato "$casa_gui" >"$tmp/gui.antes"

passo "apt-get remove and purge"
$SUDO apt-get remove -y quiral || falha "apt-get remove"
# A package without configuration files is gone once removed; purge what
# dpkg may still remember.
if dpkg-query -W quiral >/dev/null 2>&1; then
  $SUDO apt-get purge -y quiral || falha "apt-get purge"
fi
if dpkg-query -W -f='${db:Status-Abbrev}' quiral 2>/dev/null | grep -q '^[a-z]i'; then
  falha "quiral is still installed"
fi
restos=()
for f in "${arquivos[@]}"; do
  if [ -e "$f" ] || [ -L "$f" ]; then restos+=("$f"); fi
done
for f in "${pastas[@]}"; do
  if [ -e "$f" ]; then restos+=("$f"); fi
done
[ "${#restos[@]}" -eq 0 ] || falha "left after purge: ${restos[*]}"

retrato "$casa_cli" | cmp -s - "$tmp/cli.antes" || falha "the removal changed the data folder $casa_cli"
retrato "$casa_gui" | cmp -s - "$tmp/gui.antes" || falha "the removal changed the data folder $casa_gui"
retrato "$padrao" | cmp -s - "$tmp/padrao.antes" || falha "$padrao changed"

passo "passed: $deb installs, runs and goes away leaving the data folders alone"

#!/usr/bin/env bash
# Follows the README's "Vários postos com um servidor Firebird" on this
# machine, with quiral-cli as the seats: a folder the server's account owns,
# the first seat's Quiral.INI and `init` through the server, a second seat
# with its own Quiral.INI, `status` from both, a backup from a seat. Needs the
# server running on 127.0.0.1 (scripts/test.sh starts it) and root (chown).
# Usage: scripts/server-check.sh [path/to/quiral-cli]
set -euo pipefail
cd "$(dirname "$0")/.."
CLI="$(realpath "${1:-build/src/cli/quiral-cli}")"
SERVIDOR=127.0.0.1

falha() {
  echo "server-check: FAILED: $*" >&2
  exit 1
}
passo() { echo "== server-check: $*"; }

(exec 3<>/dev/tcp/$SERVIDOR/3050) 2>/dev/null || falha "no Firebird server on $SERVIDOR:3050"
# The administrator password Debian generated for the server.
ISC_PASSWORD=""
# shellcheck disable=SC1091
[ -r /etc/firebird/3.0/SYSDBA.password ] && . /etc/firebird/3.0/SYSDBA.password
[ -n "$ISC_PASSWORD" ] || falha "no password in /etc/firebird/3.0/SYSDBA.password"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
chmod 0755 "$tmp"

passo "a folder for the database that the firebird account can write"
BANCO="$tmp/srv/quiral"
mkdir -p "$BANCO"
chown firebird:firebird "$BANCO"
chmod 0770 "$BANCO"

# Each seat: its own home and Quiral.INI.
posto() {
  local home="$tmp/$1"
  mkdir -p "$home"
  printf '[IB]\r\nSERVIDOR=%s\r\nBANCO=%s/\r\n' "$SERVIDOR" "$BANCO" >"$home/Quiral.INI"
  [ -z "${2:-}" ] || printf 'SENHA_SERVIDOR=%s\r\n' "$2" >>"$home/Quiral.INI"
  echo "$home"
}

passo "first seat: init through the server (password in QUIRAL_DB_PASSWORD)"
POSTO1="$(posto posto1)"
saida="$(QUIRAL_DB_PASSWORD="$ISC_PASSWORD" "$CLI" --home "$POSTO1" init --month 202401)" ||
  falha "init through the server exited $?"
[ "$saida" = "schema 0113" ] || falha "init printed: $saida"
[ "$(stat -c %U "$BANCO/Quiral.GDB")" = firebird ] || falha "Quiral.GDB is not the server's file"
if QUIRAL_DB_PASSWORD="$ISC_PASSWORD" "$CLI" --home "$POSTO1" init --month 202401 2>"$tmp/err"; then
  falha "a second init was not refused"
fi
grep -q "já existe" "$tmp/err" || falha "a second init said: $(cat "$tmp/err")"

passo "second seat: SENHA_SERVIDOR in its own Quiral.INI"
POSTO2="$(posto posto2 "$ISC_PASSWORD")"
export QUIRAL_PASSWORD=Q
s1="$(QUIRAL_DB_PASSWORD="$ISC_PASSWORD" "$CLI" --home "$POSTO1" --user QUIRAL status 2>/dev/null)" ||
  falha "status from the first seat"
s2="$("$CLI" --home "$POSTO2" --user QUIRAL status 2>/dev/null)" || falha "status from the second seat"
[ "$s1" = "$s2" ] || falha "the seats disagree: '$s1' / '$s2'"
echo "$s2" | grep -qx "schema: 0113" || falha "status: $s2"
[ "$(stat -c %a "$POSTO2/Quiral.INI")" = 600 ] || falha "a Quiral.INI with a password is readable by others"

# A day's work stands here: one care record, so there is something to back up.
isql-fb -q -user SYSDBA -password "$ISC_PASSWORD" "$SERVIDOR:$BANCO/Quiral.GDB" <<'SQL' >/dev/null
INSERT INTO S_QOX_AD (NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE,
  DT_INICIO, TP_INSTRUMENTO, DT_MOVIMENTO, FL_ERRO)
VALUES ('1', '202401', '1234567', '700000000000000', '00000000000', '20240105', 'AD', '202401', 'N');
COMMIT;
SQL

passo "backup from the second seat"
"$CLI" --home "$POSTO2" --user QUIRAL backup --to "$tmp/posto2/copia.GBK" >"$tmp/out" 2>/dev/null ||
  falha "backup from a seat exited $?"
grep -qx "backup: $tmp/posto2/copia.GBK" "$tmp/out" || falha "backup printed: $(cat "$tmp/out")"
[ -s "$tmp/posto2/copia.GBK" ] || falha "no backup file on the seat"

passo "done"

#pragma once

#include "core/app/Rights.h"
#include "core/base/Outcome.h"
#include "core/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace app {

// The operator every new database starts with, holding the right "TUDO".
// Its first password comes from QUIRAL_MASTER_PASSWORD, else the default.
inline const QString kUsuarioMestre = QStringLiteral("QUIRAL");
inline const QString kSenhaMestrePadrao = QStringLiteral("Q");
QString SenhaMestreInicial();

// Character-shift scrambling: position i (1-based) moves by a*i+b when odd and
// c*i+b when even, modulo 256. With a=3, b=125, c=2 the first six positions
// shift by 128..140, so the characters a password or a control number can
// hold (0x21..0x60) land on printable Windows-1252 letters (0xA1..0xEC):
// never a blank or a control, so the stored value survives trimming. Used
// for the production file's line control; passwords are stored as hashes.
QString CifrarSenha(const QString &plain);
QString DecifrarSenha(const QString &scrambled);

// Stored passwords: PBKDF2-HMAC-SHA256 (600,000 iterations) with a random
// salt, as "PBKDF2-SHA256$iterations$salt$hash" (salt and hash in base 64).
QString GerarHashSenha(const QString &senha);
bool SenhaEmHash(const QString &armazenada);
bool ConferirSenha(const QString &armazenada, const QString &senha);

// The length of SYSUAF.USERNAME: a longer name is no operator's.
constexpr int kTamanhoUsuario = 15;

// User names are compared trimmed and in upper case; passwords trimmed.
QString NormalizarUsuario(const QString &usuario);

enum class ResultadoLogin { Ok, UsuarioNaoCadastrado, SenhaInvalida };
// A wrong password counts one more failure in a row for the operator; a
// success clears the count and rewrites a hash of older iterations.
ResultadoLogin VerificarLogin(db::Connection &c, const QString &usuario, const QString &senha);
// "Usuário não cadastrado", "Senha Inválida", or empty for Ok.
QString TextoLogin(ResultadoLogin r);
// Milliseconds the login window stays shut after this many failures in a row.
int AtrasoAposFalhas(int falhas);
// Milliseconds still to wait before this operator's password may be checked:
// the delay of the failures in a row kept in the database, less the time since
// the last one. 0 for an operator without failures.
int EsperaDeLogin(db::Connection &c, const QString &usuario);
// True when the master operator logged in with its first password, and the
// warning to show while it does.
bool UsaSenhaInicialDoMestre(const QString &usuario, const QString &senha);
QString AvisoSenhaInicial();
// Whether the master operator's stored password is still its first one.
bool MestreComSenhaInicial(db::Connection &c);

// Whether some operator with a password can reach every menu item (see
// TemTodosOsDireitos): a database without one can never be managed again.
bool ExisteOperadorComTodosOsDireitos(db::Connection &c);

// --- Operators window -------------------------------------------------------

QStringList ListarOperadores(db::Connection &c);

// One row of the rights grid: the description indented by level, and the right.
struct LinhaAplicacao {
    QString descricao;
    Direito direito;
};
// "Todas as Opcoes do Sistema" (TUDO) first, then the catalogue in its order.
QList<LinhaAplicacao> ListarAplicacoes(db::Connection &c);
// The grid marks for an operator's rights: a row is marked when a right names
// it exactly, and a module row also when a right names its module.
QList<bool> MarcasDoOperador(const QList<LinhaAplicacao> &linhas, const QList<Direito> &direitos);

// Each is done without a message, refused with the message to show, or fails
// (rolled back) with the engine's text.
// Refusals: "Usuário inválido.", "Senha inválida.", "Usuário já existe."
base::Resultado IncluirOperador(db::Connection &c, const QString &usuario, const QString &senha);
// Re-keys another operator; an empty password changes nothing.
base::Resultado AlterarSenhaOperador(db::Connection &c, const QString &usuario, const QString &novaSenha);
// Refused for the last operator able to manage operators.
base::Resultado ExcluirOperador(db::Connection &c, const QString &usuario);
// Replaces the operator's rights in one transaction, all or nothing; refused
// when it would leave nobody able to manage operators.
base::Resultado GravarDireitos(db::Connection &c, const QString &usuario, const QList<Direito> &direitos);

// The logged-in operator's own change, checked in this order: new password
// empty, equal to the old one, confirmation differs, user unknown, old
// password wrong. Done with "Senha Alterada !" when stored.
base::Resultado TrocarSenha(db::Connection &c, const QString &usuario, const QString &anterior, const QString &nova,
                            const QString &confirmacao);

}  // namespace app

/*
 * Keeps the operators of SYSUAF and their rights in ACESSO: it checks logins, stores passwords,
 * counts failed logins and makes the operators window's edits. Passwords go through derivar, which
 * trims and upper-cases them before PBKDF2, so every hash and every check ignores case. Rows that
 * still hold the older character-shift scramble are accepted by ConferirSenha, and
 * registrarSucesso rewrites them as hashes at the next good login. Failed logins are counted in
 * SYSUAF_FALHAS when that table exists, and EsperaDeLogin turns the count into a wait through
 * AtrasoAposFalhas. The public edits run inside protegido, so a database error becomes a failed
 * Resultado instead of an exception.
 */
#include "core/app/Operators.h"

#include "core/base/Win1252.h"
#include "core/db/Statement.h"

#include <QRandomGenerator>
#include <QSet>
#include <functional>
#include <openssl/evp.h>

namespace app {
namespace {

// The scramble's coefficients a, b and c from the header: position 1 shifts by 3*1+125 = 128,
// position 2 by 2*2+125 = 129.
constexpr int kA = 3, kB = 125, kC = 2;
// Current guidance for PBKDF2-HMAC-SHA256. Hashes stored with fewer
// iterations still verify and are rewritten at the next successful login.
constexpr int kIteracoes = 600000;
// Marks a stored value as a hash; any value without it is taken for the older scramble.
const QString kPrefixoHash = QStringLiteral("PBKDF2-SHA256$");

// Gives the shift for a 1-based position: odd positions use a, even ones use c. Position 3 gives
// 3*3+125 = 134, and position 4 gives 2*4+125 = 133.
int offsetAt(qsizetype position)
{
    const int i = int(position);
    return (i % 2 ? kA * i : kC * i) + kB;
}

// Works on the Windows-1252 bytes so each character is one byte; direction +1 scrambles and -1
// restores. Example: 'A' (0x41) at position 1 becomes 0x41+128 = 0xC1, and 0xC1-128 gives 'A'
// back.
QString shift(const QString &text, int direction)
{
    QByteArray bytes = win1252::encode(text);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const int v = static_cast<unsigned char>(bytes[k]) + direction * offsetAt(k + 1);
        // The double modulo keeps the result in 0..255 when the negative direction takes v below
        // zero: 0x10-128 = -112 gives 144.
        bytes[k] = static_cast<char>(((v % 256) + 256) % 256);
    }
    return win1252::decode(bytes);
}

// Trimmed and upper-cased, so "  senha " and "SENHA" are the same password for hashing, for checks
// and for the empty test.
QString normalizarSenha(const QString &senha) { return senha.trimmed().toUpper(); }

// Derives a 32-byte key, the SHA-256 size, from the normalized password in UTF-8. An OpenSSL
// failure is thrown as a DbError, so protegido and the login callers treat it like a database
// error.
QByteArray derivar(const QString &senha, const QByteArray &salt, int iteracoes)
{
    const QByteArray texto = normalizarSenha(senha).toUtf8();
    QByteArray chave(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(texto.constData(), int(texto.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iteracoes,
                          EVP_sha256(), int(chave.size()), reinterpret_cast<unsigned char *>(chave.data()))
        != 1)
        throw db::DbError(QStringLiteral("Não foi possível calcular o resumo da senha."));
    return chave;
}

// Iterations of a stored hash; 0 for a scrambled password or a malformed hash.
int iteracoesDoHash(const QString &armazenada)
{
    const QString a = armazenada.trimmed();
    if (!a.startsWith(kPrefixoHash))
        return 0;
    // After the prefix, a well-formed hash splits into exactly three parts: iterations, salt and
    // key. For "PBKDF2-SHA256$600000$s$k", parts[0] is "600000".
    const QStringList parts = a.mid(kPrefixoHash.size()).split(u'$');
    bool ok = false;
    const int n = parts.size() == 3 ? parts[0].toInt(&ok) : 0;
    // Counts outside 1..10,000,000 are treated as malformed, so ConferirSenha refuses the row
    // without deriving anything.
    return ok && n >= 1 && n <= 10000000 ? n : 0;
}

// Every operator's rights.
QHash<QString, QList<Direito>> direitosPorOperador(db::Connection &c)
{
    // Keyed by the trimmed user name; an operator with no ACESSO row is absent from the map, not
    // mapped to an empty list.
    QHash<QString, QList<Direito>> porUsuario;
    db::Statement s(c, QStringLiteral("SELECT USERNAME, MODULO, ROTINA, FUNCAO FROM ACESSO"));
    s.execute();
    while (s.next())
        porUsuario[s.text(0).trimmed()].append({s.text(1).trimmed(), s.text(2).trimmed(), s.text(3).trimmed()});
    return porUsuario;
}

// Operators whose rights reach the operators window.
QSet<QString> gerentes(db::Connection &c)
{
    // Reads ACESSO once for everyone and keeps the names whose rights pass
    // PodeGerenciarOperadores; ExcluirOperador and GravarDireitos use this to protect the last
    // such operator.
    const QHash<QString, QList<Direito>> porUsuario = direitosPorOperador(c);
    QSet<QString> out;
    for (auto it = porUsuario.cbegin(); it != porUsuario.cend(); ++it)
        if (PodeGerenciarOperadores(it.value()))
            out.insert(it.key());
    return out;
}

bool operadorExiste(db::Connection &c, const QString &usuario)
{
    // True when a SYSUAF row has exactly this name; IncluirOperador passes the name already
    // normalized.
    db::Statement s(c, QStringLiteral("select username from sysuaf \nwhere username =:parametro0"));
    s.bind(QStringLiteral("parametro0"), usuario).execute();
    return s.next();
}

void gravarSenha(db::Connection &c, const QString &usuario, const QString &senha)
{
    // Stores a fresh hash with a new salt in its own Work; a name with no SYSUAF row updates
    // nothing and raises no error.
    db::Work work(c);
    c.execute(QStringLiteral("update sysuaf set senha =:parametro0\n       where username =:parametro1"),
              {{QStringLiteral("parametro0"), GerarHashSenha(senha)}, {QStringLiteral("parametro1"), usuario}});
    work.commit();
}

// A right's blank parts are stored as a single blank (the columns are NOT NULL).
QString parte(const QString &p) { return p.trimmed().isEmpty() ? QStringLiteral(" ") : p.trimmed(); }

}  // namespace

QString SenhaMestreInicial()
{
    // The variable is normalized first, so lower-case letters pass as upper case: "abc1" becomes
    // "ABC1" and is accepted.
    const QString env = normalizarSenha(qEnvironmentVariable("QUIRAL_MASTER_PASSWORD"));
    if (env.isEmpty())
        return kSenhaMestrePadrao;
    // The header shows that the scramble maps 1 to 6 characters in 0x21..0x60 onto printable
    // letters, which matters because CriarEstrutura stores this password scrambled. "SENHA123"
    // fails on length.
    bool ok = env.size() <= 6;
    for (QChar ch : env)
        ok = ok && ch.unicode() >= 0x21 && ch.unicode() <= 0x60;
    if (!ok)
        throw db::DbError(QStringLiteral("QUIRAL_MASTER_PASSWORD inválida: use de 1 a 6 letras maiúsculas, "
                                         "dígitos ou sinais, sem espaços."));
    return env;
}

QString CifrarSenha(const QString &plain) { return shift(plain, +1); }
QString DecifrarSenha(const QString &scrambled) { return shift(scrambled, -1); }

QString GerarHashSenha(const QString &senha)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Fills the 16 salt bytes as four 32-bit words from the system's random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    // The result is "PBKDF2-SHA256$600000$" plus 24 base-64 characters of salt, then "$", then 44
    // characters of key: 90 characters in all, which fits the VARCHAR(200) that version 0106 gives
    // SENHA.
    return kPrefixoHash + QString::number(kIteracoes) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
           + QString::fromLatin1(derivar(senha, salt, kIteracoes).toBase64());
}

bool SenhaEmHash(const QString &armazenada) { return armazenada.trimmed().startsWith(kPrefixoHash); }

bool ConferirSenha(const QString &armazenada, const QString &senha)
{
    const QString a = armazenada.trimmed();
    // A value without the prefix is unscrambled and compared with the normalized password, so the
    // old format still logs in.
    if (!SenhaEmHash(a))
        return DecifrarSenha(a) == normalizarSenha(senha);  // a database not yet upgraded
    const int iteracoes = iteracoesDoHash(a);
    // A malformed hash refuses every password instead of throwing.
    if (iteracoes == 0)
        return false;
    const QStringList parts = a.mid(kPrefixoHash.size()).split(u'$');
    // parts has three entries here, because iteracoesDoHash has already checked the count.
    const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1());
    const QByteArray esperado = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray obtido = derivar(senha, salt, iteracoes);
    // Constant-time comparison.
    if (obtido.size() != esperado.size())
        return false;
    // Every byte pair is XORed and ORed into diff, so the loop takes the same time wherever the
    // first difference lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < obtido.size(); ++i)
        diff |= static_cast<unsigned char>(obtido[i] ^ esperado[i]);
    return diff == 0;
}

// Trims and upper-cases the name, so " quiral" logs in as QUIRAL.
QString NormalizarUsuario(const QString &usuario) { return usuario.trimmed().toUpper(); }

namespace {

// Failures in a row are kept per operator in SYSUAF_FALHAS, so a wait holds
// across runs of the command line as well as within the login window. A
// database older than the table (the upgrade logs in first) keeps none.
bool temFalhasGuardadas(db::Connection &c)
{
    // Asks the catalog on each call; a count that is not an integer, or a count of zero, means the
    // table is missing.
    const db::Value v =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SYSUAF_FALHAS'"));
    return std::holds_alternative<qint64>(v) && std::get<qint64>(v) > 0;
}

void registrarFalha(db::Connection &c, const QString &usuario)
{
    // Without the table no failure is counted, and EsperaDeLogin then always returns 0.
    if (!temFalhasGuardadas(c))
        return;
    db::Work work(c);
    db::Statement up(c, QStringLiteral("UPDATE SYSUAF_FALHAS SET NU_FALHAS = NU_FALHAS + 1, "
                                       "DT_ULTIMA = CURRENT_TIMESTAMP WHERE USERNAME = :vUSERNAME"));
    up.bind(QStringLiteral("vUSERNAME"), usuario).execute();
    // On the first failure in a row there is no row to update, so one is inserted with a count of
    // 1.
    if (up.affectedRows() == 0)
        c.execute(QStringLiteral("INSERT INTO SYSUAF_FALHAS (USERNAME, NU_FALHAS, DT_ULTIMA) "
                                 "VALUES (:vUSERNAME, 1, CURRENT_TIMESTAMP)"),
                  {{QStringLiteral("vUSERNAME"), usuario}});
    work.commit();
}

// A successful login clears the count and brings an older password hash to
// the current iterations.
void registrarSucesso(db::Connection &c, const QString &usuario, const QString &armazenada, const QString &senha)
{
    // A scrambled row gives 0 iterations, so it is always rehashed here: the first good login
    // converts it.
    const bool rehash = iteracoesDoHash(armazenada) != kIteracoes;
    const bool falhas = temFalhasGuardadas(c);
    // When there is nothing to write, no transaction is opened.
    if (!rehash && !falhas)
        return;
    db::Work work(c);
    if (falhas)
        c.execute(QStringLiteral("DELETE FROM SYSUAF_FALHAS WHERE USERNAME = :vUSERNAME"),
                  {{QStringLiteral("vUSERNAME"), usuario}});
    if (rehash)
        c.execute(QStringLiteral("UPDATE SYSUAF SET SENHA = :vSENHA WHERE USERNAME = :vUSERNAME"),
                  {{QStringLiteral("vSENHA"), GerarHashSenha(senha)}, {QStringLiteral("vUSERNAME"), usuario}});
    work.commit();
}

}  // namespace

ResultadoLogin VerificarLogin(db::Connection &c, const QString &usuario, const QString &senha)
{
    const QString u = NormalizarUsuario(usuario);
    // Bound as it is, a longer name would fail the query instead.
    if (u.size() > kTamanhoUsuario)
        return ResultadoLogin::UsuarioNaoCadastrado;
    db::Statement s(c, QStringLiteral("SELECT * FROM Sysuaf\nWHERE Username =:Username"));
    s.bind(QStringLiteral("Username"), u).execute();
    if (!s.next())
        return ResultadoLogin::UsuarioNaoCadastrado;
    const QString armazenada = s.text("SENHA");
    // The cursor is closed before registrarFalha or registrarSucesso write through the same
    // connection.
    s.close();
    // An empty password never logs in, whatever a legacy row stores.
    if (normalizarSenha(senha).isEmpty() || !ConferirSenha(armazenada, senha)) {
        // The failure is counted under the normalized name, which is the name EsperaDeLogin looks
        // up.
        registrarFalha(c, u);
        return ResultadoLogin::SenhaInvalida;
    }
    registrarSucesso(c, u, armazenada, senha);
    return ResultadoLogin::Ok;
}

int EsperaDeLogin(db::Connection &c, const QString &usuario)
{
    // A name too long for the column, or a database without the failures table, has no failures
    // kept.
    if (NormalizarUsuario(usuario).size() > kTamanhoUsuario || !temFalhasGuardadas(c))
        return 0;
    db::Statement s(c, QStringLiteral("SELECT NU_FALHAS, DATEDIFF(MILLISECOND FROM DT_ULTIMA TO CURRENT_TIMESTAMP) "
                                      "FROM SYSUAF_FALHAS WHERE USERNAME = :vUSERNAME"));
    s.bind(QStringLiteral("vUSERNAME"), NormalizarUsuario(usuario)).execute();
    if (!s.next())
        return 0;
    const qint64 falhas = s.integer(0), decorrido = s.integer(1);
    // The count is capped at 1000 before narrowing to int; AtrasoAposFalhas stops growing long
    // before that.
    const qint64 atraso = AtrasoAposFalhas(int(qMin<qint64>(falhas, 1000)));
    // Example: 3 failures give 1000 ms, so 300 ms after the last one this returns 700. A negative
    // elapsed time counts as 0, and once the delay has passed the result stays at 0.
    return int(qBound<qint64>(0, atraso - qMax<qint64>(decorrido, 0), atraso));
}

bool UsaSenhaInicialDoMestre(const QString &usuario, const QString &senha)
{
    // Only the master operator can match; any other name returns false before the password is
    // looked at.
    if (NormalizarUsuario(usuario) != kUsuarioMestre)
        return false;
    const QString typed = normalizarSenha(senha);
    // The default always counts, even when the environment names another first password.
    if (typed == kSenhaMestrePadrao)
        return true;
    // An invalid QUIRAL_MASTER_PASSWORD throws; here that just means no match.
    try {
        return typed == SenhaMestreInicial();
    } catch (const db::DbError &) {
        return false;
    }
}

bool MestreComSenhaInicial(db::Connection &c)
{
    db::Statement s(c, QStringLiteral("SELECT SENHA FROM SYSUAF WHERE USERNAME = :vUSERNAME"));
    s.bind(QStringLiteral("vUSERNAME"), kUsuarioMestre).execute();
    if (!s.next())
        return false;
    const QString armazenada = s.text(0);
    s.close();
    // Checks the default first, then the environment's password when it differs, so a database
    // created with either one is recognized.
    if (ConferirSenha(armazenada, kSenhaMestrePadrao))
        return true;
    try {
        const QString inicial = SenhaMestreInicial();
        return inicial != kSenhaMestrePadrao && ConferirSenha(armazenada, inicial);
    } catch (const db::DbError &) {
        return false;
    }
}

bool ExisteOperadorComTodosOsDireitos(db::Connection &c)
{
    const QHash<QString, QList<Direito>> porUsuario = direitosPorOperador(c);
    // Only operators with a non-blank password are counted; their rights come from the single
    // ACESSO read above.
    db::Statement s(c, QStringLiteral("SELECT USERNAME FROM SYSUAF WHERE TRIM(SENHA) <> ''"));
    s.execute();
    while (s.next())
        if (TemTodosOsDireitos(porUsuario.value(s.text(0).trimmed())))
            return true;
    return false;
}

QString AvisoSenhaInicial()
{
    return QStringLiteral("Atenção: o operador %1 ainda usa a senha inicial. Troque-a em Operação > Alterar Senha.")
        .arg(kUsuarioMestre);
}

QString TextoLogin(ResultadoLogin r)
{
    switch (r) {
    case ResultadoLogin::UsuarioNaoCadastrado: return QStringLiteral("Usuário não cadastrado");
    case ResultadoLogin::SenhaInvalida: return QStringLiteral("Senha Inválida");
    case ResultadoLogin::Ok: break;
    }
    return {};
}

// The delay doubles from 500 ms: 2 failures give 250<<1 = 500, 3 give 1000, 4 give 2000 and 5 give
// 4000. From 6 failures on the shift stays at 5 (8000) and the cap holds it at 4000. A single
// failure costs nothing.
int AtrasoAposFalhas(int falhas)
{
    if (falhas < 2)
        return 0;
    return qMin(250 << qMin(falhas - 1, 5), 4000);
}

QStringList ListarOperadores(db::Connection &c)
{
    QStringList out;
    db::Statement s(c, QStringLiteral("select username from sysuaf order by username"));
    s.execute();
    while (s.next())
        out << s.text(0).trimmed();
    return out;
}

QList<LinhaAplicacao> ListarAplicacoes(db::Connection &c)
{
    QList<LinhaAplicacao> out;
    // The TUDO row is built here and the query skips TUDO, so TUDO is listed once and always
    // first.
    out.append({QStringLiteral("Todas as Opcoes do Sistema"), {QStringLiteral("TUDO"), QString(), QString()}});
    db::Statement s(c, QStringLiteral("select * from aplicac\n where modulo <> :param0"));
    s.bind(QStringLiteral("param0"), QStringLiteral("TUDO")).execute();
    while (s.next()) {
        const Direito d{s.text("MODULO").trimmed(), s.text("ROTINA").trimmed(), s.text("FUNCAO").trimmed()};
        // The indent follows the level after trimming: a module row (blank routine) gets 3 spaces,
        // a routine 6 and a function 9.
        const int nivel = d.rotina.isEmpty() ? 3 : (d.funcao.isEmpty() ? 6 : 9);
        out.append({QString(nivel, u' ') + s.text("DESCRICAO"), d});
    }
    return out;
}

QList<bool> MarcasDoOperador(const QList<LinhaAplicacao> &linhas, const QList<Direito> &direitos)
{
    QList<bool> marcas(linhas.size(), false);
    for (const Direito &d : direitos) {
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            const Direito &l = linhas[i].direito;
            const bool exato = l.modulo == d.modulo && l.rotina == d.rotina && l.funcao == d.funcao;
            // A right also marks its module's row: {OPE, USU, ''} marks both the OPE USU row and
            // the OPE row.
            const bool modulo = l.rotina.isEmpty() && l.funcao.isEmpty() && l.modulo == d.modulo;
            if (exato || modulo)
                marcas[i] = true;
        }
    }
    return marcas;
}

namespace {

// A database error fails the operation with the engine's text; its work has
// already rolled back on the way out.
base::Resultado protegido(const std::function<base::Resultado()> &operacao)
{
    try {
        return operacao();
    } catch (const db::DbError &e) {
        return base::Resultado::Falhou(e.text());
    }
}

}  // namespace

base::Resultado IncluirOperador(db::Connection &c, const QString &usuario, const QString &senha)
{
    return protegido([&] {
        const QString u = NormalizarUsuario(usuario);
        // Every check runs before the Work opens, so a refusal writes nothing.
        if (u.isEmpty() || u.size() > kTamanhoUsuario)
            return base::Resultado::Recusado(QStringLiteral("Usuário inválido."));
        if (normalizarSenha(senha).isEmpty())
            return base::Resultado::Recusado(QStringLiteral("Senha inválida."));
        if (operadorExiste(c, u))
            return base::Resultado::Recusado(QStringLiteral("Usuário já existe."));
        db::Work work(c);
        c.execute(QStringLiteral("insert into sysuaf (username,senha)\n            values ( :parametro0,\n"
                                 "                     :parametro1)"),
                  {{QStringLiteral("parametro0"), u}, {QStringLiteral("parametro1"), GerarHashSenha(senha)}});
        work.commit();
        return base::Resultado::Concluido();
    });
}

base::Resultado AlterarSenhaOperador(db::Connection &c, const QString &usuario, const QString &novaSenha)
{
    return protegido([&] {
        if (normalizarSenha(novaSenha).isEmpty())
            return base::Resultado::Concluido();
        gravarSenha(c, NormalizarUsuario(usuario), novaSenha);
        return base::Resultado::Concluido();
    });
}

base::Resultado ExcluirOperador(db::Connection &c, const QString &usuario)
{
    return protegido([&] {
        const QString u = NormalizarUsuario(usuario);
        // Refused only when this operator is the single manager; deleting a non-manager, or one of
        // several managers, goes ahead.
        const QSet<QString> g = gerentes(c);
        if (g.contains(u) && g.size() == 1)
            return base::Resultado::Recusado(
                QStringLiteral("Não é possível excluir %1: é o único operador com acesso ao cadastro de operadores.")
                    .arg(u));
        db::Work work(c);
        // The SYSUAF and ACESSO rows are deleted in one Work, so an error keeps both.
        c.execute(QStringLiteral("delete from sysuaf\n       where username =:parametro0"),
                  {{QStringLiteral("parametro0"), u}});
        c.execute(QStringLiteral("delete from acesso\n       where username =:parametro0"),
                  {{QStringLiteral("parametro0"), u}});
        work.commit();
        return base::Resultado::Concluido();
    });
}

base::Resultado GravarDireitos(db::Connection &c, const QString &usuario, const QList<Direito> &direitos)
{
    return protegido([&] {
        const QString u = NormalizarUsuario(usuario);
        const QSet<QString> g = gerentes(c);
        // Refused only when the new rights would take away the last manager's access; rights that
        // add or keep that access pass.
        if (g.contains(u) && g.size() == 1 && !PodeGerenciarOperadores(direitos))
            return base::Resultado::Recusado(
                QStringLiteral("Não é possível retirar de %1 o acesso ao cadastro de operadores: é o único operador "
                               "que o possui.")
                    .arg(u));
        db::Work work(c);
        // The old rights are deleted and the new ones inserted in the same Work, reusing one
        // prepared insert; blank parts are stored through parte.
        c.execute(QStringLiteral("delete from acesso \nwhere username =:parametro0"),
                  {{QStringLiteral("parametro0"), u}});
        db::Statement ins(c, QStringLiteral("insert into acesso (username,modulo,rotina,funcao)\n"
                                            "            values ( :parametro0,\n                     :parametro1,\n"
                                            "                     :parametro2,\n                     :parametro3)"));
        for (const Direito &d : direitos)
            ins.bind({{QStringLiteral("parametro0"), u},
                      {QStringLiteral("parametro1"), parte(d.modulo)},
                      {QStringLiteral("parametro2"), parte(d.rotina)},
                      {QStringLiteral("parametro3"), parte(d.funcao)}})
                .execute();
        work.commit();
        return base::Resultado::Concluido();
    });
}

base::Resultado TrocarSenha(db::Connection &c, const QString &usuario, const QString &anterior, const QString &nova,
                            const QString &confirmacao)
{
    return protegido([&] {
        // Both passwords are normalized first, so "abc" and "ABC" count as equal and are refused
        // as unchanged.
        const QString velha = normalizarSenha(anterior), novaN = normalizarSenha(nova);
        if (novaN.isEmpty())
            return base::Resultado::Recusado(QStringLiteral("Nova Senha é obrigatória."));
        if (velha == novaN)
            return base::Resultado::Recusado(QStringLiteral("Nova Senha deve ser diferente da Anterior."));
        if (novaN != normalizarSenha(confirmacao))
            return base::Resultado::Recusado(QStringLiteral("Nova Senha diferente da Verificação."));
        const QString u = NormalizarUsuario(usuario);
        if (u.size() > kTamanhoUsuario)
            return base::Resultado::Recusado(QStringLiteral("Usuário não cadastrado !"));
        db::Statement s(c, QStringLiteral("select senha from sysuaf \nwhere username =:parametro0"));
        s.bind(QStringLiteral("parametro0"), u).execute();
        if (!s.next())
            return base::Resultado::Recusado(QStringLiteral("Usuário não cadastrado !"));
        const QString armazenada = s.text(0);
        s.close();
        if (!ConferirSenha(armazenada, velha))
            return base::Resultado::Recusado(QStringLiteral("Senha Anterior Inválida."));
        // The normalized new password is stored; derivar normalizes it again, so the typed form
        // verifies the same way.
        gravarSenha(c, u, novaN);
        return base::Resultado::Concluido(QStringLiteral("Senha Alterada !"));
    });
}

}  // namespace app

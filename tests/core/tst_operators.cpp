/*
 * Tests operator handling: login checks with a growing delay after failures, password hashing and
 * rehashing, menu rights, the rights grid, saving rights, the last manager rule, password changes,
 * the working month and the manager's data. direitos turns short "MODULE ROUTINE" strings into
 * Direito lists, and text and count read scalar results. login, reachableMenuItems and
 * rightsGridAndMarks run on the database shared from initTestCase, while the other slots build
 * their own TestHome so that their writes stay in that slot.
 */
#include "core/app/Control.h"
#include "core/app/Manager.h"
#include "core/app/Operators.h"
#include "core/app/Rights.h"
#include "core/db/Statement.h"
#include "support/TestHome.h"

#include <QTest>

using app::Direito;

namespace {

// Each string is split at single blanks, and parts that are absent come out empty through value():
// "OPE SEN" gives {"OPE", "SEN", ""}, "TUDO" gives {"TUDO", "", ""}.
QList<Direito> direitos(const QStringList &rows)
{
    QList<Direito> out;
    for (const QString &r : rows) {
        const QStringList p = r.split(u' ');
        out.append({p.value(0), p.value(1), p.value(2)});
    }
    return out;
}

QString text(db::Connection &c, const QString &sql)
{
    const db::Value v = c.scalar(sql);
    // Anything but a string, such as a NULL, comes back as an empty QString.
    return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
}

// std::get throws std::bad_variant_access when the scalar is not a qint64, so a NULL result fails
// the test.
qint64 count(db::Connection &c, const QString &sql) { return std::get<qint64>(c.scalar(sql)); }

}  // namespace

class TstOperators : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void login_data();
    void login();
    void emptyPasswordNeverLogsIn();
    void loginDelayGrows();
    void failuresInARowAndOlderHashes();
    void reachableMenuItems_data();
    void reachableMenuItems();
    void rightsGridAndMarks();
    void savingRightsIsAllOrNothing();
    void lastManagerIsKept();
    void addAndRekeyOperators();
    void passwordChange_data();
    void passwordChange();
    void initialMonth_data();
    void initialMonth();
    void advanceMonth();
    void managerValidation_data();
    void managerValidation();
    void managerSaveWithoutControlRow();

private:
    std::unique_ptr<TestHome> m_home;
};

// One database for the slots that use m_home; the master user QUIRAL with password Q is its
// initial login.
void TstOperators::initTestCase() { m_home = std::make_unique<TestHome>(); }

void TstOperators::login_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::newRow("master") << "QUIRAL" << "Q" << int(app::ResultadoLogin::Ok);
    // User and password are trimmed and compared without regard to case, so "  QUIRAL " with " Q
    // " and "quiral" with "q" both log in.
    QTest::newRow("blanks around both") << "  QUIRAL " << " Q  " << int(app::ResultadoLogin::Ok);
    QTest::newRow("typed in lower case") << "quiral" << "q" << int(app::ResultadoLogin::Ok);
    QTest::newRow("wrong password") << "QUIRAL" << "X" << int(app::ResultadoLogin::SenhaInvalida);
    // An empty password is refused even for a known user.
    QTest::newRow("empty password") << "QUIRAL" << "" << int(app::ResultadoLogin::SenhaInvalida);
    QTest::newRow("unknown user") << "NINGUEM" << "Q" << int(app::ResultadoLogin::UsuarioNaoCadastrado);
    // clang-format on
}

void TstOperators::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, result);
    QCOMPARE(int(app::VerificarLogin(m_home->db(), user, password)), result);
    // Stored as a salted hash, never in a reversible form.
    const QString stored = text(m_home->db(), "SELECT SENHA FROM SYSUAF WHERE USERNAME = 'QUIRAL'");
    // Runs after every login row, right or wrong, and checks the stored form of QUIRAL's password.
    QVERIFY(app::SenhaEmHash(stored));
    // Two hashes of the same password differ, so each call uses a fresh salt.
    QVERIFY(app::GerarHashSenha("Q") != app::GerarHashSenha("Q"));
}

void TstOperators::emptyPasswordNeverLogsIn()
{
    TestHome home;
    db::Connection &c = home.db();
    // A legacy row whose stored password is blank, in both stored forms.
    c.execute("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES ('VELHO', ' ')");
    // The second legacy form is CifrarSenha of an empty password, next to the plain blank of
    // VELHO.
    c.execute("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES ('OUTRO', :s)", {{"s", app::CifrarSenha("")}});
    c.commit();
    for (const char *usuario : {"VELHO", "OUTRO"})
        for (const char *senha : {"", "   "})
            QCOMPARE(int(app::VerificarLogin(c, usuario, senha)), int(app::ResultadoLogin::SenhaInvalida));
}

void TstOperators::loginDelayGrows()
{
    // The first failure costs no delay; from 2 to 11 failures the delay never decreases, stays
    // positive and is capped at 4000 ms, a cap it reaches by 11.
    QCOMPARE(app::AtrasoAposFalhas(1), 0);
    int last = 0;
    for (int n = 2; n < 12; ++n) {
        const int d = app::AtrasoAposFalhas(n);
        QVERIFY(d >= last && d > 0 && d <= 4000);
        last = d;
    }
    QCOMPARE(last, 4000);
}

void TstOperators::failuresInARowAndOlderHashes()
{
    TestHome home;
    db::Connection &c = home.db();
    // Sums the failure counters of every user.
    const auto falhas = [&] { return count(c, "SELECT COALESCE(SUM(NU_FALHAS), 0) FROM SYSUAF_FALHAS"); };
    QVERIFY(app::MestreComSenhaInicial(c));
    // The initial-password check also trims and ignores case; another user with "Q" does not
    // count.
    QVERIFY(app::UsaSenhaInicialDoMestre(" quiral ", " q"));
    QVERIFY(!app::UsaSenhaInicialDoMestre("MARIA", "Q"));

    // One slip costs nothing; from the second failure in a row the next check waits.
    QCOMPARE(app::VerificarLogin(c, "QUIRAL", "X"), app::ResultadoLogin::SenhaInvalida);
    QCOMPARE(app::EsperaDeLogin(c, "QUIRAL"), 0);
    QCOMPARE(app::VerificarLogin(c, "quiral", ""), app::ResultadoLogin::SenhaInvalida);
    const int espera = app::EsperaDeLogin(c, "QUIRAL");
    // Some time has passed since the failure, so the remaining wait is at most the full delay for
    // two failures.
    QVERIFY2(espera > 0 && espera <= app::AtrasoAposFalhas(2), qPrintable(QString::number(espera)));
    // Failures are counted per user, so another user does not wait.
    QCOMPARE(app::EsperaDeLogin(c, "OUTRO"), 0);
    // The wait runs from the last failure.
    c.execute("UPDATE SYSUAF_FALHAS SET DT_ULTIMA = DATEADD(-10 SECOND TO CURRENT_TIMESTAMP)");
    c.commit();
    QCOMPARE(app::EsperaDeLogin(c, "QUIRAL"), 0);
    // The counter stays at 2 until a successful login, which resets it to 0.
    QCOMPARE(falhas(), 2);
    QCOMPARE(app::VerificarLogin(c, "QUIRAL", "Q"), app::ResultadoLogin::Ok);
    QCOMPARE(falhas(), 0);

    // A hash of fewer iterations (standard PBKDF2-HMAC-SHA256 of "SEGREDO")
    // still logs in and is rewritten at the current count; a wrong password
    // rewrites nothing.
    const QString antigo = "PBKDF2-SHA256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$OQkVzaduzOd01mfFXDPWgOmgM+TOw7gN9pNN9PoIxKU=";
    // Stored directly, so the login below has to read the old iteration count.
    c.execute("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES ('MARIA', :s)", {{"s", antigo}});
    c.commit();
    const auto senhaDeMaria = [&] { return text(c, "SELECT SENHA FROM SYSUAF WHERE USERNAME = 'MARIA'"); };
    // A wrong password leaves the stored hash untouched.
    QCOMPARE(app::VerificarLogin(c, "MARIA", "segredo!"), app::ResultadoLogin::SenhaInvalida);
    QCOMPARE(senhaDeMaria(), antigo);
    QCOMPARE(app::VerificarLogin(c, "MARIA", "segredo"), app::ResultadoLogin::Ok);
    // A successful login rewrites the hash at 600000 iterations.
    QVERIFY2(senhaDeMaria().startsWith("PBKDF2-SHA256$600000$"), qPrintable(senhaDeMaria()));
    // After the rewrite, case is still ignored.
    QCOMPARE(app::VerificarLogin(c, "MARIA", "SEGREDO"), app::ResultadoLogin::Ok);

    // Once the master's password changes, it no longer has its initial password.
    QVERIFY(app::AlterarSenhaOperador(c, "QUIRAL", "NOVA").concluido());
    QVERIFY(!app::MestreComSenhaInicial(c));
}

void TstOperators::reachableMenuItems_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("reachable");
    const QStringList tudo{"TUDO"}, sen{"OPE SEN"}, none;
    QTest::newRow("TUDO: new month") << tudo << "OPECMP" << true;
    QTest::newRow("TUDO: kit import, open by default") << tudo << "OPEXUF" << true;
    // TUDO still leaves the profile item hidden.
    QTest::newRow("TUDO: profile stays hidden") << tudo << "OPEPER" << false;
    QTest::newRow("TUDO: export") << tudo << "EXPXUF" << true;
    QTest::newRow("OPE SEN: change password") << sen << "OPESEN" << true;
    QTest::newRow("OPE SEN: operators") << sen << "OPEUSU" << false;
    QTest::newRow("OPE SEN: export") << sen << "EXPXUF" << false;
    // Items open by default are reachable with any rights, even with none, as "SobreoSistema1"
    // shows.
    QTest::newRow("OPE SEN: configuration, open by default") << sen << "Configuraes1" << true;
    QTest::newRow("none: lists") << none << "ServiodeAtenoDomiciliar21" << false;
    // Reports stay disabled without rights even though they are menu items.
    QTest::newRow("none: reports stay disabled") << none << "Espelho1" << false;
    QTest::newRow("none: about") << none << "SobreoSistema1" << true;
    QTest::newRow("APA module opens its items") << QStringList{"APA"} << "ServiodeAtenoDomiciliar21" << true;
    // An item name not in the menu is never reachable.
    QTest::newRow("unknown item") << tudo << "NaoExiste" << false;
    // clang-format on
}

void TstOperators::reachableMenuItems()
{
    QFETCH(QStringList, rights);
    QFETCH(QString, item);
    QFETCH(bool, reachable);
    // OperacaoLiberada needs no database, only the list of rights and the item name.
    QCOMPARE(app::OperacaoLiberada(direitos(rights), item), reachable);
}

void TstOperators::rightsGridAndMarks()
{
    const QList<app::LinhaAplicacao> linhas = app::ListarAplicacoes(m_home->db());
    // 19 rows; each level of the tree indents its description by three more blanks.
    QCOMPARE(linhas.size(), 19);
    QCOMPARE(linhas[0].descricao, QStringLiteral("Todas as Opcoes do Sistema"));
    QCOMPARE(linhas[0].direito.modulo, QStringLiteral("TUDO"));
    QCOMPARE(linhas[1].descricao, QStringLiteral("   JAVU"));
    QCOMPARE(linhas[2].descricao, QStringLiteral("      Producao de JAVU"));
    // A right on one routine also marks its module row.
    const QList<bool> marks = app::MarcasDoOperador(linhas, direitos({"OPE USU"}));
    QStringList marked;
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (marks[i])
            marked << linhas[i].descricao.trimmed();
    // The OPE USU right marks the "Usuarios" routine and its "Operacao" module row, and nothing
    // else.
    QCOMPARE(marked, (QStringList{"Operacao", "Usuarios"}));
}

void TstOperators::savingRightsIsAllOrNothing()
{
    TestHome home;
    db::Connection &c = home.db();
    QVERIFY(app::IncluirOperador(c, "ANA", "A1").concluido());
    // "OPE" alone is a module right with an empty routine; ANA ends with two ACESSO rows.
    QVERIFY(app::GravarDireitos(c, "ANA", direitos({"OPE", "OPE SEN"})).concluido());
    QCOMPARE(count(c, "SELECT COUNT(*) FROM ACESSO WHERE USERNAME = 'ANA'"), 2);
    // The same right twice breaks the key half-way: nothing of the new set stays.
    QVERIFY(app::GravarDireitos(c, "ANA", direitos({"REL", "OPE USU", "OPE USU"})).falhou());
    QVERIFY(!c.inTransaction());
    const QList<Direito> after = app::LerDireitos(c, "ANA");
    QCOMPARE(after.size(), 2);
    // The old set is back: OPE first, then OPE SEN.
    QCOMPARE(after[1].rotina, QStringLiteral("SEN"));
}

void TstOperators::lastManagerIsKept()
{
    TestHome home;
    db::Connection &c = home.db();
    // QUIRAL is the only manager: deleting it, or cutting its rights to OPE SEN, is refused, and
    // its single right stays.
    QVERIFY(app::ExcluirOperador(c, "QUIRAL").recusado());
    QVERIFY(app::GravarDireitos(c, "QUIRAL", direitos({"OPE SEN"})).recusado());
    QCOMPARE(app::LerDireitos(c, "QUIRAL").size(), 1);
    // Keeping the operators item is enough; so is a second manager.
    QVERIFY(app::GravarDireitos(c, "QUIRAL", direitos({"OPE USU"})).concluido());
    QVERIFY(app::IncluirOperador(c, "BIA", "B").concluido());
    QVERIFY(app::GravarDireitos(c, "BIA", direitos({"TUDO"})).concluido());
    // With BIA holding TUDO, QUIRAL may go, and its ACESSO rows go with it.
    QVERIFY(app::ExcluirOperador(c, "QUIRAL").concluido());
    QCOMPARE(app::ListarOperadores(c), QStringList{"BIA"});
    QCOMPARE(count(c, "SELECT COUNT(*) FROM ACESSO WHERE USERNAME = 'QUIRAL'"), 0);
    // BIA is now the last manager and cannot be deleted.
    QVERIFY(app::ExcluirOperador(c, "BIA").recusado());
}

void TstOperators::addAndRekeyOperators()
{
    TestHome home;
    db::Connection &c = home.db();
    // A blank user and a blank password are each refused with their own message.
    QCOMPARE(app::IncluirOperador(c, "  ", "X").mensagem, QStringLiteral("Usuário inválido."));
    QCOMPARE(app::IncluirOperador(c, "CARLOS", " ").mensagem, QStringLiteral("Senha inválida."));
    // Names are compared without regard to case, so "quiral" clashes with QUIRAL.
    QCOMPARE(app::IncluirOperador(c, "quiral", "X").mensagem, QStringLiteral("Usuário já existe."));
    // Stored trimmed and in upper case, as ListarOperadores shows.
    QVERIFY(app::IncluirOperador(c, "carlos ", "C1").concluido());
    QCOMPARE(app::ListarOperadores(c), (QStringList{"CARLOS", "QUIRAL"}));
    QVERIFY(app::LerDireitos(c, "CARLOS").isEmpty());
    // Setting an empty password completes but keeps the old one, since C1 still logs in.
    QVERIFY(app::AlterarSenhaOperador(c, "CARLOS", "").concluido());
    QCOMPARE(app::VerificarLogin(c, "CARLOS", "C1"), app::ResultadoLogin::Ok);
    QVERIFY(app::AlterarSenhaOperador(c, "CARLOS", "C2").concluido());
    QCOMPARE(app::VerificarLogin(c, "CARLOS", "C1"), app::ResultadoLogin::SenhaInvalida);
    QCOMPARE(app::VerificarLogin(c, "CARLOS", "C2"), app::ResultadoLogin::Ok);
}

void TstOperators::passwordChange_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    // Each row breaks the first rule it reaches and also later ones.
    QTest::newRow("new empty") << "QUIRAL" << "X" << "" << "Y" << "Nova Senha é obrigatória.";
    QTest::newRow("same as old") << "QUIRAL" << "X" << "X" << "Y" << "Nova Senha deve ser diferente da Anterior.";
    QTest::newRow("confirmation differs") << "NINGUEM" << "X" << "N1" << "N2" << "Nova Senha diferente da Verificação.";
    QTest::newRow("unknown user") << "NINGUEM" << "X" << "N1" << "N1" << "Usuário não cadastrado !";
    QTest::newRow("old wrong") << "QUIRAL" << "X" << "N1" << "N1" << "Senha Anterior Inválida.";
    // The old password " Q " is trimmed, and "N1" matches the confirmation "n1" without regard to
    // case.
    QTest::newRow("changed") << "QUIRAL" << " Q " << "N1" << "n1" << "Senha Alterada !";
    // clang-format on
}

void TstOperators::passwordChange()
{
    QFETCH(QString, user);
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    TestHome home;
    const base::Resultado r = app::TrocarSenha(home.db(), user, old, fresh, confirm);
    QCOMPARE(r.mensagem, message);
    QCOMPARE(r.concluido(), message == QLatin1String("Senha Alterada !"));
    QVERIFY(r.concluido() || r.recusado());
    // A refusal leaves Q working, and a success makes N1 the password.
    QCOMPARE(app::VerificarLogin(home.db(), "QUIRAL", r.concluido() ? "N1" : "Q"), app::ResultadoLogin::Ok);
}

void TstOperators::initialMonth_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("month");
    // An empty mask, with only the slash, counts as empty rather than invalid.
    QTest::newRow("blank mask") << "  /    " << int(app::ResultadoCompetenciaInicial::Vazia) << "";
    QTest::newRow("month 13") << "13/2012" << int(app::ResultadoCompetenciaInicial::Invalida) << "";
    // A partly typed month is invalid.
    QTest::newRow("half typed") << "1 /20  " << int(app::ResultadoCompetenciaInicial::Invalida) << "";
    // The lower bound 04/2012 is inclusive, as the next row shows.
    QTest::newRow("before 04/2012") << "03/2012" << int(app::ResultadoCompetenciaInicial::Anterior) << "";
    QTest::newRow("04/2012") << "04/2012" << int(app::ResultadoCompetenciaInicial::Ok) << "201204";
    // The result is YYYYMM: "12/2025" becomes "202512".
    QTest::newRow("later") << "12/2025" << int(app::ResultadoCompetenciaInicial::Ok) << "202512";
    // clang-format on
}

void TstOperators::initialMonth()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(QString, month);
    const app::ResultadoCompetenciaInicial r = app::ValidarCompetenciaInicial(typed);
    QCOMPARE(int(r.tipo), kind);
    QCOMPARE(r.competencia, month);
    if (kind == app::ResultadoCompetenciaInicial::Vazia)
        QCOMPARE(r.mensagem, QStringLiteral("Informe uma competência válida"));
    if (kind == app::ResultadoCompetenciaInicial::Anterior)
        QCOMPARE(r.mensagem, QStringLiteral("Competência deve maior ou igua a 04/2012"));
}

void TstOperators::advanceMonth()
{
    // A database whose working month is 201212, so December has to roll the year over.
    TestHome home(TestHome::Database::Current, "201212");
    db::Connection &c = home.db();
    // The count of 2 at 201301 below shows that this row moves along with one other.
    c.execute("INSERT INTO S_CTR (CTR_MVM, CTR_TAB) VALUES ('201212', '0108')");
    c.commit();
    const app::ResultadoNovaCompetencia r = app::AvancarCompetencia(c, "201212");
    QVERIFY(r.concluido());
    // 201212 advances to 201301, a new year.
    QCOMPARE(r.competencia, QStringLiteral("201301"));
    QCOMPARE(r.mensagem,
             QStringLiteral("Competência atualizada com sucesso !!! \nAtualize o KIT do XUF para a nova competência"));
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_CTR WHERE CTR_MVM = '201301'"), 2);
    app::Session session;
    app::CarregarSessao(c, session);
    // The session panel shows the new month as "JAN/2013".
    QCOMPARE(session.painel().anoMes, QStringLiteral("JAN/2013"));

    // An unset month is refused with a reason, and nothing changes.
    const app::ResultadoNovaCompetencia empty = app::AvancarCompetencia(c, "");
    QVERIFY(empty.recusado());
    QVERIFY(empty.mensagem.contains("competência inicial"));
    // The refused call left the two rows at 201301 as they were.
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_CTR WHERE CTR_MVM = '201301'"), 2);

    // The initial month fills the control row that only held a version.
    c.execute("DELETE FROM S_CTR");
    // A control row holding only the version, with no month.
    c.execute("INSERT INTO S_CTR (CTR_TAB) VALUES ('0108')");
    c.commit();
    // The month fills that row rather than adding one: the table still has a single row.
    app::GravarCompetenciaInicial(c, "202403");
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_CTR"), 1);
    QCOMPARE(app::LerControle(c).mvm, QStringLiteral("202403"));
}

void TstOperators::managerValidation_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QStringList>("fields");  // nome, sigla, cnpj, secretaria, ibge, uf, tipo
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("message");
    // Order: name, abbreviation, CNPJ, secretariat, IBGE, state, type; each case changes one entry
    // of this valid set.
    const QStringList ok{"SECRETARIA X", "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    auto with = [&](int i, const QString &v) {
        QStringList f = ok;
        f[i] = v;
        return f;
    };
    // Only the first failing field is reported; here the name comes first.
    QTest::newRow("all empty: the name first") << QStringList{"", "", "", "", "", "SP", "M"} << "Nome"
                                               << "Nome do orgão responsável pela informação é campo obrigatório";
    QTest::newRow("abbreviation") << QStringList{"X", "", "", "", "", "SP", "M"} << "Sigla" << "Sigla é campo obrigatório";
    QTest::newRow("cnpj") << QStringList{"X", "S", "", "", "", "SP", "M"} << "CNPJ" << "CNPJ é campo obrigatório";
    QTest::newRow("secretariat") << QStringList{"X", "S", "1", "", "", "SP", "M"} << "Secretaria"
                                 << "Nome da secretaria de destino é campo obrigatório";
    // A blank IBGE code counts as empty.
    QTest::newRow("ibge") << with(4, " ") << "IBGE" << "Código do IBGE é campo obrigatório";
    QTest::newRow("ibge with five digits") << with(4, "35503") << "IBGE" << "Código do IBGE deve ter 6 dígitos";
    // Six characters with a letter get the same message as five digits.
    QTest::newRow("ibge with a letter") << with(4, "35503A") << "IBGE" << "Código do IBGE deve ter 6 dígitos";
    // Punctuation is refused: the CNPJ may hold only digits, at most 14.
    QTest::newRow("cnpj with punctuation") << with(2, "12.345.678/0001-99") << "CNPJ"
                                           << "CNPJ deve ter somente dígitos, no máximo 14";
    QTest::newRow("unknown state") << with(5, "XX") << "UF" << "Estado inválido";
    QTest::newRow("valid") << ok << "" << "";
    // clang-format on
}

void TstOperators::managerValidation()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, campo);
    QFETCH(QString, message);
    const app::DadosGestor d{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
    const auto r = app::ValidarDadosGestor(d);
    // An empty optional means valid; otherwise campo names the first failing field.
    QCOMPARE(r.has_value(), !campo.isEmpty());
    if (r) {
        QCOMPARE(r->campo, campo);
        QCOMPARE(r->mensagem, message);
    }
}

void TstOperators::managerSaveWithoutControlRow()
{
    TestHome home;
    db::Connection &c = home.db();
    // With no control row left, saving has to insert one.
    c.execute("DELETE FROM S_CTR");
    c.commit();
    const app::DadosGestor d{
        QStringLiteral("PREFEITURA DE ÍTACA"), "SMS", "12345678000199", "SECRETARIA", "355030", "RJ", "E"};
    QVERIFY(app::GravarDadosGestor(c, d).concluido());
    // The save commits and leaves no transaction open.
    QVERIFY(!c.inTransaction());
    QCOMPARE(count(c, "SELECT COUNT(*) FROM S_CTR"), 1);
    const app::Controle ctr = app::LerControle(c);
    // The accent is removed when stored: "ÍTACA" becomes "ITACA".
    QCOMPARE(ctr.nome, QStringLiteral("PREFEITURA DE ITACA"));
    // The new row has no working month.
    QCOMPARE(ctr.mvm, QString());
    QCOMPARE(ctr.uf, QStringLiteral("RJ"));
    QCOMPARE(ctr.tipo, QStringLiteral("E"));
    QCOMPARE(ctr.ibge, QStringLiteral("355030"));
    const app::DadosGestor back = app::LerDadosGestor(c);
    QCOMPARE(back.cnpj, QStringLiteral("12345678000199"));
    QCOMPARE(back.tipo, QStringLiteral("E"));
}

QTEST_GUILESS_MAIN(TstOperators)
#include "tst_operators.moc"

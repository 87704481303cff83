/*
 * Tests the patient and professional registry functions against a real database held by a
 * TestHome. Each case starts from emptied patient, professional and care-record tables. It writes
 * rows through GravarPaciente or a direct insert, then checks the stored columns with TestHome's
 * rows and count queries. A patient save takes the new form and the form as it was read, which is
 * empty for a new patient. That read copy is how the store refuses stale edits, duplicate
 * documents, wiped documents and deletes of patients in use. The last cases cover the professional
 * CNS rule and how CADMED keeps what was typed.
 */
#include "core/db/Statement.h"
#include "core/domain/CareRecordStore.h"
#include "core/registry/PatientRegistry.h"
#include "core/registry/ProfessionalRegistry.h"
#include "support/CareRecords.h"
#include "support/TestHome.h"

#include <QTest>

using namespace registry;

namespace {

// Document numbers reused across cases; the suffix only says which test patient usually carries
// them, and a case may give them to someone else to force a collision.
const QString kCnsAna = QStringLiteral("700000000000005");
const QString kCpfBia = QStringLiteral("52998224725");
const QString kCpfCid = QStringLiteral("11144477735");

// Builds a patient with the given documents and name and a fixed sex and birth date, so a case
// varies only what it passes; requiredFields overwrites sexo and dtNasc afterward.
Paciente paciente(const QString &cns, const QString &cpf, const QString &nome)
{
    Paciente p;
    p.cns = cns;
    p.cpf = cpf;
    p.nome = nome;
    p.sexo = QStringLiteral("F");
    p.dtNasc = QStringLiteral("19800302");
    return p;
}

// Every patient in name order, as the window's list reads them.
QList<Paciente> todos(db::Connection &c) { return LerPacientes(c, ColunaPesquisa::Nome, {}, 0, 1000); }

// Reduces a list to its names so one QCOMPARE checks both which patients came back and their
// order.
QStringList nomes(const QList<Paciente> &lista)
{
    QStringList out;
    for (const Paciente &p : lista)
        out << p.nome;
    return out;
}

// Stores a new patient, with the empty read form marking it new. It fails the current test with
// the store's own message when the save is not concluded. QVERIFY2 returns from this helper only,
// so the calling case keeps running after a failure.
void gravar(db::Connection &c, const Paciente &p)
{
    const base::Resultado r = GravarPaciente(c, p, {});
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
}

// A row as programs before the CPF column left it: CPF NULL.
void gravarAntigo(db::Connection &c, const QString &cns, const QString &nome)
{
    // Inserts straight into CADCNS, bypassing GravarPaciente and all its checks, so rows with a
    // NULL CPF and even two rows with the same CNS can exist. The commit makes them visible to the
    // store's reads.
    c.execute("INSERT INTO CADCNS (CNS, NOME) VALUES (:cns, :nome)", {{"cns", cns}, {"nome", nome}});
    c.commit();
}

void gravarAtendimento(db::Connection &c, const QString &numero, const QString &cns, const QString &cpf)
{
    // Writes a care record through the support helpers, with the patient's CNS in the key and the
    // CPF added as CO_CPF_PACIENTE. PacienteTemAtendimento can then match it by either document.
    GravarAtendimento(c, AtendimentoChave(numero, "202401", "1234567", cns, "20240105").com("CO_CPF_PACIENTE", cpf));
}

}  // namespace

// QTest runs the private slots in declaration order. init runs before each one, and each *_data
// slot feeds the slot of the same name with one run per row.
class TstRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void requiredFields_data();
    void requiredFields();
    void newPatientStoredForms();
    void duplicateDocumentsRefused();
    void legacyRowWithoutCpfChangedOnce();
    void onlyTheOpenedRowOfTwinsChangesOrGoes();
    void storedDocumentNeverWiped_data();
    void storedDocumentNeverWiped();
    void deleteRefusedOnlyForPatientsInUse();
    void search_data();
    void search();
    void anotherSeatHoldingTheLock();

    void professionalCnsRule_data();
    void professionalCnsRule();
    void professionalStoredAsTyped();

private:
    // Created once in initTestCase and shared by every case; isolation between cases comes from
    // init emptying tables, not from a fresh home.
    std::unique_ptr<TestHome> m_home;
};

void TstRegistry::initTestCase() { m_home = std::make_unique<TestHome>(); }

// Empties the patient, professional and care-record tables before every case, so counts and list
// orders start from nothing. S_CTR is left alone, because anotherSeatHoldingTheLock expects its
// single row to be present.
void TstRegistry::init()
{
    db::Connection &c = m_home->db();
    for (const char *t : {"CADCNS", "CADMED", "S_QOX_AD_ACOES", "S_QOX_AD"})
        c.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    c.commit();
}

void TstRegistry::requiredFields_data()
{
    QTest::addColumn<QString>("cns");
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("sexo");
    QTest::addColumn<QString>("nascimento");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<int>("ultimo");

    // clang-format off
    const QStringList semCpfNemData{"01) CPF NÃO PREENCHIDO", "02) DATA DE NASCIMENTO NÃO PREENCHIDA"};
    // ultimo is the field the form should go to after the list. Rows with nothing missing give 0,
    // which requiredFields never compares.
    const int nascimento = int(CampoPaciente::Nascimento);
    QTest::newRow("no document, no birth date") << "" << "" << "ANA" << "F" << "" << semCpfNemData << nascimento;
    // Zeros in both documents count as no document, and the blank date mask counts as no date, so
    // the outcome equals the empty row above.
    QTest::newRow("documents of zeros, empty date mask")
        << "000000000000000" << "00000000000" << "ANA" << "F" << "  /  /    " << semCpfNemData << nascimento;
    // A name of only blanks is missing. With a CNS present no CPF line appears, and since the date
    // is filled the last missing field is the sex.
    QTest::newRow("name and sex") << kCnsAna << "" << "   " << "" << "19800302"
                                  << QStringList{"01) NOME NÃO PREENCHIDO", "02) SEXO NÃO PREENCHIDO"}
                                  << int(CampoPaciente::Sexo);
    // All four lines appear, numbered in form order; the CPF comes first because no CNS is present
    // either.
    QTest::newRow("everything") << "" << "" << "" << "" << ""
                                << QStringList{"01) CPF NÃO PREENCHIDO", "02) NOME NÃO PREENCHIDO",
                                               "03) SEXO NÃO PREENCHIDO", "04) DATA DE NASCIMENTO NÃO PREENCHIDA"}
                                << nascimento;
    // Zeros in the CPF are accepted once a CNS is present, and a date typed with slashes counts as
    // filled.
    QTest::newRow("a CNS alone is enough") << kCnsAna << "00000000000" << "ANA" << "F" << "02/03/1980"
                                           << QStringList() << 0;
    QTest::newRow("a CPF alone is enough") << "" << kCpfBia << "BIA" << "F" << "19800302" << QStringList() << 0;
    // clang-format on
}

void TstRegistry::requiredFields()
{
    QFETCH(QString, cns);
    QFETCH(QString, cpf);
    QFETCH(QString, nome);
    QFETCH(QString, sexo);
    QFETCH(QString, nascimento);
    QFETCH(QStringList, linhas);
    QFETCH(int, ultimo);
    Paciente p = paciente(cns, cpf, nome);
    p.sexo = sexo;
    p.dtNasc = nascimento;
    // f.linhas holds the numbered messages in field order; f.ultimo only means something when the
    // list is not empty.
    const Faltas f = ValidarObrigatorios(p);
    QCOMPARE(f.linhas, linhas);
    if (!linhas.isEmpty())
        QCOMPARE(int(f.ultimo), ultimo);

    // A patient with something missing is never stored, even by a caller that skipped the list.
    const base::Resultado r = GravarPaciente(m_home->db(), p, {});
    // GravarPaciente repeats the check itself, so exactly one row is stored when the list is empty
    // and none otherwise.
    QCOMPARE(r.concluido(), linhas.isEmpty());
    QCOMPARE(m_home->count("CADCNS"), linhas.isEmpty() ? 1 : 0);
}

void TstRegistry::newPatientStoredForms()
{
    db::Connection &c = m_home->db();
    // Blanks around the CNS, name and mother's name, and the hyphen in the CEP, are what the
    // stored row must no longer show.
    Paciente p = paciente(" " + kCnsAna, "", "  ANA SOUZA ");
    p.cep = "01001-000";
    p.mae = " MARIA ";
    gravar(c, p);
    // The missing CPF is zeros, as the capture stores it; an empty municipality is NULL.
    QCOMPARE(m_home->rows("SELECT CNS, CPF, '[' || NOME || ']', '[' || MAEPCN || ']', DTNASC, CEP, "
                          "COALESCE(IBGE, 'NULL') FROM CADCNS"),
             QStringList{kCnsAna + "|00000000000|[ANA SOUZA]|[MARIA]|19800302|01001000|NULL"});

    // Read back through the same list the window uses, the trimmed forms and the zero CPF come
    // back as stored.
    const QList<Paciente> lista = todos(c);
    QCOMPARE(lista.size(), 1);
    // linha is the identifier the store uses to address this exact row, and it reads back eight
    // characters long.
    QCOMPARE(lista[0].linha.size(), 8);
    QCOMPARE(lista[0].cns, kCnsAna);
    QCOMPARE(lista[0].cpf, QStringLiteral("00000000000"));
    QCOMPARE(lista[0].nome, QStringLiteral("ANA SOUZA"));
}

void TstRegistry::duplicateDocumentsRefused()
{
    db::Connection &c = m_home->db();
    gravar(c, paciente(kCnsAna, "", "ANA"));
    gravar(c, paciente("", kCpfBia, "BIA"));

    // One candidate reuses Ana's CNS with a new CPF; the other reuses Bia's CPF with a new CNS.
    // Both get the same refusal, so a match on either document alone is enough.
    for (const Paciente &novo :
         {paciente(kCnsAna, kCpfCid, "ANA OUTRA"), paciente("800000000000001", kCpfBia, "BIA")}) {
        const base::Resultado r = GravarPaciente(c, novo, {});
        QVERIFY(r.recusado());
        QCOMPARE(r.mensagem, kMsgJaCadastrado);
        QCOMPARE(r.motivo, int(PacienteDuplicado));
    }
    QCOMPARE(m_home->count("CADCNS"), 2);

    // Ana given Bia's CPF: refused, her row as it was.
    const Paciente ana = todos(c).value(0);
    Paciente mudada = ana;
    mudada.cpf = kCpfBia;
    const base::Resultado r = GravarPaciente(c, mudada, ana);
    QCOMPARE(r.motivo, int(PacienteDuplicado));
    // Bia's row holds the zero CNS a CPF-only patient gets, and Ana's row keeps the zero CPF and
    // her name; the refused edit wrote nothing.
    QCOMPARE(m_home->rows("SELECT CNS, CPF, NOME FROM CADCNS"),
             (QStringList{"000000000000000|" + kCpfBia + "|BIA", kCnsAna + "|00000000000|ANA"}));

    // The lookup itself: a row is never its own duplicate, and zeros are no document.
    QVERIFY(domain::OutroPacienteComDocumento(c, kCnsAna, "", {}));
    QVERIFY(!domain::OutroPacienteComDocumento(c, kCnsAna, "", ana.linha));
    // Excluding her own row still finds Bia through the CPF, so the exclusion covers that one row
    // and nothing else.
    QVERIFY(domain::OutroPacienteComDocumento(c, kCnsAna, kCpfBia, ana.linha));
    QVERIFY(!domain::OutroPacienteComDocumento(c, "000000000000000", "", {}));

    // A new document nobody holds is accepted.
    mudada.cpf = kCpfCid;
    // Passing ana as the read form makes this an edit of her row rather than a second insert.
    QVERIFY(GravarPaciente(c, mudada, ana).concluido());
}

void TstRegistry::legacyRowWithoutCpfChangedOnce()
{
    db::Connection &c = m_home->db();
    gravarAntigo(c, kCnsAna, "JOAO");
    const Paciente lido = todos(c).value(0);
    // A NULL CPF reads back as an empty string, not as zeros.
    QVERIFY(lido.cpf.isEmpty());
    Paciente p = lido;
    p.nome = "JOAO LIMA";
    p.sexo = "M";
    p.dtNasc = "19800302";
    // The first save from the legacy reading is accepted and writes the zero CPF in place of NULL.
    const base::Resultado r = GravarPaciente(c, p, lido);
    QCOMPARE(r.mensagem, kMsgConcluido);
    QCOMPARE(m_home->rows("SELECT CNS, CPF, NOME FROM CADCNS"), QStringList{kCnsAna + "|00000000000|JOAO LIMA"});

    // Saved again from the same stale reading: its documents changed meanwhile.
    p.nome = "JOAO LIMA SOUZA";
    const base::Resultado outra = GravarPaciente(c, p, lido);
    QVERIFY(outra.recusado());
    QCOMPARE(outra.mensagem, kMsgModificado);
    QCOMPARE(outra.motivo, int(PacienteModificado));
    // The refused save leaves the name from the first save.
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS"), QStringList{"JOAO LIMA"});
}

void TstRegistry::onlyTheOpenedRowOfTwinsChangesOrGoes()
{
    db::Connection &c = m_home->db();
    gravarAntigo(c, kCnsAna, "JOAO");
    gravarAntigo(c, kCnsAna, "JOAO");
    const QList<Paciente> lista = todos(c);
    QCOMPARE(lista.size(), 2);
    // Same CNS, same name and both CPFs NULL, so only linha tells the twins apart; the edit and
    // delete below must go by it.
    QVERIFY(lista[0].linha != lista[1].linha);

    Paciente p = lista[1];
    p.nome = "JOAO B";
    p.sexo = "M";
    p.dtNasc = "19800302";
    QVERIFY(GravarPaciente(c, p, lista[1]).concluido());
    // Only the second row took the new name; its twin still reads JOAO.
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS"), (QStringList{"JOAO", "JOAO B"}));

    // The delete addresses lista[0] by its identifier, so JOAO B stays even though both rows share
    // the CNS.
    QVERIFY(ExcluirPaciente(c, lista[0]).concluido());
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS"), QStringList{"JOAO B"});
    // The row that went cannot go twice.
    const base::Resultado r = ExcluirPaciente(c, lista[0]);
    // A second delete from the same reading finds no row and is reported as a modified patient,
    // not as done.
    QCOMPARE(r.motivo, int(PacienteModificado));
    QCOMPARE(m_home->count("CADCNS"), 1);
}

void TstRegistry::storedDocumentNeverWiped_data()
{
    QTest::addColumn<bool>("cns");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("mensagem");
    // cns picks which document the case blanks. Blanks and zeros both count as wiping a stored
    // value, each document with its own message.
    QTest::newRow("CNS blank") << true << "" << kMsgCnsApagado;
    QTest::newRow("CNS zeros") << true << "000000000000000" << kMsgCnsApagado;
    QTest::newRow("CPF blank") << false << "   " << kMsgCpfApagado;
    QTest::newRow("CPF zeros") << false << "00000000000" << kMsgCpfApagado;
}

void TstRegistry::storedDocumentNeverWiped()
{
    QFETCH(bool, cns);
    QFETCH(QString, valor);
    QFETCH(QString, mensagem);
    db::Connection &c = m_home->db();
    gravar(c, paciente(kCnsAna, kCpfBia, "ANA"));
    const Paciente lido = todos(c).value(0);
    Paciente p = lido;
    (cns ? p.cns : p.cpf) = valor;
    p.nome = "ANA LIMA";
    const base::Resultado r = GravarPaciente(c, p, lido);
    QVERIFY(r.recusado());
    QCOMPARE(r.mensagem, mensagem);
    QCOMPARE(r.motivo, int(DocumentoApagado));
    QCOMPARE(m_home->rows("SELECT CNS, CPF, NOME FROM CADCNS"), QStringList{kCnsAna + "|" + kCpfBia + "|ANA"});
}

void TstRegistry::deleteRefusedOnlyForPatientsInUse()
{
    db::Connection &c = m_home->db();
    gravar(c, paciente(kCnsAna, "", "ANA"));
    gravar(c, paciente("", kCpfBia, "BIA"));
    gravar(c, paciente("", kCpfCid, "CID"));
    // Ana's record holds her CNS; Bia's holds her CPF and the CNS of zeros every CPF patient has.
    gravarAtendimento(c, "1", kCnsAna, "00000000000");
    gravarAtendimento(c, "2", "000000000000000", kCpfBia);

    const QList<Paciente> lista = todos(c);
    // lista is in name order, so indexes 0 and 1 are Ana and Bia. Ana is referenced by her CNS and
    // Bia by her CPF, each with the same refusal message and reason.
    for (int i : {0, 1}) {
        QVERIFY(PacienteTemAtendimento(c, lista[i]));
        const base::Resultado r = ExcluirPaciente(c, lista[i]);
        QVERIFY(r.recusado());
        QCOMPARE(r.mensagem,
                 QStringLiteral("NÃO FOI POSSÍVEL EXCLUIR O REGISTRO!\r\nEXISTE ATENDIMENTO PARA O PACIENTE!"));
        QCOMPARE(r.motivo, int(PacienteEmUso));
    }
    // Cid shares only the zero CNS with Bia's record, and that is not taken as use, so Cid alone
    // can be deleted.
    QVERIFY(!PacienteTemAtendimento(c, lista[2]));
    QVERIFY(ExcluirPaciente(c, lista[2]).concluido());
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS"), (QStringList{"ANA", "BIA"}));
}

void TstRegistry::search_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperados");
    // clang-format off
    QTest::newRow("accent typed, none stored") << "NOME" << "JOSÉ" << QStringList{"JOSE DA SILVA", "JOSÉ SANTOS"};
    // Case and surrounding blanks in the typed text are ignored.
    QTest::newRow("lower case") << "NOME" << " jose " << QStringList{"JOSE DA SILVA", "JOSÉ SANTOS"};
    // The apostrophe is matched as text and does not break the query.
    QTest::newRow("apostrophe") << "NOME" << "D'AV" << QStringList{"MARIA D'AVILA"};
    QTest::newRow("no text: everyone")
        << "NOME" << "" << QStringList{"ANA", "JOSE DA SILVA", "JOSÉ SANTOS", "MARIA D'AVILA"};
    QTest::newRow("nobody") << "NOME" << "XYZ" << QStringList();
    // CPF and CNS searches match part of the number; 8224 lies inside Bia's CPF, not at its start.
    QTest::newRow("by CPF") << "CPF" << "8224" << QStringList{"JOSÉ SANTOS"};
    QTest::newRow("by CNS") << "CNS" << "80000" << QStringList{"MARIA D'AVILA"};
    // clang-format on
}

void TstRegistry::search()
{
    QFETCH(QString, item);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperados);
    db::Connection &c = m_home->db();
    gravar(c, paciente(kCnsAna, "", "JOSE DA SILVA"));
    gravar(c, paciente("", kCpfBia, "JOSÉ SANTOS"));
    gravar(c, paciente("800000000000001", "", "MARIA D'AVILA"));
    gravar(c, paciente("", kCpfCid, "ANA"));

    // ColunaDoItem turns the window's item text into the column searched.
    const ColunaPesquisa coluna = ColunaDoItem(item);
    QCOMPARE(nomes(LerPacientes(c, coluna, texto, 0, 100)), esperados);
    // The count must match the full list, so paging and counting apply the same filter.
    QCOMPARE(ContarPacientes(c, coluna, texto), qint64(esperados.size()));
    // Screens of one row, read one after another, give the same list.
    QStringList aos;
    // The loop goes one row past the end. That extra read must return nothing, so a screen past
    // the count adds no name.
    for (qint64 i = 0; i <= esperados.size(); ++i)
        aos += nomes(LerPacientes(c, coluna, texto, i, 1));
    QCOMPARE(aos, esperados);
}

void TstRegistry::anotherSeatHoldingTheLock()
{
    db::Connection &c = m_home->db();
    // S_CTR holds one control row, which init never clears.
    QCOMPARE(m_home->count("S_CTR"), 1);
    db::Connection outra;
    outra.attach(m_home->dm->params());
    // The update changes nothing but leaves the second connection with an open transaction on that
    // row, and GravarPaciente cannot get past it.
    outra.execute("UPDATE S_CTR SET CTR_MVM = CTR_MVM");

    const base::Resultado r = GravarPaciente(c, paciente(kCnsAna, "", "ANA"), {});
    // The save fails rather than being refused. It still reports the modified message and reason
    // and writes no row.
    QVERIFY(r.falhou());
    QCOMPARE(r.mensagem, kMsgModificado);
    QCOMPARE(r.motivo, int(PacienteModificado));
    QCOMPARE(m_home->count("CADCNS"), 0);

    // Once the other connection rolls back, the same save goes through.
    outra.rollback();
    QVERIFY(GravarPaciente(c, paciente(kCnsAna, "", "ANA"), {}).concluido());
}

void TstRegistry::professionalCnsRule_data()
{
    QTest::addColumn<QString>("cns");
    QTest::addColumn<bool>("valido");
    QTest::newRow("valid") << "123456789010000" << true;
    // Blanks around a pasted CNS are trimmed before the rule is applied.
    QTest::newRow("pasted with blanks") << "  123456789010000 " << true;
    // Differs from the valid value in the last digit only, and is rejected.
    QTest::newRow("check digit wrong") << "123456789010001" << false;
    QTest::newRow("letters") << "12345678901000A" << false;
    QTest::newRow("blank") << "   " << false;
}

void TstRegistry::professionalCnsRule()
{
    QFETCH(QString, cns);
    QFETCH(bool, valido);
    QCOMPARE(CnsProfissionalValido(cns), valido);
}

void TstRegistry::professionalStoredAsTyped()
{
    db::Connection &c = m_home->db();
    // Eleven blanks is the form a professional's missing CPF takes.
    const QString vazio(11, u' ');
    // CpfDoCampo drops the mask's hyphens and pads to eleven. An empty mask of either width gives
    // eleven blanks, and a full one gives its eleven digits.
    QCOMPARE(CpfDoCampo("   -   -   -  "), vazio);
    QCOMPARE(CpfDoCampo("-   -   -"), vazio);
    QCOMPARE(CpfDoCampo("529-982-247-25"), kCpfBia);

    // A pasted CNS with blanks is stored trimmed and found again; no CPF is eleven blanks, never NULL.
    base::Resultado r = IncluirProfissional(c, {" 123456789010000 ", "JOÃO D'ÁVILA", CpfDoCampo("   -   -   -  ")});
    QCOMPARE(r.mensagem, QStringLiteral("Registro incluído com sucesso !!!"));
    QCOMPARE(m_home->rows("SELECT CADMED_CNS, COALESCE(CADMED_CPF, 'NULL'), CADMED_NOME FROM CADMED"),
             QStringList{"123456789010000||JOÃO D'ÁVILA"});
    // The lookup trims the typed CNS too, so trailing blanks still find the row.
    std::optional<Profissional> achado = LocalizarProfissional(c, "123456789010000  ");
    QVERIFY(achado);
    QCOMPARE(achado->cns, QStringLiteral("123456789010000"));
    QCOMPARE(achado->nome, QStringLiteral("JOÃO D'ÁVILA"));
    QCOMPARE(achado->cpf, vazio);
    // An unknown CNS gives an empty optional rather than an empty professional.
    QVERIFY(!LocalizarProfissional(c, "100000000010002"));

    // The name as typed, apostrophe and trailing blank included.
    r = AlterarProfissional(c, {"123456789010000", "MARIA D'AJUDA ", kCpfBia});
    QCOMPARE(r.mensagem, QStringLiteral("Registro alterado com sucesso !!!"));
    achado = LocalizarProfissional(c, "123456789010000");
    QVERIFY(achado);
    QCOMPARE(achado->nome, QStringLiteral("MARIA D'AJUDA "));
    QCOMPARE(achado->cpf, kCpfBia);

    // A statement the engine refuses reports its text and leaves nothing behind.
    r = IncluirProfissional(c, {"100000000010002", QString(31, u'X'), vazio});
    QVERIFY(r.falhou());
    // The message is the fixed prefix followed by the engine's text; requiring more than the
    // prefix shows that text was appended.
    QVERIFY2(r.mensagem.startsWith(QStringLiteral("Erro ao incluir CNS  \r")), qPrintable(r.mensagem));
    QVERIFY(r.mensagem.size() > QStringLiteral("Erro ao incluir CNS  \r").size());
    // Only the first professional remains, so the refused insert left no row behind.
    QCOMPARE(m_home->count("CADMED"), 1);

    // Deletion trims the CNS as well, so the leading blank still removes the row.
    r = ExcluirProfissional(c, " 123456789010000");
    QCOMPARE(r.mensagem, QStringLiteral("Registro excluído com sucesso !!!"));
    QCOMPARE(m_home->count("CADMED"), 0);
}

QTEST_GUILESS_MAIN(TstRegistry)
#include "tst_registry.moc"

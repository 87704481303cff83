// The patient registry window, driven as an operator drives it, over a
// scratch database with a small slice of the national tables.
#include "JanelasTeste.h"
#include "support/CareRecords.h"
#include "support/Documentos.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "ui/reference/FrmLocalizar.h"
#include "ui/registry/FrmCadastroPaciente.h"
#include "ui/registry/FrmErros.h"
#include "ui/registry/ModeloPacientes.h"

#include "core/db/Connection.h"
#include "core/domain/CareRecordKey.h"
#include "core/registry/PatientRegistry.h"

#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using base::Answer;
using Campos = QMap<QString, QString>;

namespace {

// A CADCNS row as another seat or an older version left it.
struct PacienteGravado {
    // The default 19800101 birth date is what the grid shows as 01/01/1980 in pesquisa.
    QString cns = domain::kCnsZerado;
    QString cpf = domain::kCpfZerado;
    QString nome;
    QString dtNasc = QStringLiteral("19800101");
    QString nacionalidade = QStringLiteral("010");
    QString raca = QStringLiteral("01");
    QString etnia;
    QString cep;
    bool cpfNulo = false;  // from before the CPF column
};

// Every column is bound by name. With cpfNulo, a default db::Value takes the CPF's place, as in a
// row written before that column existed. Passing confirmar false leaves the commit to the caller,
// which lets pesquisa insert 250 rows and commit once.
void gravar(db::Connection &c, const PacienteGravado &p, bool confirmar = true)
{
    c.execute(QStringLiteral("INSERT INTO CADCNS (CNS, CPF, NOME, SEXO, DTNASC, NACIONALIDADE, RACA, ETNIA, CEP) "
                             "VALUES (:cns, :cpf, :nome, 'F', :nasc, :nac, :raca, :etnia, :cep)"),
              {{QStringLiteral("cns"), p.cns},
               {QStringLiteral("cpf"), p.cpfNulo ? db::Value() : db::Value(p.cpf)},
               {QStringLiteral("nome"), p.nome},
               {QStringLiteral("nasc"), p.dtNasc},
               {QStringLiteral("nac"), p.nacionalidade},
               {QStringLiteral("raca"), p.raca},
               {QStringLiteral("etnia"), p.etnia},
               {QStringLiteral("cep"), p.cep}});
    if (confirmar)
        c.commit();
}

// Typed key by key; a letter no key names arrives as its text.
void digitar(QLineEdit *e, const QString &texto)
{
    // ASCII characters go through QTest::keyClick with their Latin-1 code. Any other, such as the
    // é in josé, is sent straight to the field as one KeyPress with key 0 and the character as its
    // text, with no release.
    for (QChar ch : texto) {
        if (ch.unicode() < 128) {
            QTest::keyClick(e, ch.toLatin1());
        } else {
            QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &tecla);
        }
    }
}

// The window on the screen, active, so leaving a field runs its rule.
struct Tela {
    // The notifier belongs to the home that every test shares, so messages and scripted answers
    // left by an earlier test are cleared. ativa records whether the window became active, which
    // saida requires before it types.
    explicit Tela(TestHome &home) : n(home.notifier), janela(*home.dm, home.session)
    {
        n.messages.clear();
        n.script.clear();
        janela.show();
        janela.activateWindow();
        ativa = QTest::qWaitForWindowActive(&janela);
    }
    // QLineEdit is the default type because most lookups are fields; a button or label needs the
    // type given.
    template <typename T = QLineEdit> T *w(const char *nome) { return filho<T>(&janela, nome); }
    // Focus to the field, type, then move the focus to `receptor`.
    void digitarESair(const char *campo, const QString &texto, const char *receptor)
    {
        // selectAll makes the typed text replace whatever the field held. Moving the focus to
        // receptor is what runs the field's leave check, and the check depends on the target:
        // towards Gravar, Cancelar or Fechar some checks are skipped.
        QLineEdit *e = w(campo);
        e->setFocus();
        e->selectAll();
        digitar(e, texto);
        w<QWidget>(receptor)->setFocus();
    }
    void clicar(const char *botao)
    {
        // Taking the focus before clicking moves it out of the current field first, so that
        // field's check runs and can cancel the click, as cancelarEFechar shows.
        QPushButton *b = w<QPushButton>(botao);
        b->setFocus();
        b->click();
    }
    // The search by the column, once its typing pause has passed.
    void pesquisar(const QString &coluna, const QString &texto)
    {
        // The column is chosen by its visible text. The count of searches is read before the text
        // changes, then QTRY_VERIFY waits until the window's delayed search has run at least once
        // more. Clearing first makes setText a change even when the same text is searched again.
        auto *cb = w<QComboBox>("CbSelecionar");
        cb->setCurrentIndex(cb->findText(coluna));
        QLineEdit *e = w("EdtPesquisa");
        const int antes = janela.pesquisasFeitas();
        e->clear();
        e->setText(texto);
        QTRY_VERIFY(janela.pesquisasFeitas() > antes);
    }
    void duploClique(int linha)
    {
        auto *grade = w<QTableView>("GridPaciente");
        // A negative row clicks at (5,5) in the viewport, used only when the list is empty;
        // otherwise the click goes to the center of the row's first cell.
        const QPoint onde = linha < 0 ? QPoint(5, 5) : grade->visualRect(grade->model()->index(linha, 0)).center();
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, onde);
    }
    // Novo, Gravar, Cancelar, Excluir, Localizar, Fechar: 1 enabled.
    QString estados()
    {
        // One character per button in that fixed order: 101111 on the list page means only Gravar
        // is off, and 011011 while typing means Novo and Excluir are off.
        QString s;
        for (const char *b : {"BtnNovo", "BtnGravar", "BtnCancelar", "BtnExcluir", "BtnLocalizar", "BtnFechar"})
            s += QLatin1Char(w<QPushButton>(b)->isEnabled() ? '1' : '0');
        return s;
    }
    // Back to the window once a modal one has gone.
    void reativar()
    {
        // After a modal dialog closes, the window must be active again before leave checks run on
        // typed fields.
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
    }
    QString pagina() { return w<QTabWidget>("PagCentral")->currentWidget()->objectName(); }
    QString total() { return w<QLabel>("LbTotal")->text(); }
    // The window sets the erro property on a field whose check failed; this reads that flag.
    bool vermelho(const char *campo) { return w<QWidget>(campo)->property("erro").toBool(); }
    // Uses the application's focus widget, so it is empty when no window of the application has
    // the focus.
    QString foco() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    // Where the focus is within the window, whether or not it is active.
    QString focoJanela() const { return janela.focusWidget() ? janela.focusWidget()->objectName() : QString(); }

    // The same notifier the window reports to, so tests read and script it through here.
    base::RecordingNotifier &n;
    // Built from the home's data module and session; declared after n, so n is already bound when
    // the constructor body clears it.
    TFrmCadastroPaciente janela;
    bool ativa = false;
};

}  // namespace

class TstPatientWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void saida_data();
    void saida();
    void obrigatorios();
    void novoPaciente();
    void alterar();
    void pesquisa();
    void excluir();
    void cancelarEFechar();
    void consultas();

private:
    // One home for all slots, created in initTestCase. Tests therefore use distinct numbers for
    // CnsDeTeste and CpfDeTeste, and they compare row counts before and after rather than absolute
    // totals.
    std::unique_ptr<TestHome> m_home;
};

void TstPatientWindow::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    // The reference lookups the expectations rely on, such as BRASIL for 010 or SAO PAULO for CEP
    // 01001000, resolve against the rows this call writes.
    SemearFatiaKit(m_home->db());
}

void TstPatientWindow::saida_data()
{
    // A field, what is typed in it, the control the focus goes to, the other
    // fields as they stand, the answers; then what must follow.
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("receptor");
    QTest::addColumn<Campos>("antes");  // field → text; "!enabled" enables it
    QTest::addColumn<QList<Answer>>("respostas");
    QTest::addColumn<QString>("mensagem");  // empty: none at all
    QTest::addColumn<bool>("vermelho");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<Campos>("depois");  // field → text; "!enabled", "!disabled", "!vermelho" for a state

    using M = QMap<QString, QString>;
    using R = QList<Answer>;
    // The all-zero CPF and CNS that blank fields are padded to, 11 and 15 digits long.
    const QString zeros11(11, u'0'), zeros15(15, u'0');
    const QDate hoje = QDate::currentDate();
    // Birth dates taken from today's date: 18 years ago today counts as an adult, so a blank
    // responsible person takes the patient's name; one day later the patient is still 17 and the
    // field stays empty.
    const QString dezoitoHoje = hoje.addYears(-18).toString(QStringLiteral("ddMMyyyy"));
    const QString dezoitoAmanha = hoje.addYears(-18).addDays(1).toString(QStringLiteral("ddMMyyyy"));
    // clang-format off
    // The documents: padded, zeros standing for none, a wrong one warned of.
    QTest::newRow("CPF short and wrong") << "EdtCPF" << "123" << "EdtCNS" << M{} << R{}
        << "CPF DO PACIENTE INVÁLIDO!" << true << "EdtCNS" << M{{"EdtCPF", "00000000123"}};
    // Padding reaches even an invalid CPF: 123 becomes 00000000123, and the field is still warned
    // of and marked red.
    QTest::newRow("blank CPF is zeros") << "EdtCPF" << "" << "EdtCNS" << M{} << R{} << "" << false << "EdtCNS"
        << M{{"EdtCPF", zeros11}};
    QTest::newRow("valid CPF") << "EdtCPF" << CpfDeTeste(1) << "EdtCNS" << M{} << R{} << "" << false << "EdtCNS"
        << M{{"EdtCPF", CpfDeTeste(1)}};
    // The CNS is padded to 15 digits the same way, 12345 becoming 000000000012345.
    QTest::newRow("CNS of five digits") << "EdtCNS" << "12345" << "EdtNomePaciente" << M{} << R{}
        << "CNS DO PACIENTE INVÁLIDO!" << true << "EdtNomePaciente" << M{{"EdtCNS", "000000000012345"}};
    // The padding happens even when the focus goes to Fechar, where the checks are skipped.
    QTest::newRow("blank CNS is zeros, even towards Fechar") << "EdtCNS" << "" << "BtnFechar" << M{} << R{} << ""
        << false << "BtnFechar" << M{{"EdtCNS", zeros15}};
    // Name and sex.
    QTest::newRow("blank name") << "EdtNomePaciente" << "" << "EdtSexo" << M{} << R{}
        << "NOME DO PACIENTE NÃO PREENCHIDO!" << true << "EdtSexo" << M{};
    // The name's check is skipped when the focus goes to Gravar.
    QTest::newRow("blank name towards Gravar") << "EdtNomePaciente" << "" << "BtnGravar" << M{} << R{} << "" << false
        << "BtnGravar" << M{};
    // The name is upper-cased and its accent removed: joão becomes JOAO.
    QTest::newRow("accented name cleaned") << "EdtNomePaciente" << "joão" << "EdtSexo" << M{} << R{} << "" << false
        << "EdtSexo" << M{{"EdtNomePaciente", "JOAO"}};
    // The typed sex is upper-cased even when it is refused.
    QTest::newRow("sex X") << "EdtSexo" << "x" << "EdtDtNascimentoPaciente" << M{} << R{} << "SEXO INVÁLIDO!" << true
        << "EdtDtNascimentoPaciente" << M{{"EdtSexo", "X"}};
    QTest::newRow("blank sex towards Fechar") << "EdtSexo" << "" << "BtnFechar" << M{} << R{} << "" << false
        << "BtnFechar" << M{};
    // Nationality and race decide the ethnicity.
    QTest::newRow("unknown nationality asks even towards Gravar") << "EdtNacionalidadePaciente" << "999" << "BtnGravar"
        << M{} << R{Answer::No} << "999" << true << "EdtNacionalidadePaciente" << M{};
    // Towards Cancelar the nationality is neither checked nor padded and stays 10.
    QTest::newRow("nationality not checked towards Cancelar") << "EdtNacionalidadePaciente" << "10" << "BtnCancelar"
        << M{} << R{} << "" << false << "BtnCancelar" << M{{"EdtNacionalidadePaciente", "10"}};
    // 10 is padded to 010 and described; with the default race 01 the ethnicity stays closed.
    QTest::newRow("nationality 010") << "EdtNacionalidadePaciente" << "10" << "EdtRacaCor" << M{} << R{} << ""
        << false << "EdtRacaCor" << M{{"EdtNacionalidadePaciente", "010"}, {"PnlNacionalidadePaciente", "BRASIL"},
                                      {"EdtEtniaPaciente", "!disabled"}};
    // The ethnicity opens only when nationality 010 meets race 05, whichever of the two fields is
    // left last.
    QTest::newRow("010 beside race 05 opens the ethnicity") << "EdtNacionalidadePaciente" << "10" << "EdtRacaCor"
        << M{{"EdtRacaCor", "05"}} << R{} << "" << false << "EdtRacaCor" << M{{"EdtEtniaPaciente", "!enabled"}};
    // Leaving race 05 next to nationality 010 moves the focus into the ethnicity instead of the
    // chosen receptor.
    QTest::newRow("race 05 of a 010 opens and takes the focus to it") << "EdtRacaCor" << "5" << "EdtCepPaciente"
        << M{{"EdtNacionalidadePaciente", "010"}} << R{} << "" << false << "EdtEtniaPaciente"
        << M{{"EdtRacaCor", "05"}, {"EdtEtniaPaciente", "!enabled"}, {"PnlRacaCor", "INDIGENA"}};
    QTest::newRow("race 05 of another nationality leaves it closed") << "EdtRacaCor" << "5" << "EdtCepPaciente"
        << M{{"EdtNacionalidadePaciente", "020"}} << R{} << "" << false << "EdtCepPaciente"
        << M{{"EdtEtniaPaciente", "!disabled"}};
    // The trailing space makes a second map key for the same field, because saida trims keys
    // before lookup. Sorted map order puts the plain key first, so the field is enabled before
    // 0001 is set, and in depois its text is checked before its disabled state.
    QTest::newRow("race 01 empties and closes it") << "EdtRacaCor" << "1" << "EdtCepPaciente"
        << M{{"EdtNacionalidadePaciente", "010"}, {"EdtEtniaPaciente", "!enabled"}, {"EdtEtniaPaciente ", "0001"}}
        << R{} << "" << false << "EdtCepPaciente" << M{{"EdtEtniaPaciente", ""}, {"EdtEtniaPaciente ", "!disabled"}};
    // An unknown race is padded to 09 even when refused; No keeps the focus in the field.
    QTest::newRow("unknown race, No stays") << "EdtRacaCor" << "9" << "EdtCepPaciente" << M{} << R{Answer::No}
        << "0007" << true << "EdtRacaCor" << M{{"EdtRacaCor", "09"}};
    QTest::newRow("ethnicity padded and described") << "EdtEtniaPaciente" << "1" << "EdtCepPaciente"
        << M{{"EdtNacionalidadePaciente", "010"}, {"EdtRacaCor", "05"}, {"EdtEtniaPaciente", "!enabled"}} << R{}
        << "" << false << "EdtCepPaciente" << M{{"EdtEtniaPaciente", "0001"}, {"PnlEtniaPaciente", "ETNIA"}};
    // The address.
    QTest::newRow("unknown CEP, No returns") << "EdtCepPaciente" << "99999999" << "EdtMaePaciente" << M{}
        << R{Answer::No} << "99999-999" << true << "EdtCepPaciente" << M{{"PnlUF", ""}};
    // A known CEP fills the state panel and the municipality panel, the latter in code-name form.
    QTest::newRow("known CEP fills state and municipality") << "EdtCepPaciente" << "01001000" << "EdtMaePaciente"
        << M{} << R{} << "" << false << "EdtMaePaciente"
        << M{{"PnlUF", "SP"}, {"PnlMunicipioPaciente", "3550308-SAO PAULO"}};
    // An unknown street type answered No is replaced with 000.
    QTest::newRow("unknown street type becomes 000") << "edtLogradouro" << "999" << "EdtEnderecoPaciente" << M{}
        << R{Answer::No} << "999" << true << "edtLogradouro" << M{{"edtLogradouro", "000"}};
    QTest::newRow("street type padded") << "edtLogradouro" << "81" << "EdtEnderecoPaciente" << M{} << R{} << ""
        << false << "EdtEnderecoPaciente" << M{{"edtLogradouro", "081"}, {"PnlLogradouro", "RUA"}};
    QTest::newRow("blank neighbourhood, No returns") << "edtBairro" << "" << "EdtTelCelPaciente" << M{}
        << R{Answer::No} << "0027" << true << "edtBairro" << M{};
    // The phones.
    QTest::newRow("no mobile: Yes goes to the contact phone") << "EdtTelCelPaciente" << "" << "EdtEmail" << M{}
        << R{Answer::Yes} << "0017" << true << "EdtTelResPaciente" << M{};
    // No sends the focus back to the mobile field, whatever the receptor was.
    QTest::newRow("no mobile: No returns") << "EdtTelCelPaciente" << "" << "EdtTelResPaciente" << M{}
        << R{Answer::No} << "0017" << true << "EdtTelCelPaciente" << M{};
    // With neither phone filled, Yes moves on past the e-mail to the street situation, and the
    // mobile field is marked red too.
    QTest::newRow("no phone at all: Yes goes to the street situation") << "EdtTelResPaciente" << "" << "EdtEmail"
        << M{} << R{Answer::Yes} << "0017" << true << "EdtSituacaoRua" << M{{"EdtTelCelPaciente", "!vermelho"}};
    QTest::newRow("no phone at all: No returns") << "EdtTelResPaciente" << "" << "EdtEmail" << M{} << R{Answer::No}
        << "0017" << true << "EdtTelResPaciente" << M{};
    // The e-mail is upper-cased, then the missing phone is asked about; the contact phone turns
    // red while the e-mail field does not.
    QTest::newRow("the e-mail asks for a phone the same way") << "EdtEmail" << "a@b.c" << "EdtSituacaoRua" << M{}
        << R{Answer::No} << "0017" << false << "EdtTelResPaciente"
        << M{{"EdtEmail", "A@B.C"}, {"EdtTelResPaciente", "!vermelho"}};
    QTest::newRow("contact phone not checked towards Gravar") << "EdtTelResPaciente" << "" << "BtnGravar" << M{}
        << R{} << "" << false << "BtnGravar" << M{};
    // A filled mobile makes a blank contact phone acceptable, with no question.
    QTest::newRow("a mobile is enough") << "EdtTelResPaciente" << "" << "EdtEmail"
        << M{{"EdtTelCelPaciente", "11999999999"}} << R{} << "" << false << "EdtEmail" << M{};
    // The question holds the typed value, a carriage return and then the text DESEJA CONTINUAR?.
    QTest::newRow("street situation X") << "EdtSituacaoRua" << "x" << "EdtCPF" << M{} << R{Answer::No}
        << "X\rDESEJA CONTINUAR?" << true << "EdtSituacaoRua" << M{};
    // An adult's blank responsible person is the patient.
    QTest::newRow("adult") << "EdtDtNascimentoPaciente" << "01011950" << "EdtNacionalidadePaciente"
        << M{{"EdtNomePaciente", "MARIA"}} << R{} << "" << false << "EdtNacionalidadePaciente"
        << M{{"EdtRespPaciente", "MARIA"}};
    // Turning 18 today counts as an adult.
    QTest::newRow("eighteen today") << "EdtDtNascimentoPaciente" << dezoitoHoje << "EdtNacionalidadePaciente"
        << M{{"EdtNomePaciente", "MARIA"}} << R{} << "" << false << "EdtNacionalidadePaciente"
        << M{{"EdtRespPaciente", "MARIA"}};
    QTest::newRow("eighteen tomorrow") << "EdtDtNascimentoPaciente" << dezoitoAmanha << "EdtNacionalidadePaciente"
        << M{{"EdtNomePaciente", "MARIA"}} << R{} << "" << false << "EdtNacionalidadePaciente"
        << M{{"EdtRespPaciente", ""}};
    // A responsible person already named is never replaced by the patient's name.
    QTest::newRow("a named responsible stays") << "EdtDtNascimentoPaciente" << "01011950" << "EdtNacionalidadePaciente"
        << M{{"EdtNomePaciente", "MARIA"}, {"EdtRespPaciente", "JOSE"}} << R{} << "" << false
        << "EdtNacionalidadePaciente" << M{{"EdtRespPaciente", "JOSE"}};
    // clang-format on
}

void TstPatientWindow::saida()
{
    QFETCH(QString, campo);
    QFETCH(QString, digitado);
    QFETCH(QString, receptor);
    QFETCH(Campos, antes);
    QFETCH(QList<Answer>, respostas);
    QFETCH(QString, mensagem);
    QFETCH(bool, vermelho);
    QFETCH(QString, foco);
    QFETCH(Campos, depois);

    Tela t(*m_home);
    QVERIFY(t.ativa);
    // Every row starts from a new patient, with the focus in the CPF.
    t.clicar("BtnNovo");
    QCOMPARE(t.foco(), QStringLiteral("EdtCPF"));
    for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
        // Fields are prepared with setText or setEnabled, which run no leave check; keys are
        // trimmed so that a trailing-space copy names the same field.
        QLineEdit *e = t.w(it.key().trimmed().toLatin1().constData());
        if (it.value() == QLatin1String("!enabled"))
            e->setEnabled(true);
        else
            e->setText(it.value());
    }
    // Answers are scripted only now, so they go to the check that digitarESair triggers and not to
    // anything earlier.
    t.n.script = respostas;
    t.digitarESair(campo.toLatin1().constData(), digitado, receptor.toLatin1().constData());

    // An empty mensagem demands no message at all; otherwise exactly one whose text contains
    // mensagem, since questions may carry more text around the value.
    if (mensagem.isEmpty()) {
        QVERIFY2(t.n.messages.isEmpty(), qPrintable(t.n.texts().join(" | ")));
    } else {
        QCOMPARE(t.n.messages.size(), 1);
        QVERIFY2(t.n.contains(mensagem), qPrintable(t.n.texts().join(" | ")));
    }
    // Checks the red state of the field that was left; other fields' red state is given in depois
    // with !vermelho.
    QCOMPARE(t.vermelho(campo.toLatin1().constData()), vermelho);
    QCOMPARE(t.foco(), foco);
    for (auto it = depois.cbegin(); it != depois.cend(); ++it) {
        const QString nome = it.key().trimmed();
        // The ! words check a state; any other value is compared with a label's text, or failing
        // that with a line edit's.
        QWidget *w = t.w<QWidget>(nome.toLatin1().constData());
        if (it.value() == QLatin1String("!enabled"))
            QVERIFY2(w->isEnabled(), qPrintable(nome));
        else if (it.value() == QLatin1String("!disabled"))
            QVERIFY2(!w->isEnabled(), qPrintable(nome));
        else if (it.value() == QLatin1String("!vermelho"))
            QVERIFY2(w->property("erro").toBool(), qPrintable(nome));
        else if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), it.value());
        else
            QCOMPARE(qobject_cast<QLineEdit *>(w)->text(), it.value());
    }
}

void TstPatientWindow::obrigatorios()
{
    Tela t(*m_home);
    t.clicar("BtnNovo");
    // The row count before the attempt shows that the refused save writes nothing.
    const qint64 antes = m_home->count(QStringLiteral("CADCNS"));
    t.w("EdtNomePaciente")->setText(QStringLiteral("MARIA SEM DOCUMENTO"));
    t.w("EdtSexo")->setText(QStringLiteral("F"));
    QStringList mostradas;
    // The error list dialog's lines are recorded and it is closed with BtnRetornar, so the test
    // goes on after Gravar.
    quandoJanela<TFrmErros>([&mostradas](TFrmErros *erros) {
        mostradas = erros->linhas();
        filho<QPushButton>(erros, "BtnRetornar")->click();
    });
    // Missing items are numbered and gathered in one dialog rather than sent through the notifier.
    t.clicar("BtnGravar");
    const QStringList esperadas{QStringLiteral("01) CPF NÃO PREENCHIDO"),
                                QStringLiteral("02) DATA DE NASCIMENTO NÃO PREENCHIDA")};
    QCOMPARE(mostradas, esperadas);
    QCOMPARE(TFrmErros::ultimasLinhas(), esperadas);
    QVERIFY2(t.n.messages.isEmpty(), qPrintable(t.n.texts().join(" | ")));
    QCOMPARE(m_home->count(QStringLiteral("CADCNS")), antes);
    // After the modal dialog the window may not be active, so the focus is read within the window;
    // it is on the first missing field the user can fill.
    QCOMPARE(t.focoJanela(), QStringLiteral("EdtDtNascimentoPaciente"));
    QCOMPARE(t.w("EdtNomePaciente")->text(), QStringLiteral("MARIA SEM DOCUMENTO"));

    // Known by the CNS alone: saved, the CPF kept as zeros.
    t.reativar();
    // A CNS alone is enough to save.
    const QString cns = CnsDeTeste(201);
    t.w("EdtCNS")->setText(cns);
    // A date typed with slashes, 01/02/1960, is stored as 19600201.
    t.w("EdtDtNascimentoPaciente")->setText(QStringLiteral("01/02/1960"));
    t.clicar("BtnGravar");
    QVERIFY2(t.n.contains(registry::kMsgConcluido), qPrintable(t.n.texts().join(" | ")));
    // rows joins the selected columns with a vertical bar; the missing CPF is stored as 11 zeros.
    QCOMPARE(m_home->rows("SELECT CNS, CPF, NOME, DTNASC FROM CADCNS WHERE CNS = '" + cns + "'"),
             QStringList{cns + QStringLiteral("|00000000000|MARIA SEM DOCUMENTO|19600201")});
}

void TstPatientWindow::novoPaciente()
{
    Tela t(*m_home);
    // The button texts carry the shortcut keys F2 and F3 used below.
    QCOMPARE(t.janela.windowTitle(), QStringLiteral("Cadastro de Paciente"));
    QCOMPARE(t.w<QPushButton>("BtnNovo")->text(), QStringLiteral("Novo\n[F2]"));
    QCOMPARE(t.w<QPushButton>("BtnLocalizar")->text(), QStringLiteral("Localizar\n[F3]"));
    QCOMPARE(t.pagina(), QStringLiteral("TabPesquisa"));
    QCOMPARE(t.foco(), QStringLiteral("EdtPesquisa"));
    // On the list page only Gravar is off.
    QCOMPARE(t.estados(), QStringLiteral("101111"));

    // F2 from the search field: a blank entry page, the focus in the CPF.
    QTest::keyClick(t.w("EdtPesquisa"), Qt::Key_F2);
    QCOMPARE(t.pagina(), QStringLiteral("TabDigitacao"));
    auto *paginas = t.w<QTabWidget>("PagCentral");
    QCOMPARE(paginas->tabText(paginas->currentIndex()), QStringLiteral("[ Digitação ]"));
    // While typing, the search tab is hidden rather than only moved away from.
    QVERIFY(!paginas->isTabVisible(paginas->indexOf(t.w<QWidget>("TabPesquisa"))));
    QVERIFY(t.janela.NovoPaciente());
    QVERIFY(t.janela.Inserindo);
    QCOMPARE(t.estados(), QStringLiteral("011011"));
    QCOMPARE(t.foco(), QStringLiteral("EdtCPF"));

    // Typed, Enter moving on; the rest as filled in.
    const QString cpf = CpfDeTeste(202);
    // Return in the CPF moves the focus to the CNS.
    QTest::keyClicks(t.w("EdtCPF"), cpf);
    QTest::keyClick(t.w("EdtCPF"), Qt::Key_Return);
    QCOMPARE(t.foco(), QStringLiteral("EdtCNS"));
    const Campos campos{{"EdtNomePaciente", "ANA NOVA"},
                        {"EdtSexo", "F"},
                        {"EdtDtNascimentoPaciente", "02/03/1970"},
                        {"EdtNacionalidadePaciente", "010"},
                        {"EdtRacaCor", "01"},
                        {"EdtRespPaciente", "PEDRO NOVO"},
                        {"edtLogradouro", "081"},
                        {"EdtEnderecoPaciente", "RUA A"},
                        {"EdtNumeroPaciente", "10"},
                        {"edtBairro", "CENTRO"},
                        {"EdtTelCelPaciente", "11988887777"},
                        {"EdtEmail", "ANA@X.COM"},
                        {"EdtSituacaoRua", "N"}};
    // setText fills the other fields without leave checks; only the CEP goes through digitarESair,
    // so its lookup fills the state and municipality and the IBGE code 355030 is stored.
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        t.w(it.key().toLatin1().constData())->setText(it.value());
    t.digitarESair("EdtCepPaciente", "01001000", "EdtMaePaciente");
    QTest::keyClicks(t.w("EdtMaePaciente"), "MARIA NOVA");
    QVERIFY2(t.n.messages.isEmpty(), qPrintable(t.n.texts().join(" | ")));

    // F5 saves from the field: the mother's check does not run towards Gravar.
    QTest::keyClick(t.w("EdtMaePaciente"), Qt::Key_F5);
    QCOMPARE(t.n.texts(), QStringList{registry::kMsgConcluido});
    // The CNS, never typed, is stored as 15 zeros, and 02/03/1970 as 19700302.
    QCOMPARE(m_home->rows("SELECT CPF, CNS, NOME, SEXO, DTNASC, NACIONALIDADE, RACA, CEP, IBGE, MAEPCN, NMRES, "
                          "CO_CDN_IT_LOGRADOURO, LOGPCN, NUMPCN, DS_BAIRRO, TEL_CEL, DS_EMAIL, FL_SITUACAO_RUA "
                          "FROM CADCNS WHERE CPF = '"
                          + cpf + "'"),
             QStringList{cpf
                         + "|000000000000000|ANA NOVA|F|19700302|010|01|01001000|355030|MARIA NOVA|PEDRO NOVO|"
                           "081|RUA A|10|CENTRO|11988887777|ANA@X.COM|N"});

    // Ready for the next patient.
    QVERIFY(t.janela.NovoPaciente());
    // After saving, the window stays on the entry page with every field and panel blank.
    QCOMPARE(t.pagina(), QStringLiteral("TabDigitacao"));
    QCOMPARE(t.w("EdtNomePaciente")->text(), QString());
    QCOMPARE(t.w<QLabel>("PnlMunicipioPaciente")->text(), QString());
    QCOMPARE(t.estados(), QStringLiteral("011011"));

    // F3 back to the list, with the whole table and Excluir on.
    QTest::keyClick(t.w("EdtCPF"), Qt::Key_F3);
    // F3 returns to the list; the total equals the whole CADCNS count, as nothing filters it.
    QCOMPARE(t.pagina(), QStringLiteral("TabPesquisa"));
    QVERIFY(!t.janela.Inserindo);
    QCOMPARE(t.estados(), QStringLiteral("101111"));
    QCOMPARE(t.total(), QString::number(m_home->count(QStringLiteral("CADCNS"))));
}

void TstPatientWindow::alterar()
{
    db::Connection &c = m_home->db();
    // Race 05, ethnicity 0001 and a known CEP make every panel fill when the row is opened.
    PacienteGravado jose;
    jose.cns = CnsDeTeste(210);
    jose.cpf = CpfDeTeste(210);
    jose.nome = QStringLiteral("JOSE ALTERAVEL");
    jose.dtNasc = QStringLiteral("19750405");
    jose.raca = QStringLiteral("05");
    jose.etnia = QStringLiteral("0001");
    jose.cep = QStringLiteral("01001000");
    // Both rows are committed before the window is built, so its first search lists them.
    gravar(c, jose);
    // From before the CPF column, with a postal code the table does not know.
    PacienteGravado antigo;
    antigo.cns = CnsDeTeste(211);
    antigo.cpfNulo = true;
    antigo.nome = QStringLiteral("JOSE ALTERAVEL SEM CEP");
    antigo.cep = QStringLiteral("99999999");
    gravar(c, antigo);

    Tela t(*m_home);
    // Nothing listed: nothing to change.
    t.pesquisar(QStringLiteral("NOME"), QStringLiteral("ZZZZ NINGUEM"));
    // The empty result reads as a total of 0.
    QCOMPARE(t.total(), QStringLiteral("0"));
    // A double click with nothing listed only warns and stays on the list page.
    t.duploClique(-1);
    QCOMPARE(t.n.texts(), QStringList{QStringLiteral("NÃO EXISTE REGISTRO A SER ALTERADO!")});
    QCOMPARE(t.pagina(), QStringLiteral("TabPesquisa"));

    // Both names start with JOSE ALTERAVEL; the list is ordered by name, so row 0 is jose.
    t.pesquisar(QStringLiteral("NOME"), QStringLiteral("JOSE ALTERAVEL"));
    QCOMPARE(t.total(), QStringLiteral("2"));
    t.duploClique(0);
    QCOMPARE(t.pagina(), QStringLiteral("TabDigitacao"));
    // Editing an existing row is not a new patient, yet the buttons stand as they do for one.
    QVERIFY(!t.janela.NovoPaciente());
    QCOMPARE(t.estados(), QStringLiteral("011011"));
    QCOMPARE(t.w("EdtCNS")->text(), jose.cns);
    QCOMPARE(t.w("EdtCPF")->text(), jose.cpf);
    // DTNASC 19750405 is shown as 05/04/1975.
    QCOMPARE(t.w("EdtDtNascimentoPaciente")->text(), QStringLiteral("05/04/1975"));
    QCOMPARE(t.w<QLabel>("PnlNacionalidadePaciente")->text(), QStringLiteral("BRASIL"));
    QCOMPARE(t.w<QLabel>("PnlRacaCor")->text(), QStringLiteral("INDIGENA"));
    QVERIFY(t.w("EdtEtniaPaciente")->isEnabled());
    QCOMPARE(t.w("EdtEtniaPaciente")->text(), QStringLiteral("0001"));
    QCOMPARE(t.w<QLabel>("PnlEtniaPaciente")->text(), QStringLiteral("ETNIA"));
    QCOMPARE(t.w<QLabel>("PnlUF")->text(), QStringLiteral("SP"));
    QCOMPARE(t.w<QLabel>("PnlMunicipioPaciente")->text(), QStringLiteral("3550308-SAO PAULO"));

    t.w("EdtNomePaciente")->setText(QStringLiteral("JOSE ALTERADO"));
    t.clicar("BtnGravar");
    QVERIFY2(t.n.contains(registry::kMsgConcluido), qPrintable(t.n.texts().join(" | ")));
    // The update keeps the CPF and stores the IBGE code 355030 from the CEP.
    QCOMPARE(m_home->rows("SELECT NOME, CPF, IBGE FROM CADCNS WHERE CNS = '" + jose.cns + "'"),
             QStringList{"JOSE ALTERADO|" + jose.cpf + "|355030"});
    // After saving a change the window is ready for a new patient.
    QVERIFY(t.janela.NovoPaciente());

    // The old row opens without a CPF and without the unknown postal code;
    // its change reaches it, and only it.
    const qint64 linhas = m_home->count(QStringLiteral("CADCNS"));
    t.clicar("BtnLocalizar");
    t.pesquisar(QStringLiteral("CNS"), antigo.cns);
    QCOMPARE(t.total(), QStringLiteral("1"));
    t.duploClique(0);
    // A NULL CPF opens as an empty field, not as zeros.
    QCOMPARE(t.w("EdtCPF")->text(), QString());
    // Dashes are stripped before comparing, so only the digits of the unknown CEP must be gone.
    QCOMPARE(t.w("EdtCepPaciente")->text().remove(u'-'), QString());
    QCOMPARE(t.w<QLabel>("PnlUF")->text(), QString());
    QCOMPARE(t.w<QLabel>("PnlMunicipioPaciente")->text(), QString());
    t.w("EdtNomePaciente")->setText(QStringLiteral("JOSE ANTIGO ALTERADO"));
    t.n.messages.clear();
    t.clicar("BtnGravar");
    QVERIFY2(t.n.contains(registry::kMsgConcluido), qPrintable(t.n.texts().join(" | ")));
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS WHERE CNS = '" + antigo.cns + "'"),
             QStringList{QStringLiteral("JOSE ANTIGO ALTERADO")});
    // The count is unchanged, so the change went to the existing row.
    QCOMPARE(m_home->count(QStringLiteral("CADCNS")), linhas);
}

void TstPatientWindow::pesquisa()
{
    db::Connection &c = m_home->db();
    PacienteGravado p;
    p.cns = CnsDeTeste(220);
    p.nome = QStringLiteral("JOSE XAVIER");
    gravar(c, p);
    // The second patient has only a CPF and the third only a CNS, so each document search finds
    // exactly one.
    p.cns = domain::kCnsZerado;
    p.cpf = CpfDeTeste(221);
    p.nome = QStringLiteral("ANA JOSE XAVIER");
    gravar(c, p);
    p.cns = CnsDeTeste(222);
    p.cpf = domain::kCpfZerado;
    p.nome = QStringLiteral("ANA XAVIER");
    gravar(c, p);

    Tela t(*m_home);
    ModeloPacientes *m = t.janela.modelo();
    // The birth date column has its own header text.
    QCOMPARE(m->headerData(ModeloPacientes::ColNascimento, Qt::Horizontal).toString(), QStringLiteral("DT. NASC"));

    // Typed with an accent: nothing is read until the typing pauses, then
    // once, case and accents ignored.
    QLineEdit *e = t.w("EdtPesquisa");
    // The count of searches done shows whether typing alone started a search.
    const int antes = t.janela.pesquisasFeitas();
    e->setFocus();
    digitar(e, QStringLiteral("josé xav"));
    // The field shows what was typed upper-cased, accent kept; the search itself ignores the
    // accent.
    QCOMPARE(e->text(), QStringLiteral("JOSÉ XAV"));
    // No search has run straight after typing; QTRY_COMPARE then waits for exactly one.
    QCOMPARE(t.janela.pesquisasFeitas(), antes);
    QTRY_COMPARE(t.janela.pesquisasFeitas(), antes + 1);
    // JOSE XAV is found inside ANA JOSE XAVIER as well as at the start of JOSE XAVIER, while ANA
    // XAVIER does not match; rows come ordered by name.
    QCOMPARE(t.total(), QStringLiteral("2"));
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->index(0, ModeloPacientes::ColNome).data().toString(), QStringLiteral("ANA JOSE XAVIER"));
    QCOMPARE(m->index(0, ModeloPacientes::ColCpf).data().toString(), CpfDeTeste(221));
    QCOMPARE(m->index(1, ModeloPacientes::ColNome).data().toString(), QStringLiteral("JOSE XAVIER"));
    QCOMPARE(m->index(1, ModeloPacientes::ColNascimento).data().toString(), QStringLiteral("01/01/1980"));

    // By document; a quote is only text.
    t.pesquisar(QStringLiteral("CPF"), CpfDeTeste(221));
    QCOMPARE(t.total(), QStringLiteral("1"));
    t.pesquisar(QStringLiteral("CNS"), CnsDeTeste(222));
    QCOMPARE(m->index(0, ModeloPacientes::ColNome).data().toString(), QStringLiteral("ANA XAVIER"));
    // The quote in D'AV is searched as text: no error is reported and nothing matches.
    t.pesquisar(QStringLiteral("NOME"), QStringLiteral("D'AV"));
    QVERIFY2(t.n.messages.isEmpty(), qPrintable(t.n.texts().join(" | ")));
    QCOMPARE(t.total(), QStringLiteral("0"));

    // Many rows: the total is counted, the rows are read a screen at a
    // time, and the screens neither repeat nor skip a patient.
    PacienteGravado lote;
    // Names LOTE TELA 000 to 249, zero-padded to three digits so each is unique.
    for (int i = 0; i < 250; ++i) {
        lote.nome = QStringLiteral("LOTE TELA %1").arg(i, 3, 10, QLatin1Char('0'));
        gravar(c, lote, false);
    }
    c.commit();
    t.pesquisar(QStringLiteral("NOME"), QStringLiteral("LOTE TELA"));
    QCOMPARE(t.total(), QStringLiteral("250"));
    // The total counts all 250 rows while only kLote of them have been read.
    QCOMPARE(m->linhasLidas(), ModeloPacientes::kLote);
    // fetchMore is called until canFetchMore reports nothing left.
    while (m->canFetchMore({}))
        m->fetchMore({});
    QCOMPARE(m->linhasLidas(), 250);
    QSet<QString> nomes;
    for (int i = 0; i < m->rowCount(); ++i)
        nomes.insert(m->index(i, ModeloPacientes::ColNome).data().toString());
    // 250 distinct names among the rows read show that no screen repeated or skipped a patient.
    QCOMPARE(nomes.size(), 250);
}

void TstPatientWindow::excluir()
{
    db::Connection &c = m_home->db();
    // A care record holds the first patient's CNS.
    GravarAtendimento(c, AtendimentoLimpo(QStringLiteral("230"), QStringLiteral("AD"), false, 230));
    // Only this patient's CNS matches the care record written above.
    PacienteGravado usado;
    usado.cns = CnsDeTeste(230);
    usado.nome = QStringLiteral("EXCLUIR COM ATENDIMENTO");
    gravar(c, usado);
    PacienteGravado livre;
    livre.cpf = CpfDeTeste(231);
    livre.nome = QStringLiteral("EXCLUIR SEM ATENDIMENTO");
    gravar(c, livre);

    Tela t(*m_home);
    auto *grade = t.w<QTableView>("GridPaciente");
    ModeloPacientes *m = t.janela.modelo();
    // The trailing space in the search text matches both EXCLUIR names and nothing else.
    t.pesquisar(QStringLiteral("NOME"), QStringLiteral("EXCLUIR "));
    QCOMPARE(t.total(), QStringLiteral("2"));

    // Row 0 is EXCLUIR COM ATENDIMENTO by name order; its deletion is refused because a care
    // record holds its CNS.
    grade->setCurrentIndex(m->index(0, 0));
    t.clicar("BtnExcluir");
    QCOMPARE(t.n.texts(), QStringList{QStringLiteral("NÃO FOI POSSÍVEL EXCLUIR O REGISTRO!\r\n"
                                                     "EXISTE ATENDIMENTO PARA O PACIENTE!")});
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS WHERE CNS = '" + usado.cns + "'"), QStringList{usado.nome});

    // No keeps the patient; Yes removes exactly it.
    t.n.messages.clear();
    t.n.script = {Answer::No};
    // Row 1 is the patient without care records; No keeps the row.
    grade->setCurrentIndex(m->index(1, 0));
    t.clicar("BtnExcluir");
    QCOMPARE(t.n.texts(), QStringList{QStringLiteral("CONFIRMA EXCLUSÃO?")});
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS WHERE CPF = '" + livre.cpf + "'"), QStringList{livre.nome});
    // With the same selection, Yes deletes it and leaves the other row.
    t.n.script = {Answer::Yes};
    t.clicar("BtnExcluir");
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS WHERE CPF = '" + livre.cpf + "'"), QStringList());
    QCOMPARE(m_home->rows("SELECT NOME FROM CADCNS WHERE CNS = '" + usado.cns + "'"), QStringList{usado.nome});
    // The whole list again.
    QCOMPARE(t.w("EdtPesquisa")->text(), QString());
    // After a deletion the search text is cleared and the whole table listed again.
    QCOMPARE(t.total(), QString::number(m_home->count(QStringLiteral("CADCNS"))));

    // Nothing listed: nothing to delete.
    t.pesquisar(QStringLiteral("NOME"), QStringLiteral("ZZZZ NINGUEM"));
    // Earlier messages are dropped so that the comparison sees only the warning for the empty
    // list.
    t.n.messages.clear();
    t.clicar("BtnExcluir");
    QCOMPARE(t.n.texts(), QStringList{QStringLiteral("NÃO EXISTE REGISTRO PARA SER EXCLUÍDO!")});
}

void TstPatientWindow::cancelarEFechar()
{
    Tela t(*m_home);
    // On the list, Cancelar starts the search over.
    t.pesquisar(QStringLiteral("NOME"), QStringLiteral("QUALQUER"));
    // On the list page Cancelar clears the search without asking anything.
    t.clicar("BtnCancelar");
    QCOMPARE(t.w("EdtPesquisa")->text(), QString());
    QCOMPARE(t.pagina(), QStringLiteral("TabPesquisa"));
    QVERIFY(t.n.messages.isEmpty());

    // Typed work: Cancelar asks, No the safe answer, and No keeps it.
    t.clicar("BtnNovo");
    QTest::keyClicks(t.w("EdtCPF"), CpfDeTeste(240));
    // The name goes through digitarESair, so there is typed work to lose.
    t.digitarESair("EdtNomePaciente", QStringLiteral("ANA"), "EdtDtNascimentoPaciente");
    t.n.script = {Answer::No};
    t.clicar("BtnCancelar");
    QCOMPARE(t.n.texts(), QStringList{QStringLiteral("DESEJA CANCELAR O CADASTRO?")});
    const base::Message &pergunta = t.n.messages.first();
    QCOMPARE(pergunta.caption, QStringLiteral("AVISO"));
    QCOMPARE(pergunta.buttons, base::Buttons::YesNo);
    // The question offers Yes and No, with No as the default button.
    QVERIFY(pergunta.defaultNo);
    QCOMPARE(t.w("EdtNomePaciente")->text(), QStringLiteral("ANA"));

    // Closing, by Fechar or Escape, asks the same.
    t.n.script = {Answer::No, Answer::No};
    // Fechar and then Escape each ask the same question; with No both times the window stays, for
    // three messages in all.
    t.clicar("BtnFechar");
    QTest::keyClick(t.w("EdtNomePaciente"), Qt::Key_Escape);
    QVERIFY(t.janela.isVisible());
    QCOMPARE(t.n.messages.size(), 3);
    QCOMPARE(t.n.messages.last().text, QStringLiteral("DESEJA CANCELAR O CADASTRO?"));

    // A click whose way there a field's check refused does nothing.
    t.n.messages.clear();
    t.n.script = {Answer::No};
    // Leaving the focus on the same field runs no check yet; clicar's focus move to Cancelar runs
    // it, the scripted No keeps the focus there, and the click is dropped, so only the street
    // question is recorded.
    t.digitarESair("EdtSituacaoRua", QStringLiteral("X"), "EdtSituacaoRua");
    t.clicar("BtnCancelar");
    QCOMPARE(t.n.messages.size(), 1);
    QVERIFY(!t.n.contains("DESEJA CANCELAR O CADASTRO?"));
    QCOMPARE(t.foco(), QStringLiteral("EdtSituacaoRua"));

    // Yes to both: a new patient.
    t.n.script = {Answer::Yes, Answer::Yes};
    // The first Yes answers the street question and the second the cancel question, which clears
    // the form for a new patient.
    t.clicar("BtnCancelar");
    QVERIFY(t.n.contains("DESEJA CANCELAR O CADASTRO?"));
    QCOMPARE(t.w("EdtNomePaciente")->text(), QString());
    QVERIFY(t.janela.NovoPaciente());

    // Nothing typed: Fechar closes without a word.
    t.n.messages.clear();
    // With nothing typed, Fechar asks nothing and closes.
    t.clicar("BtnFechar");
    QVERIFY2(t.n.messages.isEmpty(), qPrintable(t.n.texts().join(" | ")));
    QVERIFY(!t.janela.isVisible());
}

void TstPatientWindow::consultas()
{
    Tela t(*m_home);
    t.clicar("BtnNovo");
    // F1 in the nationality: the lookup, whose choice fills field and panel.
    QLineEdit *nac = t.w("EdtNacionalidadePaciente");
    // F1 opens the lookup for whichever field has the focus.
    nac->setFocus();
    int modo = -1;
    quandoJanela<TFrmLocalizar>([&modo](TFrmLocalizar *j) {
        // modo is only a marker for the check below: 6 when the lookup's title names
        // Nacionalidade, 0 otherwise.
        modo = j->windowTitle().contains(QStringLiteral("Nacionalidade")) ? 6 : 0;
        // F2 in the lookup's search field picks the current entry and closes it, so the field gets
        // 010 and the panel BRASIL.
        QTest::keyClick(filho<QLineEdit>(j, "Edt_Procurar"), Qt::Key_F2);
    });
    QTest::keyClick(nac, Qt::Key_F1);
    QCOMPARE(modo, 6);
    QCOMPARE(nac->text(), QStringLiteral("010"));
    QCOMPARE(t.w<QLabel>("PnlNacionalidadePaciente")->text(), QStringLiteral("BRASIL"));
    // pendente() reports true once a value has been chosen through the lookup.
    QVERIFY(t.janela.pendente());

    // The ethnicity's lookup says why it does not open for another race.
    t.w("EdtRacaCor")->setText(QStringLiteral("01"));
    t.w<QToolButton>("BtnEtnia")->click();
    QCOMPARE(t.n.texts(), QStringList{QStringLiteral("ETNIA VÁLIDA PARA NACIONALIDADE 10 E RAÇA/COR 05!")});
    QCOMPARE(t.n.messages.first().caption, QStringLiteral("AVISO"));
}

QTEST_MAIN(TstPatientWindow)
#include "tst_patientwindow.moc"

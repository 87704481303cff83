// The care-record entry window, driven as a clerk drives it, over a scratch
// database with a small slice of the national tables.
#include "JanelasTeste.h"
#include "support/CareRecords.h"
#include "support/Documentos.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "ui/capture/Frm_QOX_AD.h"
#include "ui/capture/ModeloAcoes.h"

#include "core/db/Statement.h"
#include "core/domain/CareRecordEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using base::Answer;

// Where the desktop's browser would be asked to open an address.
class CapturaUrl : public QObject {
    Q_OBJECT

public slots:
    // QDesktopServices calls this slot by the name "abrir". Each call overwrites the previously
    // captured address.
    void abrir(const QUrl &u) { url = u; }

public:
    QUrl url;
};

using Campos = QMap<QString, QString>;

namespace {

// Returns -1 whenever the scalar is not an integer, for example when the query yields NULL.
int contar(db::Connection &c, const QString &sql)
{
    // The caller supplies the whole SQL text, and contar runs it unchanged.
    const db::Value v = c.scalar(sql);
    return std::holds_alternative<qint64>(v) ? int(std::get<qint64>(v)) : -1;
}

QString texto(db::Connection &c, const QString &sql)
{
    // Any non-string result, such as NULL, gives an empty string, and stored values are trimmed
    // before they are compared.
    const db::Value v = c.scalar(sql);
    return std::holds_alternative<QString>(v) ? std::get<QString>(v).trimmed() : QString();
}

domain::ChaveAtendimento chaveDe(const NovoAtendimento &a)
{
    // The seven key columns are read from the record header. std::get throws bad_variant_access if
    // any of them is not held as a QString.
    auto v = [&](const char *col) { return std::get<QString>(a.cabecalho.value(QString::fromLatin1(col))); };
    return domain::ChaveAtendimento::de(v("NU_ATENDIMENTO"), v("DT_COMPETENCIA"), v("CO_QUEX_EXECUTANTE"),
                                        v("CO_CNS_PACIENTE"), v("CO_CPF_PACIENTE"), v("DT_INICIO"),
                                        v("TP_INSTRUMENTO"));
}

// The list's hand-over of a stored record.
capture::ContextoCaptura contextoGravado(db::Connection &c, const NovoAtendimento &a,
                                         const QString &movimento = QStringLiteral("202401"))
{
    capture::ContextoCaptura ctx;
    // The record is read back from the database rather than built from `a`, so the window receives
    // exactly what was stored.
    const auto lido = domain::LerAtendimento(c, chaveDe(a));
    if (!lido)
        qFatal("record not stored");
    ctx.TREGISTRO_AD = lido->registro;
    ctx.InstrumentoAtual = lido->registro.TP_INSTRUMENTO;
    ctx.CompetenciaMovimento = movimento;
    // The error mark counts only when it is exactly "S"; any other value opens the record as
    // error-free.
    ctx.AtendimentoComErro = lido->marca == QLatin1String("S");
    return ctx;
}

// A new record's key.
capture::ContextoCaptura contextoNovo(const QString &numero, const QString &instrumento, bool porCpf, int paciente,
                                      const QString &competencia = QStringLiteral("202401"))
{
    // For a CPF patient the CNS column gets the zeroed constant and the CPF column comes from the
    // test helper; a CNS patient gets the reverse.
    capture::ContextoCaptura ctx;
    domain::RegistroAtendimento &r = ctx.TREGISTRO_AD;
    r.NU_ATENDIMENTO = numero;
    r.DT_COMPETENCIA = competencia;
    r.CO_QUEX_EXECUTANTE = kEstab;
    r.CO_CNS_PACIENTE = porCpf ? domain::kCnsZerado : CnsDeTeste(paciente);
    r.CO_CPF_PACIENTE = porCpf ? CpfDeTeste(paciente) : domain::kCpfZerado;
    // The start date is the fifth day of the competence, so "202401" gives "20240105".
    r.DT_INICIO = competencia + QStringLiteral("05");
    r.TP_INSTRUMENTO = instrumento;
    ctx.InstrumentoAtual = instrumento;
    // The processing month is always 202401 whatever the competence, and equipePorCompetencia
    // overrides it afterwards.
    ctx.CompetenciaMovimento = QStringLiteral("202401");
    ctx.NovoAtendimento = true;
    return ctx;
}

// One window on the screen, active, so leaving a field runs its rule.
struct Tela {
    // Members are built in declaration order (n, then ctx, then janela), so the notifier and
    // context already exist when the window receives them. Moving janela above them would hand it
    // unbuilt objects. ativa records whether the window really became active.
    Tela(TestHome &home, capture::ContextoCaptura contexto) : ctx(std::move(contexto)), janela(home.db(), n, ctx)
    {
        janela.show();
        janela.activateWindow();
        ativa = QTest::qWaitForWindowActive(&janela);
    }
    // The widget is looked up by object name, and the type defaults to QLineEdit.
    template <typename T = QLineEdit> T *w(const char *nome) { return filho<T>(&janela, nome); }
    // Focus to the field, type, then move the focus to `receptor`.
    void digitarESair(const char *campo, const QString &texto, const char *receptor)
    {
        QLineEdit *e = w(campo);
        e->setFocus();
        // Selecting everything first makes the typed text replace whatever the field held.
        e->selectAll();
        QTest::keyClicks(e, texto);
        // This focus change is what makes the field's leave rule run. Typing alone does not
        // trigger it.
        w<QWidget>(receptor)->setFocus();
    }
    void clicar(const char *botao)
    {
        // Focusing the button first lets the current field's leave rule run before the click acts,
        // as it would for a mouse user.
        QPushButton *b = w<QPushButton>(botao);
        b->setFocus();
        b->click();
    }
    // Fills the action fields as typed, without leaving any.
    void acao(const QString &proc, const QString &data, const QString &qtd)
    {
        // setText neither sends key events nor moves the focus, so no field rule runs here. The
        // professional, CBO and location are always the same fixed values.
        w("EdtAcao")->setText(proc);
        w("NedtDtRealizacao")->setText(data);
        w("EdtQtdProcedimento")->setText(qtd);
        w("EdtCNSProf")->setText(kProfissional);
        w("EdtCboProcedimento")->setText(QStringLiteral("225125"));
        w("EdtLocalRealizacao")->setText(QStringLiteral("C"));
    }
    // Reads the window's dynamic "erro" property, which is false when the property was never set.
    bool vermelho(const char *campo) { return w<QWidget>(campo)->property("erro").toBool(); }
    // Gives an empty name when no widget has focus.
    QString foco() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

    // Records every message the window shows and answers its questions from script.
    base::RecordingNotifier n;
    capture::ContextoCaptura ctx;
    TFrm_QOX_AD janela;
    bool ativa = false;
};

}  // namespace

class TstEntryWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void saida_data();
    void saida();
    void abertura();
    void estadosDeAbertura();
    void inclusaoRecusada_data();
    void inclusaoRecusada();
    void equipePorCompetencia_data();
    void equipePorCompetencia();
    void psiSemCidNaAcao();
    void procedimentoDeOutroInstrumento();
    void falhasInjetadas();
    void gravarPacienteNovoPorCpf();
    void pendenciasEFechar();
    void excluirAtendimento();
    void teclas_data();
    void teclas();
    void saidasDaJanela();

private:
    // One home is shared by most test functions, and its data persists across them. That is why
    // each test uses its own record numbers.
    std::unique_ptr<TestHome> m_home;
};

void TstEntryWindow::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    // The slice of national tables is seeded once, for every test that uses m_home.
    SemearFatiaKit(m_home->db());
}

void TstEntryWindow::saida_data()
{
    // A field, what is typed in it, the control the focus goes to, the other
    // fields as they stand, the answers; then what must follow.
    QTest::addColumn<QString>("campo");
    // Each row gives the field, the typed text, the focus receiver, the fields preset without
    // their rules, the scripted answers, and then the expected message, red mark, final focus and
    // resulting field states.
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("receptor");
    QTest::addColumn<Campos>("antes");
    QTest::addColumn<QList<Answer>>("respostas");
    QTest::addColumn<QString>("mensagem");  // empty: none at all
    QTest::addColumn<bool>("vermelho");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<Campos>("depois");  // field → text; "!enabled"/"!disabled" for a state

    using M = QMap<QString, QString>;
    using R = QList<Answer>;
    // clang-format off
    QTest::newRow("blank name, to the next field") << "EdtNomePaciente" << "" << "EdtSexo" << M{} << R{}
        << "NOME DO PACIENTE NÃO PREENCHIDO!" << true << "EdtSexo" << M{};
    // Leaving a blank name for Fechar or Gravar shows nothing and leaves the field unmarked,
    // unlike leaving it for the next field.
    QTest::newRow("blank name, to Fechar") << "EdtNomePaciente" << "" << "BtnSair" << M{} << R{} << "" << false
        << "BtnSair" << M{};
    QTest::newRow("blank name, to Gravar") << "EdtNomePaciente" << "" << "BtnGravar" << M{} << R{} << "" << false
        << "BtnGravar" << M{};
    // Leaving for Gravar still checks the nationality, and the No answer keeps the focus on the
    // field.
    QTest::newRow("unknown nationality asks even for Gravar") << "EdtNacionalidadePaciente" << "999" << "BtnGravar"
        << M{} << R{Answer::No} << "999" << true << "EdtNacionalidadePaciente" << M{};
    QTest::newRow("race 05 of a 010 opens the ethnicity") << "EdtRacaCor" << "5" << "EdtMaePaciente"
        << M{{"EdtNacionalidadePaciente", "010"}} << R{} << "" << false << "EdtEtniaPaciente"
        << M{{"EdtRacaCor", "05"}, {"EdtEtniaPaciente", "!enabled"}, {"PnlRacaCor", "INDIGENA"}};
    // A key with a trailing space is a second entry for the same widget, which a QMap could not
    // otherwise hold twice. saida trims the key, so one widget can be checked for both its text
    // and its enabled state.
    QTest::newRow("race 01 closes and empties it") << "EdtRacaCor" << "1" << "EdtMaePaciente"
        << M{{"EdtNacionalidadePaciente", "010"}, {"EdtEtniaPaciente", "0001"}} << R{} << "" << false
        << "EdtMaePaciente" << M{{"EdtEtniaPaciente", ""}, {"EdtEtniaPaciente ", "!disabled"}};
    // A cleared date field reads "//", the empty form of its mask.
    QTest::newRow("destination 00 closes the end date") << "EdtDestino" << "0" << "EdtCIDPrincipal1"
        << M{{"NedDtFim", "10/01/2024"}} << R{} << "" << false << "BitBtn2"
        << M{{"EdtDestino", "00"}, {"NedDtFim", "//"}, {"NedDtFim ", "!disabled"}, {"PnlMotCobProcedimento", "PERMANENCIA"}};
    QTest::newRow("destination 01 opens it") << "EdtDestino" << "1" << "EdtCIDPrincipal1" << M{} << R{} << "" << false
        << "NedDtFim" << M{{"EdtDestino", "01"}, {"NedDtFim", "!enabled"}};
    // The unknown code is replaced with 000, and the field stays focused and red.
    QTest::newRow("unknown street type becomes 000") << "edtLogradouro" << "999" << "EdtEnderecoPaciente" << M{}
        << R{Answer::No} << "999" << true << "edtLogradouro" << M{{"edtLogradouro", "000"}};
    // For an adult born in 1950 a blank responsible is filled with the patient's name. The next
    // two rows show that a typed responsible is kept and a minor born in 2020 gets nothing.
    QTest::newRow("an adult's blank responsible is the patient") << "EdtDtNascimentoPaciente" << "01011950"
        << "EdtNacionalidadePaciente" << M{{"EdtNomePaciente", "MARIA"}} << R{} << "" << false
        << "EdtNacionalidadePaciente" << M{{"EdtRespPaciente", "MARIA"}};
    QTest::newRow("a named responsible stays") << "EdtDtNascimentoPaciente" << "01011950" << "EdtNacionalidadePaciente"
        << M{{"EdtNomePaciente", "MARIA"}, {"EdtRespPaciente", "JOSE"}} << R{} << "" << false
        << "EdtNacionalidadePaciente" << M{{"EdtRespPaciente", "JOSE"}};
    QTest::newRow("a minor's stays blank") << "EdtDtNascimentoPaciente" << "01012020" << "EdtNacionalidadePaciente"
        << M{{"EdtNomePaciente", "MARIA"}} << R{} << "" << false << "EdtNacionalidadePaciente"
        << M{{"EdtRespPaciente", ""}};
    // The message is expected to quote the CEP in its formatted form, 99999-999.
    QTest::newRow("unknown CEP, the answer No returns") << "EdtCepPaciente" << "99999999" << "EdtTelCelPaciente"
        << M{} << R{Answer::No} << "99999-999" << true << "EdtCepPaciente" << M{};
    // A known CEP fills the state and municipality labels, and the focus moves on as asked.
    QTest::newRow("known CEP fills state and municipality") << "EdtCepPaciente" << "01001000" << "EdtTelCelPaciente"
        << M{} << R{} << "" << false << "EdtTelCelPaciente" << M{{"PnlUF", "SP"}, {"PnlMunicipioPaciente", "3550308-SAO PAULO"}};
    // clang-format on
}

void TstEntryWindow::saida()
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

    Tela t(*m_home, contextoNovo("11", "AD", false, 11));
    QVERIFY(t.ativa);
    // Preset fields are set through setText, so their own leave rules never run.
    for (auto it = antes.cbegin(); it != antes.cend(); ++it)
        t.w(it.key().toLatin1().constData())->setText(it.value());
    // The answers must be scripted before typing, because the question is asked while the focus
    // leaves the field.
    t.n.script = respostas;
    t.digitarESair(campo.toLatin1().constData(), digitado, receptor.toLatin1().constData());

    // An empty expected message means no message at all. Otherwise exactly one message must
    // contain the text.
    if (mensagem.isEmpty())
        QVERIFY2(t.n.messages.isEmpty(), qPrintable(t.n.texts().join(" | ")));
    else {
        QCOMPARE(t.n.messages.size(), 1);
        QVERIFY2(t.n.contains(mensagem), qPrintable(t.n.texts().join(" | ")));
    }
    QCOMPARE(t.vermelho(campo.toLatin1().constData()), vermelho);
    QCOMPARE(t.foco(), foco);
    for (auto it = depois.cbegin(); it != depois.cend(); ++it) {
        // Trimming removes the trailing space that keeps a duplicate key distinct in the data
        // table.
        const QString nome = it.key().trimmed();
        QWidget *w = t.w<QWidget>(nome.toLatin1().constData());
        // The markers "!enabled" and "!disabled" check the widget's state. Any other value is
        // compared with a label's or line edit's text.
        if (it.value() == QLatin1String("!enabled"))
            QVERIFY2(w->isEnabled(), qPrintable(nome));
        else if (it.value() == QLatin1String("!disabled"))
            QVERIFY2(!w->isEnabled(), qPrintable(nome));
        else if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), it.value());
        else
            QCOMPARE(qobject_cast<QLineEdit *>(w)->text(), it.value());
    }
}

void TstEntryWindow::abertura()
{
    db::Connection &c = m_home->db();
    // A CNS patient's record with an error stored, and a CPF patient's.
    NovoAtendimento porCns = AtendimentoLimpo("21", "AD", false, 21);
    NovoAtendimento porCpf = AtendimentoLimpo("22", "AD", true, 22);
    // The CPF record is stored with an unknown street type, blank birth and end dates, and a
    // quantity that is not a number.
    porCpf.com("CO_CDN_IT_LOGRADOURO", QStringLiteral("999")).com("DT_NASC", QString()).com("DT_FIM", QString());
    porCpf.acoes.first().insert("NO_QUANTIDADE", QStringLiteral("1A"));
    GravarAtendimento(c, porCns);
    GravarAtendimento(c, porCpf);
    // One stored error for record 21 only. The zeroed CPF matches a CNS patient's key.
    c.execute(
        QStringLiteral("INSERT INTO S_ERROS_QOX_AD (NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, "
                       "CO_CPF_PACIENTE, DT_INICIO, TP_INSTRUMENTO, DT_MOVIMENTO, CO_ERRO, DS_DESCRICAO) VALUES "
                       "('21', '202401', :q, :cns, '00000000000', '20240105', 'AD', '202401', '0017', 'TELEFONE')"),
        {{QStringLiteral("q"), kEstab}, {QStringLiteral("cns"), CnsDeTeste(21)}});
    c.commit();

    {
        Tela t(*m_home, contextoGravado(c, porCns));
        QCOMPARE(t.w("EdtCNSCPFPaciente")->text(), CnsDeTeste(21));
        auto *paginas = t.w<QTabWidget>("JAVU_PageControl");
        // A record with a stored error opens on the error page, which lists each error as "code -
        // description".
        QCOMPARE(paginas->currentWidget()->objectName(), QStringLiteral("TbsErro"));
        QCOMPARE(t.w<QPlainTextEdit>("Erros_Memo")->toPlainText(), QStringLiteral("0017 - TELEFONE"));
        QCOMPARE(t.w("EdtNomePaciente")->text(), QStringLiteral("MARIA DA SILVA"));
        QCOMPARE(t.w<QLabel>("PnlMunicipioPaciente")->text(), QStringLiteral("3550308-SAO PAULO"));
        // The one stored action appears as one row in the grid.
        QCOMPARE(t.janela.modeloAcoes()->rowCount(), 1);
    }
    {
        // Blank dates, an unknown street type and a quantity that is no
        // number open as stored, silently; no error page.
        Tela t(*m_home, contextoGravado(c, porCpf));
        QVERIFY2(t.n.messages.isEmpty(), qPrintable(t.n.texts().join(" | ")));
        QCOMPARE(t.w("EdtCNSCPFPaciente")->text(), CpfDeTeste(22));
        QCOMPARE(t.w("edtLogradouro")->text(), QStringLiteral("999"));
        QCOMPARE(t.w("EdtDtNascimentoPaciente")->text(), QStringLiteral("//"));
        // The record has no errors, so the fourth tab stays hidden.
        QVERIFY(!t.w<QTabWidget>("JAVU_PageControl")->isTabVisible(3));
        // Column 2 shows the stored quantity untouched.
        QCOMPARE(t.janela.modeloAcoes()->index(0, 2).data().toString(), QStringLiteral("1A"));
    }
}

void TstEntryWindow::estadosDeAbertura()
{
    db::Connection &c = m_home->db();
    // A record delivered in an earlier processing month, without errors:
    // seen only; Fechar asks nothing while nothing was changed.
    NovoAtendimento antigo = AtendimentoLimpo("31", "AD", false, 31);
    // The competence and movement 202312 are earlier than the 202401 processing month that
    // contextoGravado gives by default.
    antigo.com("DT_COMPETENCIA", QStringLiteral("202312"))
        .com("DT_MOVIMENTO", QStringLiteral("202312"))
        .com("DT_INICIO", QStringLiteral("20231205"));
    GravarAtendimento(c, antigo);
    {
        Tela t(*m_home, contextoGravado(c, antigo));
        QVERIFY(t.ctx.SomenteConsulta);
        // With nothing changed, Fechar closes the window without any question.
        t.clicar("BtnSair");
        QVERIFY(t.n.messages.isEmpty());
        QVERIFY(!t.janela.isVisible());
    }
    {
        // Once something was typed, even such a record asks.
        Tela t(*m_home, contextoGravado(c, antigo));
        t.digitarESair("EdtProtuarioPaciente", "77", "EdtNomePaciente");
        t.n.script = {Answer::No};
        t.clicar("BtnSair");
        QVERIFY(t.n.contains("TODAS AS INFORMAÇÕES SERÃO PERDIDAS. DESEJA REALMENTE SAIR?"));
        // The question defaults to No, so a plain Enter would keep the window.
        QVERIFY(t.n.messages.last().defaultNo);
        QVERIFY(t.janela.isVisible());
    }
    {
        // A continuation: identity locked, ethnicity too.
        capture::ContextoCaptura ctx = contextoGravado(c, antigo);
        // The continuation flag is set on the context before the window is built.
        ctx.AtendimentoContinuidade = true;
        Tela t(*m_home, ctx);
        QVERIFY(!t.ctx.SomenteConsulta);
        for (const char *nome : {"EdtNomePaciente", "EdtSexo", "EdtNacionalidadePaciente", "EdtOrigem"})
            QVERIFY2(!t.w(nome)->isEnabled(), nome);
        // In a continuation the mother's name stays editable while the identity fields are locked.
        QVERIFY(t.w("EdtMaePaciente")->isEnabled());
    }
}

void TstEntryWindow::inclusaoRecusada_data()
{
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QString>("mensagem");
    // The stored action: kProcAd on 10/01/2024, quantity 1, the same professional and CBO.
    QTest::newRow("duplicate") << kProcAd << "10/01/2024"
                               << "2"
                               << "Ação já informada com a mesma data, mesmo CNS Profissional e CBO";
    // The data is checked against the stored action from AtendimentoLimpo. The first row repeats
    // its date, professional and CBO; the second adds a zero quantity next to its positive one.
    QTest::newRow("zero among positives") << kProcAd << "11/01/2024"
                                          << "0"
                                          << "Atendimento que possue ação com quantidade = 0";
}

void TstEntryWindow::inclusaoRecusada()
{
    QFETCH(QString, procedimento);
    QFETCH(QString, data);
    QFETCH(QString, quantidade);
    QFETCH(QString, mensagem);
    db::Connection &c = m_home->db();
    // The static counter gives each data row a fresh record number (41, then 42), because the
    // shared home keeps the record of the previous row.
    static int numero = 40;
    ++numero;
    const NovoAtendimento a = AtendimentoLimpo(QString::number(numero), "AD", false, numero);
    GravarAtendimento(c, a);
    Tela t(*m_home, contextoGravado(c, a));
    // The first click opens inclusion, and the second submits the typed action.
    t.clicar("btnIncluir");
    QCOMPARE(t.janela.estadoAcao(), TFrm_QOX_AD::EstadoAcao::Incluindo);
    t.acao(procedimento, data, quantidade);
    // Clearing the history means only messages from the refused submission are searched.
    t.n.messages.clear();
    t.clicar("btnIncluir");
    QVERIFY2(t.n.contains(mensagem), qPrintable(t.n.texts().join(" | ")));
    // A refusal keeps the inclusion open, with OK and Desistir on the buttons and the typed values
    // in place.
    QCOMPARE(t.janela.estadoAcao(), TFrm_QOX_AD::EstadoAcao::Incluindo);
    QCOMPARE(t.w<QPushButton>("btnIncluir")->text(), QStringLiteral("OK"));
    QCOMPARE(t.w<QPushButton>("BtnLimpar")->text(), QStringLiteral("Desistir"));
    QCOMPARE(t.w("EdtQtdProcedimento")->text(), quantidade);  // nothing typed is lost
    // Only the stored action exists, so nothing was written.
    QCOMPARE(domain::CarregarAcoes(c, chaveDe(a)).size(), 1);
}

void TstEntryWindow::equipePorCompetencia_data()
{
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("coEquipe");
    QTest::addColumn<QString>("coIne");
    QTest::addColumn<QString>("coluna");
    // Competence 201507 shows the area/sequence page: area 34 and sequence 12 are stored as
    // "000000120034" and shown in the grid as "003400000012". Competence 201508 shows the INE
    // page: "101" is stored and shown as "0000000101". Both pages are filled, and only the shown
    // one counts.
    QTest::newRow("201507") << "201507"
                            << "Area_Seq"
                            << "000000120034"
                            << ""
                            << "003400000012";
    QTest::newRow("201508") << "201508"
                            << "INE"
                            << ""
                            << "0000000101"
                            << "0000000101";
}

void TstEntryWindow::equipePorCompetencia()
{
    QFETCH(QString, competencia);
    QFETCH(QString, pagina);
    QFETCH(QString, coEquipe);
    QFETCH(QString, coIne);
    QFETCH(QString, coluna);
    // The record numbers are "57" and "58". The competence also sets the start date, for example
    // 20150705.
    capture::ContextoCaptura ctx = contextoNovo("5" + competencia.right(1), "AD", false, 50, competencia);
    // Both rows are processed in 201508, so only the record's competence picks the page.
    ctx.CompetenciaMovimento = QStringLiteral("201508");
    Tela t(*m_home, ctx);
    QCOMPARE(t.w<QStackedWidget>("NbEquipe")->currentWidget()->objectName(), pagina);
    t.clicar("btnIncluir");
    // The action date falls in the competence month, for example "10/07/2015".
    t.acao(kProcAd, "10/" + competencia.right(2) + "/" + competencia.left(4), "1");
    t.w("EdtArea")->setText("34");
    t.w("EdtSequencia")->setText("12");
    t.w("EdtIne")->setText("101");
    t.clicar("btnIncluir");  // the check's question and the confirmation are answered yes
    // Returning to Ocioso means the action was accepted and stored.
    QCOMPARE(t.janela.estadoAcao(), TFrm_QOX_AD::EstadoAcao::Ocioso);
    const QList<domain::LinhaAcao> acoes = domain::CarregarAcoes(m_home->db(), t.ctx.TREGISTRO_AD.chave());
    QCOMPARE(acoes.size(), 1);
    QCOMPARE(acoes.first().acao.CO_EQUIPE.trimmed(), coEquipe);
    QCOMPARE(acoes.first().acao.CO_INE.trimmed(), coIne);
    QCOMPARE(t.janela.modeloAcoes()->index(0, 3).data().toString(), coluna);
}

void TstEntryWindow::psiSemCidNaAcao()
{
    capture::ContextoCaptura ctx = contextoNovo("61", "PSI", false, 61);
    // PSI records show the drugs group and the INE page.
    ctx.ServicoPsiAtivo = true;
    Tela t(*m_home, ctx);
    QVERIFY(!t.w<QWidget>("GpbDrogas")->isHidden());
    QCOMPARE(t.w<QStackedWidget>("NbEquipe")->currentWidget()->objectName(), QStringLiteral("INE"));
    // The CID field is reached on the second tab.
    t.w<QTabWidget>("JAVU_PageControl")->setCurrentIndex(1);
    t.digitarESair("EdtCIDPrincipal1", "A00", "EdtCIDCausas");
    // The action's CID field mirrors the header CID and stays locked, even while an action is
    // being included.
    QCOMPARE(t.w("EdtCIDPrincipal2")->text(), QStringLiteral("A00"));  // the header's CID, shown
    QVERIFY(!t.w("EdtCIDPrincipal2")->isEnabled());
    t.clicar("btnIncluir");
    QVERIFY(!t.w("EdtCIDPrincipal2")->isEnabled());
    t.acao(kProcPsi, "10/01/2024", "1");
    t.clicar("btnIncluir");
    const QList<domain::LinhaAcao> acoes = domain::CarregarAcoes(m_home->db(), t.ctx.TREGISTRO_AD.chave());
    QCOMPARE(acoes.size(), 1);
    // The CID is shown but not written to the action row.
    QCOMPARE(acoes.first().acao.CO_CID_PRINCIPAL.trimmed(), QString());
    QCOMPARE(acoes.first().acao.FL_LOCAL_REALIZACAO.trimmed(), QStringLiteral("C"));
}

void TstEntryWindow::procedimentoDeOutroInstrumento()
{
    Tela t(*m_home, contextoNovo("71", "AD", false, 71));
    t.clicar("btnIncluir");
    // A PSI procedure typed on an AD record is refused when the field is left.
    t.digitarESair("EdtAcao", kProcPsi, "NedtDtRealizacao");
    QVERIFY2(t.n.contains("Procedimento não admitido para o instrumento AD"), qPrintable(t.n.texts().join(" | ")));
    QCOMPARE(t.foco(), QStringLiteral("EdtAcao"));  // no answer lets it go
    QVERIFY(t.vermelho("EdtAcao"));
}

void TstEntryWindow::falhasInjetadas()
{
    // A separate home is used because the injected failures would otherwise break every later test
    // on the shared one.
    TestHome home;
    db::Connection &c = home.db();
    SemearFatiaKit(c);
    const NovoAtendimento a = AtendimentoLimpo("81", "AD", false, 81);
    GravarAtendimento(c, a);
    // From here on, updates and deletions on the action table fail, while inserts still work.
    FalharEm(c, "S_QOX_AD_ACOES", "UPDATE");
    FalharEm(c, "S_QOX_AD_ACOES", "DELETE");
    {
        Tela t(home, contextoGravado(c, a));
        // A second action, then a failing change of it: only that change is undone.
        t.clicar("btnIncluir");
        t.acao(kProcAd, "12/01/2024", "1");
        t.clicar("btnIncluir");
        QCOMPARE(t.janela.modeloAcoes()->rowCount(), 2);
        // The second row, which was just added, is selected.
        t.w<QTableView>("GrdProcedimento")->setCurrentIndex(t.janela.modeloAcoes()->index(1, 0));
        t.clicar("BtnAlterar");
        QCOMPARE(t.janela.estadoAcao(), TFrm_QOX_AD::EstadoAcao::Alterando);
        t.w("EdtQtdProcedimento")->setText("3");
        t.n.messages.clear();
        t.clicar("BtnAlterar");
        // The message starts with the text and a carriage return, and the change mode stays open
        // with the typed value.
        QVERIFY2(t.n.contains("Erro ao atualizar ação \r"), qPrintable(t.n.texts().join(" | ")));
        QCOMPARE(t.janela.estadoAcao(), TFrm_QOX_AD::EstadoAcao::Alterando);
        QCOMPARE(t.w("EdtQtdProcedimento")->text(), QStringLiteral("3"));
        // The failed change is given up before the deletion is tried.
        t.clicar("BtnLimpar");
        // A failing deletion says no success and keeps the row.
        t.n.messages.clear();
        t.clicar("BtnExcluir");
        QVERIFY(t.n.contains("Erro ao excluir ação \r"));
        QVERIFY(!t.n.contains("Registro excluído com sucesso !!!"));
        QCOMPARE(t.janela.modeloAcoes()->rowCount(), 2);
        // Saving the header still succeeds, because header writes are not yet made to fail.
        t.clicar("BtnGravar");
        QVERIFY2(t.n.contains("ATENDIMENTO GRAVADO COM SUCESSO!"), qPrintable(t.n.texts().join(" | ")));
        QVERIFY(!t.janela.isVisible());
    }
    // Both actions were committed with the record, as another program sees it.
    QCOMPARE(ContarNoBancoDaPasta(home.path(), "SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE NU_ATENDIMENTO = '81'"), 2);

    // A failing header write commits nothing and keeps the window as it was.
    FalharEm(c, "S_QOX_AD", "INSERT");
    Tela t(home, contextoNovo("82", "AD", false, 82));
    t.w("EdtNomePaciente")->setText("ANA");
    t.clicar("btnIncluir");
    t.acao(kProcAd, "12/01/2024", "1");
    t.clicar("btnIncluir");
    t.n.messages.clear();
    t.clicar("BtnGravar");
    QVERIFY(t.n.contains("ERRO AO GRAVAR ATENDIMENTO!\r\n"));
    QVERIFY(!t.n.contains("ATENDIMENTO GRAVADO COM SUCESSO!"));
    QVERIFY(t.janela.isVisible());
    QCOMPARE(t.w("EdtNomePaciente")->text(), QStringLiteral("ANA"));
    QCOMPARE(t.janela.modeloAcoes()->rowCount(), 1);
    // Neither the header nor its action reached the database.
    QCOMPARE(ContarNoBancoDaPasta(home.path(), "SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE NU_ATENDIMENTO = '82'"), 0);
}

void TstEntryWindow::gravarPacienteNovoPorCpf()
{
    db::Connection &c = m_home->db();
    Tela t(*m_home, contextoNovo("91", "AD", true, 91));
    // A CPF patient's key fills the identity field with the CPF.
    QCOMPARE(t.w("EdtCNSCPFPaciente")->text(), CpfDeTeste(91));
    // A clean record, as typed.
    const QMap<QString, QString> campos{{"EdtNomePaciente", "MARIA DA SILVA"},
                                        {"EdtSexo", "F"},
                                        {"EdtDtNascimentoPaciente", "01/01/1950"},
                                        {"EdtNacionalidadePaciente", "010"},
                                        {"EdtRacaCor", "01"},
                                        {"EdtMaePaciente", "ANA DA SILVA"},
                                        {"EdtRespPaciente", "JOSE DA SILVA"},
                                        {"edtLogradouro", "081"},
                                        {"EdtEnderecoPaciente", "RUA A"},
                                        {"EdtNumeroPaciente", "10"},
                                        {"edtBairro", "CENTRO"},
                                        {"EdtTelCelPaciente", "11999999999"},
                                        {"EdtSituacaoRua", "N"},
                                        {"EdtOrigem", "01"},
                                        {"EdtDestino", "00"},
                                        {"EdtCIDPrincipal1", "A00"},
                                        {"EdtCESF", "N"}};
    // The fields are set without their rules. Only the CEP on the next line is typed and left,
    // which fills the state and municipality.
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        t.w(it.key().toLatin1().constData())->setText(it.value());
    t.digitarESair("EdtCepPaciente", "01001000", "EdtTelCelPaciente");
    t.clicar("btnIncluir");
    t.acao(kProcAd, "10/01/2024", "1");
    t.w("EdtIne")->setText("0000000101");
    // The first entry of each combo is chosen explicitly.
    t.w<QComboBox>("CbServico")->setCurrentIndex(0);
    t.w<QComboBox>("CbClassificacao")->setCurrentIndex(0);
    t.clicar("btnIncluir");
    QCOMPARE(t.janela.estadoAcao(), TFrm_QOX_AD::EstadoAcao::Ocioso);
    t.clicar("BtnGravar");
    QVERIFY2(t.n.contains("ATENDIMENTO GRAVADO COM SUCESSO!"), qPrintable(t.n.texts().join(" | ")));
    QVERIFY(t.ctx.Gravado);

    const QString onde = QStringLiteral(" WHERE NU_ATENDIMENTO = '91'");
    QCOMPARE(texto(c, "SELECT CO_CNS_PACIENTE FROM S_QOX_AD" + onde), domain::kCnsZerado);
    // The municipality is stored with six digits, so the label "3550308-SAO PAULO" becomes
    // "355030".
    QCOMPARE(texto(c, "SELECT CO_MUNICIPIO FROM S_QOX_AD" + onde), QStringLiteral("355030"));
    QCOMPARE(texto(c, "SELECT FL_USUARIO_DROGA FROM S_QOX_AD" + onde), QStringLiteral("N"));
    // LIST over no error rows gives NULL, which texto turns into an empty string.
    QCOMPARE(texto(c, "SELECT LIST(CO_ERRO) FROM S_ERROS_QOX_AD" + onde), QString());
    QCOMPARE(texto(c, "SELECT FL_ERRO FROM S_QOX_AD" + onde), QStringLiteral("N"));
    // Saving also registers the CPF in CADCNS with the zeroed CNS.
    QCOMPARE(texto(c, "SELECT CNS FROM CADCNS WHERE CPF = '" + CpfDeTeste(91) + "'"), domain::kCnsZerado);
}

void TstEntryWindow::pendenciasEFechar()
{
    db::Connection &c = m_home->db();
    NovoAtendimento a = AtendimentoLimpo("95", "AD", false, 95);
    // A blank mobile number and sex "X" give the record pending issues.
    a.com("NO_TEL_CEL", QString()).com("SG_SEXO", QStringLiteral("X"));
    GravarAtendimento(c, a);
    {
        Tela t(*m_home, contextoGravado(c, a));
        t.clicar("BtnPendencias");
        // The message must name issue 0334, and the error page opens with the entries listed.
        QVERIFY2(t.n.contains("0334"), qPrintable(t.n.texts().join(" | ")));
        QVERIFY(t.w<QPlainTextEdit>("Erros_Memo")->toPlainText().contains(" - "));
        QCOMPARE(t.w<QTabWidget>("JAVU_PageControl")->currentWidget()->objectName(), QStringLiteral("TbsErro"));
        QVERIFY(t.vermelho("EdtSexo"));
        // Checking the pending issues writes error rows for the record.
        QVERIFY(contar(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD WHERE NU_ATENDIMENTO = '95'") > 0);
        t.clicar("BtnSair");  // yes: everything is given up
        QVERIFY(!t.janela.isVisible());
    }
    // After leaving, the error rows are gone both on this connection and in the folder's database.
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD WHERE NU_ATENDIMENTO = '95'"), 0);
    QCOMPARE(ContarNoBancoDaPasta(m_home->path(), "SELECT COUNT(*) FROM S_ERROS_QOX_AD WHERE NU_ATENDIMENTO = '95'"),
             0);
}

void TstEntryWindow::excluirAtendimento()
{
    db::Connection &c = m_home->db();
    // A CPF patient's record and a CNS patient's sharing every other key column.
    NovoAtendimento porCpf = AtendimentoLimpo("96", "AD", true, 96);
    NovoAtendimento porCns = AtendimentoLimpo("96", "AD", false, 96);
    GravarAtendimento(c, porCpf);
    GravarAtendimento(c, porCns);
    {
        // No, with something typed: the window stays.
        Tela t(*m_home, contextoGravado(c, porCpf));
        // Typing marks the window as changed, so answering No keeps it open.
        t.digitarESair("EdtProtuarioPaciente", "5", "EdtNomePaciente");
        t.n.script = {Answer::No};
        t.clicar("BtnExcluirAtendimento");
        QVERIFY(t.n.contains("Confirma a exclusão do registro"));
        QCOMPARE(t.n.messages.first().caption, QStringLiteral("Exclusão de Atendimento Domiciliar"));
        QVERIFY(t.janela.isVisible());
        t.n.script = {Answer::Yes};
        t.clicar("BtnExcluirAtendimento");
        QVERIFY(t.n.contains("Registro excluído com sucesso !!!"));
        QVERIFY(!t.janela.isVisible());
    }
    // Only the CPF record was deleted. The CNS record and its one action remain.
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE NU_ATENDIMENTO = '96'"), 1);
    QCOMPARE(texto(c, "SELECT CO_CNS_PACIENTE FROM S_QOX_AD WHERE NU_ATENDIMENTO = '96'"), CnsDeTeste(96));
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE NU_ATENDIMENTO = '96'"), 1);
    {
        // No, with nothing unsaved: it closes.
        Tela t(*m_home, contextoGravado(c, porCns));
        // With nothing changed, even a No closes the window.
        t.n.script = {Answer::No};
        t.clicar("BtnExcluirAtendimento");
        QVERIFY(!t.janela.isVisible());
    }
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE NU_ATENDIMENTO = '96'"), 1);
}

void TstEntryWindow::teclas_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    // Names are upper-cased and lose the at sign and accented letters, e-mail keeps its
    // punctuation, quantity keeps digits only, and the procedure keeps its case.
    QTest::newRow("name: at sign and accent dropped") << "EdtNomePaciente"
                                                      << "jo@é s"
                                                      << "JO S";
    QTest::newRow("e-mail keeps its address") << "edtEmail"
                                              << "a@b.c-d_e"
                                              << "A@B.C-D_E";
    QTest::newRow("quantity: digits only") << "EdtQtdProcedimento"
                                           << "1x2"
                                           << "12";
    QTest::newRow("the procedure keeps its case") << "EdtAcao"
                                                  << "ab1"
                                                  << "ab1";
}

void TstEntryWindow::teclas()
{
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    Tela t(*m_home, contextoNovo("97", "AD", false, 97));
    // Inclusion is opened so that the action fields accept input.
    t.clicar("btnIncluir");
    QLineEdit *e = t.w(campo.toLatin1().constData());
    // Typed, key by key (a letter no key names arrives as its text).
    e->setFocus();
    // ASCII characters go through keyClick. Others, such as 'é', are sent as a raw key press with
    // key 0 that carries only the text.
    for (QChar ch : texto) {
        if (ch.unicode() < 128) {
            QTest::keyClick(e, ch.toLatin1());
        } else {
            QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &tecla);
        }
    }
    QCOMPARE(e->text(), esperado);
    // Pasted: the same rule.
    e->clear();
    // insert skips key events, so this checks that pasted text is filtered by the same rule.
    e->insert(texto);
    QCOMPARE(e->text(), esperado);
}

void TstEntryWindow::saidasDaJanela()
{
    Tela t(*m_home, contextoNovo("98", "AD", false, 98));
    QCOMPARE(t.janela.windowTitle(), QStringLiteral("Atendimento Domiciliar"));
    // Alt+F4 is refused with a message, and neither Escape nor close() hides the window.
    QTest::keyClick(t.w("EdtNomePaciente"), Qt::Key_F4, Qt::AltModifier);
    QVERIFY(t.n.contains("Clique em Sair para sair do programa"));
    QTest::keyClick(t.w("EdtNomePaciente"), Qt::Key_Escape);
    t.janela.close();
    QVERIFY(t.janela.isVisible());

    // Enter moves to the next field.
    t.w("EdtProtuarioPaciente")->setFocus();
    // Return on a field moves the focus to the next field.
    QTest::keyClick(t.w("EdtProtuarioPaciente"), Qt::Key_Return);
    QCOMPARE(t.foco(), QStringLiteral("EdtNomePaciente"));

    // The card page, at its constant https address.
    CapturaUrl captura;
    // Opening https addresses is routed to captura instead of a browser, and the handler is
    // removed right after the click.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &captura, "abrir");
    t.w<QPushButton>("BtnCartao")->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(captura.url.scheme(), QStringLiteral("https"));
    QVERIFY(captura.url.path().endsWith(QStringLiteral("/novocartao/")));

    // Leaving by Fechar gives everything up after its question.
    t.n.messages.clear();
    t.n.script = {Answer::Yes};
    t.clicar("BtnSair");
    // Exactly one message is shown, the question, and the Yes answer closes the window.
    QCOMPARE(t.n.messages.size(), 1);
    QVERIFY(!t.janela.isVisible());
}

QTEST_MAIN(TstEntryWindow)
#include "tst_entrywindow.moc"

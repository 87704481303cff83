// The care-record list, the creation of records from it and the patient
// consultation, driven offscreen over a scratch database.
#include "JanelasTeste.h"
#include "support/CareRecords.h"
#include "support/Documentos.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "ui/app/FrmPrincipal.h"
#include "ui/capture/FrmListaAcoes.h"
#include "ui/capture/Frm_QOX_AD.h"
#include "ui/capture/Frm_QOX_AD_CONSULTA.h"
#include "ui/capture/ModeloLista.h"
#include "ui/reference/FrmLocalizar.h"

#include "core/app/Configuration.h"
#include "core/app/Operators.h"
#include "core/domain/CareRecordKey.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using base::Answer;

namespace {

int contar(db::Connection &c, const QString &sql)
{
    const db::Value v = c.scalar(sql);
    return std::holds_alternative<qint64>(v) ? int(std::get<qint64>(v)) : -1;
}

// A record of the list's tests.
void gravar(GravadorAtendimentos &g, const QString &numero, const QString &mes, const QString &nome, int paciente,
            const QString &erro = QStringLiteral("N"), int acoes = 1, const QString &instrumento = QStringLiteral("AD"),
            const QString &fim = QString())
{
    NovoAtendimento a = AtendimentoChave(numero, mes, kEstab, CnsDeTeste(paciente), mes + "05", instrumento);
    a.com("NM_PACIENTE", nome).com("FL_ERRO", erro).com("CO_CPF_PACIENTE", domain::kCpfZerado);
    if (!fim.isEmpty())
        a.com("DT_FIM", fim);
    for (int i = 0; i < acoes; ++i)
        a.acao({{"CO_ACAO", "0301050074"}, {"DT_REALIZACAO", mes + QStringLiteral("%1").arg(10 + i)}});
    g.gravar(a);
}

// The list of an instrument, shown and active.
struct Lista {
    Lista(TestHome &home, const QString &instrumento) : janela(*home.dm, home.session)
    {
        home.session.InstrumentoAtual = instrumento;
        janela.show();
        janela.activateWindow();
        ativa = QTest::qWaitForWindowActive(&janela);
    }
    template <typename T = QLineEdit> T *w(const char *nome) { return filho<T>(&janela, nome); }
    QStringList nomes()
    {
        QStringList out;
        for (int r = 0; r < janela.modelo()->rowCount(); ++r)
            out << janela.modelo()->index(r, domain::ColNome).data().toString();
        return out;
    }
    // Types the key as a clerk does, each field left for the next.
    void chave(const QString &mes, const QString &quex, const QString &id, const QString &inicio)
    {
        const std::pair<const char *, QString> campos[] = {{"MskCMPT", mes},
                                                           {"NedQUEXExecutante", quex},
                                                           {"EdtCNSCPFPaciente", id},
                                                           {"EdtDtInicioAtendimento", inicio}};
        for (const auto &[nome, texto] : campos) {
            QLineEdit *e = w(nome);
            e->setFocus();
            e->clear();
            QTest::keyClicks(e, texto);
        }
        w<QPushButton>("BtnLocalizar")->setFocus();
    }
    TFrmListaAcoes janela;
    bool ativa = false;
};

}  // namespace

class TstListWindow : public QObject {
    Q_OBJECT

private slots:
    void peloMenuPrincipal();
    void listaDoMes();
    void filtros_data();
    void filtros();
    void ordenacao();
    void loteAoMostrar();
    void checagensDeInclusao_data();
    void checagensDeInclusao();
    void incluirAdNovo();
    void continuidadeAd();
    void incluirPsi();
    void excluirComErros();
    void consultaDePaciente();
};

// From the main menu: each instrument's item opens its list, "Paciente" the
// consultation; a new record keyed there is listed when the list comes back.
void TstListWindow::peloMenuPrincipal()
{
    TestHome home;
    // The configuration is written to the scratch database before the main window is built and
    // started.
    app::GravarConfiguracao(home.db(), true, true);
    TFrmPrincipal w(*home.dm, home.session);
    w.show();
    // The master user's sign-in is set up before iniciar, and QVERIFY stops the test at once if
    // iniciar returns false, since nothing after it could reach the menu.
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    QString titulo, nome, cpf;
    int linhas = -1;
    // The handlers only record what they see into locals. Each menu trigger runs its window
    // modally and returns when the window closes, so the QCOMPAREs after a trigger read what the
    // handlers captured. The inner handlers are registered before the click or done that makes
    // their window appear.
    quandoJanela<TFrmListaAcoes>([&](TFrmListaAcoes *l) {
        titulo = l->windowTitle();
        quandoJanela<TFrm_QOX_AD>([](TFrm_QOX_AD *e) {
            filho<QLineEdit>(e, "EdtNomePaciente")->setText(QStringLiteral("PELO MENU"));
            filho<QPushButton>(e, "BtnGravar")->click();
        });
        // The key is set with setText, with no focus changes, and the month field keeps the value
        // the list opened with.
        filho<QLineEdit>(l, "NedQUEXExecutante")->setText(kEstab);
        filho<QLineEdit>(l, "EdtCNSCPFPaciente")->setText(CnsDeTeste(61));
        filho<QLineEdit>(l, "EdtDtInicioAtendimento")->setText(QStringLiteral("05/01/2024"));
        filho<QPushButton>(l, "BtnIncluir")->click();
        // Back from the entry window the list is still open, showing the new record.
        quandoJanela<TFrmListaAcoes>([&](TFrmListaAcoes *lista) {
            linhas = lista->modelo()->rowCount();
            nome = lista->modelo()->linha(0).NM_PACIENTE;
            cpf = lista->modelo()->linha(0).CO_CPF_PACIENTE;
            // Accepting the reopened list ends the nested run, so the trigger on the menu action
            // returns.
            lista->done(QDialog::Accepted);
        });
    });
    // The ordering checked by the asserts below depends on this trigger blocking until every
    // nested window has closed.
    w.menuAction(QStringLiteral("ServiodeAtenoDomiciliar21"))->trigger();
    QCOMPARE(titulo, QStringLiteral("Módulo Quiral - Atenção Domiciliar "));
    QCOMPARE(linhas, 1);
    QCOMPARE(nome, QStringLiteral("PELO MENU"));
    // The entry window never set a CPF, so the stored record carries the zeroed CPF.
    QCOMPARE(cpf, domain::kCpfZerado);
    quandoJanela<TFrmListaAcoes>([&](TFrmListaAcoes *l) {
        titulo = l->windowTitle();
        l->done(QDialog::Accepted);
    });
    w.menuAction(QStringLiteral("AtendimentoPsicossocial1"))->trigger();
    QCOMPARE(titulo, QStringLiteral("Módulo Quiral - Psicossocial"));
    quandoJanela<TFrm_QOX_AD_CONSULTA>([&](TFrm_QOX_AD_CONSULTA *c) {
        titulo = c->windowTitle();
        c->done(QDialog::Accepted);
    });
    w.menuAction(QStringLiteral("Paciente1"))->trigger();
    QCOMPARE(titulo, QStringLiteral("Consulta Dados de Identificação de Pacientes"));
}

// Four records, of which only ANA and BRUNO are AD records in the processing month. CARLA is in
// 202312 and DORA is a PSI record, so the list, the count label and the month field all reflect
// the single month 01/2024.
void TstListWindow::listaDoMes()
{
    TestHome home;
    {
        GravadorAtendimentos g(home.db());
        gravar(g, "1", "202401", "BRUNO", 1, "N", 2);
        gravar(g, "2", "202401", "ANA", 2, "N", 0);
        gravar(g, "3", "202312", "CARLA", 3);
        gravar(g, "4", "202401", "DORA", 4, "N", 1, "PSI");
        // Committed inside the block, so the writer goes out of scope only after its rows are
        // visible to the list's own reads.
        home.db().commit();
    }
    Lista l(home, "AD");
    QVERIFY(l.ativa);
    QCOMPARE(l.janela.windowTitle(), QStringLiteral("Módulo Quiral - Atenção Domiciliar "));
    QCOMPARE(l.nomes(), (QStringList{"ANA", "BRUNO"}));
    QCOMPARE(l.w<QLabel>("LblQuantidade")->text(), QStringLiteral("2"));
    // With no key typed, the month field opens on the processing month, which the four
    // blank-fields filter row also relies on.
    QCOMPARE(l.w("MskCMPT")->text(), QStringLiteral("01/2024"));
    // The first record (ANA) has no action: red; BRUNO's two actions show when chosen.
    QCOMPARE(l.janela.modelo()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    QCOMPARE(l.janela.modelo()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    auto *grade = l.w<QTableView>("DBGrid1");
    // Making BRUNO's row current fills GrdProcedimento with that record's actions. The two actions
    // come from gravar's acoes = 2, dated the 10th and the 11th.
    grade->setCurrentIndex(l.janela.modelo()->index(1, 0));
    QCOMPARE(l.w<QTableView>("GrdProcedimento")->model()->rowCount(), 2);
    // A pasted apostrophe or percent sign in a key field keeps the digits only.
    l.w("NedQUEXExecutante")->insert(QStringLiteral("12'3%4"));
    QCOMPARE(l.w("NedQUEXExecutante")->text(), QStringLiteral("1234"));
}

// Each row gives the month and patient typed, the radio button to click, the names expected in
// list order, and whether Excluir ends up enabled.
void TstListWindow::filtros_data()
{
    QTest::addColumn<QString>("mes");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QStringList>("nomes");
    QTest::addColumn<bool>("excluir");
    QTest::newRow("a patient of every month")
        << "" << CnsDeTeste(2) << "RdbTodos" << QStringList{"ANA", "ANA"} << false;
    QTest::newRow("all four blank: the processing month") << ""
                                                          << ""
                                                          << "RdbTodos" << QStringList{"ANA", "BRUNO", "EVA"} << false;
    QTest::newRow("without errors, not the blank mark") << "01/2024"
                                                        << ""
                                                        << "RdbSemErros" << QStringList{"BRUNO"} << false;
    QTest::newRow("with errors opens Excluir") << "01/2024"
                                               << ""
                                               << "RdbComErros" << QStringList{"ANA"} << true;
}

// The records cover each FL_ERRO mark used by the filter rows, "N", "S" and empty, and one month
// outside the processing month.
void TstListWindow::filtros()
{
    QFETCH(QString, mes);
    QFETCH(QString, id);
    QFETCH(QString, radio);
    QFETCH(QStringList, nomes);
    QFETCH(bool, excluir);
    TestHome home;
    {
        GravadorAtendimentos g(home.db());
        gravar(g, "1", "202401", "BRUNO", 1, "N");
        gravar(g, "2", "202401", "ANA", 2, "S");
        gravar(g, "3", "202312", "ANA", 2, "N");
        gravar(g, "5", "202401", "EVA", 5, "");
        home.db().commit();
    }
    Lista l(home, "AD");
    l.chave(mes, "", id, "");
    // Only the month is typed through chave here, so focus is moved back into it and then out
    // again to make it lose focus. Those focus changes are what run the filter.
    l.w<QWidget>("MskCMPT")->setFocus();  // back into the month, then out of it: the filter runs
    l.w<QWidget>("NedQUEXExecutante")->setFocus();
    // RdbTodos is the state the list starts in, so clicking it is skipped.
    if (radio != QLatin1String("RdbTodos"))
        l.w<QRadioButton>(radio.toLatin1().constData())->click();
    QCOMPARE(l.nomes(), nomes);
    // The count label must agree with the number of rows the model holds after the filter.
    QCOMPARE(l.w<QLabel>("LblQuantidade")->text(), QString::number(nomes.size()));
    QCOMPARE(l.w<QPushButton>("BtnExcluir")->isEnabled(), excluir);
}

// The three records fall in three different months, so sorting by name and sorting by month give
// different orders.
void TstListWindow::ordenacao()
{
    TestHome home;
    {
        GravadorAtendimentos g(home.db());
        gravar(g, "1", "202401", "BRUNO", 1);
        gravar(g, "2", "202312", "ANA", 2);
        gravar(g, "3", "202311", "CARLA", 3);
        home.db().commit();
    }
    Lista l(home, "AD");
    // A cleared month and a click on Localizar list every month, and the first listing is in name
    // order.
    l.w("MskCMPT")->clear();
    l.w<QPushButton>("BtnLocalizar")->click();
    QCOMPARE(l.nomes(), (QStringList{"ANA", "BRUNO", "CARLA"}));
    // The direction is the run's: each click reverses it, whatever the column.
    TFrmListaAcoes::s_ordemAscendente = false;
    QHeaderView *titulos = l.w<QTableView>("DBGrid1")->horizontalHeader();
    emit titulos->sectionClicked(domain::ColCompetencia);
    QCOMPARE(l.nomes(), (QStringList{"CARLA", "ANA", "BRUNO"}));
    emit titulos->sectionClicked(domain::ColCompetencia);
    QCOMPARE(l.nomes(), (QStringList{"BRUNO", "ANA", "CARLA"}));
    emit titulos->sectionClicked(domain::ColNome);
    QCOMPARE(l.nomes(), (QStringList{"ANA", "BRUNO", "CARLA"}));
    QCOMPARE(l.w<QLabel>("LblQuantidade")->text(), QStringLiteral("3"));
}

// 1000 action-less records, named P0000 to P0999, all in one month.
void TstListWindow::loteAoMostrar()
{
    TestHome home;
    {
        GravadorAtendimentos g(home.db());
        for (int i = 0; i < 1000; ++i)
            gravar(g, QString::number(i + 1), "202401", QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), i + 1,
                   "N", 0);
        home.db().commit();
    }
    Lista l(home, "AD");
    // The short wait lets the events queued at show time run before the batch counter is read.
    QTest::qWait(50);
    // Showing the list reads at most two batches, while the count label still reports all 1000
    // rows. So the total comes from a count and not from the rows already loaded.
    QVERIFY2(l.janela.modelo()->lotesLidos() <= 2, qPrintable(QString::number(l.janela.modelo()->lotesLidos())));
    QCOMPARE(l.w<QLabel>("LblQuantidade")->text(), QStringLiteral("1000"));
}

// Each row breaks one key field, blank or not a real date, and gives the one expected warning and
// the widget that should get focus. An empty foco skips the focus check. Examples: month 13/2024
// is no real month, 31/02/2024 is no real day, and admission 05/01/2024 falls after month 12/2023.
void TstListWindow::checagensDeInclusao_data()
{
    QTest::addColumn<QString>("mes");
    QTest::addColumn<QString>("quex");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    const QString cns = CnsDeTeste(9);
    QTest::newRow("month") << "" << kEstab << cns << "05/01/2024"
                           << "MÊS DE ATENDIMENTO NÃO PREENCHIDO!"
                           << "MskCMPT";
    QTest::newRow("QUEX") << "01/2024"
                          << "" << cns << "05/01/2024"
                          << "QUEX NÃO PREENCHIDO!"
                          << "NedQUEXExecutante";
    QTest::newRow("patient") << "01/2024" << kEstab << ""
                             << "05/01/2024"
                             << "CNS/CPF NÃO PREENCHIDO!"
                             << "EdtCNSCPFPaciente";
    QTest::newRow("start") << "01/2024" << kEstab << cns << ""
                           << "DATA DE ADMISSÃO NÃO PREENCHIDA!"
                           << "EdtDtInicioAtendimento";
    QTest::newRow("no such month") << "13/2024" << kEstab << cns << "05/01/2024"
                                   << "Data inválida"
                                   << "MskCMPT";
    QTest::newRow("no such day") << "02/2024" << kEstab << cns << "31/02/2024"
                                 << "Data inválida"
                                 << "EdtDtInicioAtendimento";
    QTest::newRow("start after the month") << "12/2023" << kEstab << cns << "05/01/2024"
                                           << "MÊS DA ADMISSÃO DEVE SER INFERIOR OU IGUAL AO MÊS DE ATENDIMENTO"
                                           << "";
}

void TstListWindow::checagensDeInclusao()
{
    QFETCH(QString, mes);
    QFETCH(QString, quex);
    QFETCH(QString, id);
    QFETCH(QString, inicio);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    TestHome home;
    Lista l(home, "AD");
    l.w("MskCMPT")->setText(mes);
    l.w("NedQUEXExecutante")->setText(quex);
    l.w("EdtCNSCPFPaciente")->setText(id);
    l.w("EdtDtInicioAtendimento")->setText(inicio);
    // Messages raised while the window opened are dropped, so only what Incluir raises is
    // compared.
    home.notifier.messages.clear();
    l.w<QPushButton>("BtnIncluir")->click();
    // Exactly one message is expected, so a check that also raised a second warning would fail
    // here.
    QCOMPARE(home.notifier.texts(), QStringList{mensagem});
    QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("AVISO"));
    if (!foco.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
    // Every failed check returns before an attendance number is drawn from the sequence table.
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_CTR_SEQUENCIAL"), 0);  // no number drawn
}

void TstListWindow::incluirAdNovo()
{
    TestHome home;
    Lista l(home, "AD");
    const QString cns = CnsDeTeste(21);
    l.chave("01/2024", kEstab, cns, "05/01/2024");
    // "No": nothing opens and no number is drawn.
    home.notifier.messages.clear();
    // The scripted notifier answers the first question with No.
    home.notifier.script = {Answer::No};
    l.w<QPushButton>("BtnIncluir")->click();
    QVERIFY(home.notifier.contains("Registro não encontrado\rDeseja incluir ?"));
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_CTR_SEQUENCIAL"), 0);
    // "Yes": the entry window on an empty record with number 1, then Gravar.
    bool aberta = false;
    quandoJanela<TFrm_QOX_AD>([&](TFrm_QOX_AD *e) {
        aberta = true;
        // The list is hidden while the entry window is open, and the visibility check after the
        // click shows it again.
        QVERIFY(!l.janela.isVisible());
        QCOMPARE(filho<QLineEdit>(e, "EdtCNSCPFPaciente")->text(), cns);
        filho<QLineEdit>(e, "EdtNomePaciente")->setText(QStringLiteral("NOVA PACIENTE"));
        filho<QPushButton>(e, "BtnGravar")->click();
    });
    l.w<QPushButton>("BtnIncluir")->click();
    QVERIFY(aberta);
    QVERIFY(l.janela.isVisible());
    QVERIFY(home.notifier.contains("ATENDIMENTO GRAVADO COM SUCESSO!"));
    QCOMPARE(l.nomes(), QStringList{"NOVA PACIENTE"});
    // The first record of an empty database gets number 1. The second gets 2, which the count for
    // NU_ATENDIMENTO = '2' checks below.
    QCOMPARE(l.janela.modelo()->linha(0).NU_ATENDIMENTO, QStringLiteral("1"));
    QCOMPARE(l.janela.modelo()->linha(0).CO_CPF_PACIENTE, domain::kCpfZerado);
    // The next record of the year gets 2; a registered patient starts it
    // with the registry's data.
    home.db().execute(QStringLiteral("INSERT INTO CADCNS (CNS, CPF, NOME, TEL_RES, LOGPCN) VALUES (:cns, "
                                     "'00000000000', 'DO CADASTRO', '1133334444', 'RUA DO CADASTRO')"),
                      {{QStringLiteral("cns"), CnsDeTeste(22)}});
    home.db().commit();
    QStringList doCadastro;
    quandoJanela<TFrm_QOX_AD>([&](TFrm_QOX_AD *e) {
        for (const char *campo : {"EdtNomePaciente", "EdtTelResPaciente", "EdtEnderecoPaciente"})
            doCadastro << filho<QLineEdit>(e, campo)->text();
        filho<QLineEdit>(e, "EdtNomePaciente")->setText(QStringLiteral("OUTRA"));
        filho<QPushButton>(e, "BtnGravar")->click();
    });
    l.chave("01/2024", kEstab, CnsDeTeste(22), "05/01/2024");
    l.w<QPushButton>("BtnIncluir")->click();
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_QOX_AD WHERE NU_ATENDIMENTO = '2'"), 1);
    QCOMPARE(doCadastro, (QStringList{"DO CADASTRO", "1133334444", "RUA DO CADASTRO"}));
    // The key of a stored open record: it is the open attendance.
    home.notifier.messages.clear();
    // The key of NOVA PACIENTE, which was saved without DT_FIM, is now refused as an open
    // attendance.
    l.chave("01/2024", kEstab, cns, "05/01/2024");
    l.w<QPushButton>("BtnIncluir")->click();
    QVERIFY(home.notifier.contains("Existe atendimento em aberto para: \rCNS : " + cns));
    // The key of a stored closed record: the grid shows it.
    {
        GravadorAtendimentos g(home.db());
        // A DT_FIM makes this record closed. Keying it again is refused with a different message,
        // and the grid is left showing just that record.
        gravar(g, "77", "202401", "FECHADA", 23, "N", 1, "AD", "20240120");
        home.db().commit();
    }
    home.notifier.messages.clear();
    l.chave("01/2024", kEstab, CnsDeTeste(23), "05/01/2024");
    l.w<QPushButton>("BtnIncluir")->click();
    QVERIFY2(home.notifier.contains("JÁ EXISTE ATENDIMENTO PARA OS PARAMETROS INFORMADOS!"),
             qPrintable(home.notifier.texts().join("|")));
    QCOMPARE(l.nomes(), QStringList{"FECHADA"});
}

// Patient 31 has two open records with the same start date, in 202311 and 202312. A continuation
// from either of them must copy the later one, RECENTE.
void TstListWindow::continuidadeAd()
{
    TestHome home;
    const QString cns = CnsDeTeste(31);
    {
        GravadorAtendimentos g(home.db());
        NovoAtendimento a = AtendimentoChave("7", "202311", kEstab, cns, "20231105");
        a.com("NM_PACIENTE", QStringLiteral("ANTIGA")).com("FL_ERRO", QStringLiteral("N"));
        g.gravar(a);
        NovoAtendimento b = AtendimentoChave("8", "202312", kEstab, cns, "20231105");
        b.com("NM_PACIENTE", QStringLiteral("RECENTE")).com("FL_ERRO", QStringLiteral("N"));
        g.gravar(b);
        // Another patient open at another establishment.
        NovoAtendimento o = AtendimentoChave("9", "202312", "7654321", CnsDeTeste(32), "20231205");
        g.gravar(o);
        home.db().commit();
    }
    Lista l(home, "AD");
    // Open elsewhere: refused, nothing opens.
    home.notifier.messages.clear();
    l.chave("01/2024", kEstab, CnsDeTeste(32), "05/01/2024");
    l.w<QPushButton>("BtnIncluir")->click();
    QVERIFY2(home.notifier.contains("Existe atendimento em aberto  : \rCNS : "),
             qPrintable(home.notifier.texts().join("|")));
    // The continuation: a copy of the latest earlier record, a new number, the typed month.
    home.notifier.messages.clear();
    QString nome;
    quandoJanela<TFrm_QOX_AD>([&](TFrm_QOX_AD *e) {
        nome = filho<QLineEdit>(e, "EdtNomePaciente")->text();
        filho<QPushButton>(e, "BtnGravar")->click();
    });
    // Limpar runs before the new key is typed, after the refusal above.
    l.w<QPushButton>("BtnLimpar")->click();
    // The start date matches the stored records' 20231105, while the month moves on to 01/2024.
    l.chave("01/2024", kEstab, cns, "05/11/2023");
    l.w<QPushButton>("BtnIncluir")->click();
    QVERIFY(home.notifier.contains("Confirma a criação de uma continuidade ?"));
    QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("Atendimento de Continuidade"));
    QCOMPARE(nome, QStringLiteral("RECENTE"));
    // The copy is stored under the typed month with number 1, the first number drawn in this
    // database.
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_QOX_AD WHERE DT_COMPETENCIA = '202401' AND "
                               "NM_PACIENTE = 'RECENTE' AND NU_ATENDIMENTO = '1'"),
             1);
}

void TstListWindow::incluirPsi()
{
    TestHome home;
    const QString cns = CnsDeTeste(41);
    {
        GravadorAtendimentos g(home.db());
        NovoAtendimento a = AtendimentoChave("5", "202312", kEstab, cns, "20231205", "PSI");
        a.com("NM_PACIENTE", QStringLiteral("PSI ANTIGA")).com("FL_ERRO", QStringLiteral("N"));
        g.gravar(a);
        home.db().commit();
    }
    // The PSI list, for a patient whose December record is already stored.
    Lista l(home, "PSI");
    // A stored key: the message, the focus on the establishment, no number spent.
    home.notifier.messages.clear();
    l.chave("12/2023", kEstab, cns, "05/12/2023");
    l.w<QPushButton>("BtnIncluir")->click();
    QCOMPARE(home.notifier.texts(), QStringList{"JÁ EXISTE ATENDIMENTO!"});
    // After the refusal, focus returns to the establishment field, and no sequence row is spent.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("NedQUEXExecutante"));
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_CTR_SEQUENCIAL"), 0);
    // F3 on the earlier month's row: the continuation into the next month.
    l.w("MskCMPT")->clear();
    l.w<QPushButton>("BtnLocalizar")->click();
    auto *grade = l.w<QTableView>("DBGrid1");
    grade->setFocus();
    grade->setCurrentIndex(l.janela.modelo()->index(0, 0));
    // Once a row is current, the grid's key hints become visible.
    QVERIFY(l.w<QLabel>("LblMensagens")->isVisible());
    home.notifier.messages.clear();
    QString mes;
    quandoJanela<TFrm_QOX_AD>([&](TFrm_QOX_AD *e) {
        mes = filho<QLineEdit>(e, "EdtCompetencia")->text();
        filho<QPushButton>(e, "BtnGravar")->click();
    });
    // F3 on a 12/2023 row opens the entry window on the next month, 01/2024, with the old record's
    // name.
    QTest::keyClick(grade, Qt::Key_F3);
    QVERIFY(home.notifier.contains("ATENDIMENTO DE CONTINUIDADE!\r\nCONFIRMA CONTINUIDADE?"));
    QCOMPARE(mes, QStringLiteral("01/2024"));
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_QOX_AD WHERE DT_COMPETENCIA = '202401' AND "
                               "NM_PACIENTE = 'PSI ANTIGA'"),
             1);
}

// 120 records marked "S" plus one clean record. The error filter therefore holds more rows than
// one batch of the model.
void TstListWindow::excluirComErros()
{
    TestHome home;
    {
        GravadorAtendimentos g(home.db());
        for (int i = 0; i < 120; ++i)
            gravar(g, QString::number(i + 1), "202401", QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), i + 1,
                   "S");
        gravar(g, "500", "202401", "LIMPO", 500, "N");
        home.db().commit();
    }
    // Deleting actions fails while the session's switch is on.
    home.db().execute("CREATE EXCEPTION E_TESTE 'falha de teste'");
    home.db().commit();
    home.db().execute("CREATE TRIGGER T_TESTE FOR S_QOX_AD_ACOES BEFORE DELETE AS BEGIN "
                      "IF (RDB$GET_CONTEXT('USER_SESSION', 'FALHAR') = '1') THEN EXCEPTION E_TESTE; END");
    home.db().commit();
    // A USER_SESSION context variable lasts for the connection, so it stays set across commits
    // until it is set to NULL below.
    home.db().scalar("SELECT RDB$SET_CONTEXT('USER_SESSION', 'FALHAR', '1') FROM RDB$DATABASE");
    Lista l(home, "AD");
    l.w<QRadioButton>("RdbComErros")->click();
    QVERIFY(l.w<QPushButton>("BtnExcluir")->isEnabled());
    // F3 on a record with errors starts nothing.
    auto *grade = l.w<QTableView>("DBGrid1");
    grade->setFocus();
    grade->setCurrentIndex(l.janela.modelo()->index(0, 0));
    // Selecting a record with errors shows the F5 hint instead of the continuation hint.
    QCOMPARE(l.w<QLabel>("LblMensagens")->text(), QStringLiteral("Pressione F5 - Visualizar os erros"));
    home.notifier.messages.clear();
    QTest::keyClick(grade, Qt::Key_F3);
    QCOMPARE(home.notifier.texts(), QStringList{"Este atendimento deve ser corrigido antes de gerar continuidade"});
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_CTR_SEQUENCIAL"), 0);
    // Only the first batch of 100 rows is loaded. Yet the successful deletion below takes all 120
    // error records, so Excluir is not limited to the rows already read.
    QCOMPARE(l.janela.modelo()->rowCount(), 100);  // one batch read of 120
    // An injected failure deletes nothing and says so.
    home.notifier.messages.clear();
    l.w<QPushButton>("BtnExcluir")->click();
    QVERIFY(home.notifier.contains("Erro ao excluir  \r"));
    QVERIFY(!home.notifier.contains("Registro excluído com sucesso!"));
    // The failed deletion leaves all 121 records, the 120 with errors and the clean one.
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_QOX_AD"), 121);
    home.db().scalar("SELECT RDB$SET_CONTEXT('USER_SESSION', 'FALHAR', NULL) FROM RDB$DATABASE");
    home.notifier.messages.clear();
    l.w<QPushButton>("BtnExcluir")->click();
    // The deletion question is asked with No as its default answer.
    QVERIFY(home.notifier.messages.first().defaultNo);
    QVERIFY(home.notifier.contains("Registro excluído com sucesso!"));
    QCOMPARE(contar(home.db(), "SELECT COUNT(*) FROM S_QOX_AD"), 1);
    // Once nothing with errors is left, Excluir is disabled again.
    QVERIFY(!l.w<QPushButton>("BtnExcluir")->isEnabled());
}

void TstListWindow::consultaDePaciente()
{
    TestHome home;
    db::Connection &c = home.db();
    // The CEP row and the municipality row together let the CNS patient's municipality panel read
    // "3550308-SAO PAULO".
    c.execute("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('01001000', '3550308', 'SP')");
    c.execute("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')");
    // The CPF patient has a zero CNS, zero coded nationality, race and ethnicity, and a CEP that
    // S_CEP does not hold.
    c.execute(QStringLiteral("INSERT INTO CADCNS (CNS, CPF, NOME, CEP, NACIONALIDADE, RACA, ETNIA) VALUES "
                             "('000000000000000', :cpf, 'POR CPF', '99999999', '000', '00', '0000')"),
              {{QStringLiteral("cpf"), CpfDeTeste(51)}});
    c.execute(QStringLiteral("INSERT INTO CADCNS (CNS, CPF, NOME, CEP) VALUES (:cns, '00000000000', 'POR CNS', "
                             "'01001000')"),
              {{QStringLiteral("cns"), CnsDeTeste(52)}});
    c.commit();
    TFrm_QOX_AD_CONSULTA janela(c, home.notifier);
    janela.show();
    // escolher registers a handler for the lookup and then clicks BitBtn2 to open it. The handler
    // picks the row whose trimmed column 1 equals the wanted name and presses F2. If no row
    // matches, it rejects, so the test never hangs on an open lookup.
    auto escolher = [&](const QString &procurado) {
        quandoJanela<TFrmLocalizar>([procurado](TFrmLocalizar *f) {
            QTableView *grade = filho<QTableView>(f, "Dbg_Procurar");
            for (int r = 0; r < grade->model()->rowCount(); ++r)
                if (grade->model()->index(r, 1).data().toString().trimmed() == procurado) {
                    grade->setCurrentIndex(grade->model()->index(r, 0));
                    QTest::keyClick(grade, Qt::Key_F2);
                    return;
                }
            f->reject();
        });
        filho<QPushButton>(&janela, "BitBtn2")->click();
    };
    escolher(QStringLiteral("POR CNS"));
    QCOMPARE(filho<QLineEdit>(&janela, "EdtCNSCPF")->text(), CnsDeTeste(52));
    QCOMPARE(filho<QLabel>(&janela, "PnlMunicipioPaciente")->text(), QStringLiteral("3550308-SAO PAULO"));
    // A CPF patient: the CPF shown; zero codes and an unknown CEP leave their panels empty.
    escolher(QStringLiteral("POR CPF"));
    QCOMPARE(filho<QLineEdit>(&janela, "EdtCNSCPF")->text(), CpfDeTeste(51));
    for (const char *painel :
         {"PnlNacionalidadePaciente", "PnlRacaCor", "PnlEtiniaPaciente", "PnlUF", "PnlMunicipioPaciente"})
        QVERIFY2(filho<QLabel>(&janela, painel)->text().isEmpty(), painel);
    // BitBtn3 clears both the shown name and the patient the window holds.
    filho<QPushButton>(&janela, "BitBtn3")->click();
    QVERIFY(filho<QLineEdit>(&janela, "EdtNomePaciente")->text().isEmpty());
    QVERIFY(janela.paciente().NM_PACIENTE.isEmpty());
}

QTEST_MAIN(TstListWindow)
#include "tst_listwindow.moc"

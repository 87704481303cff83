/*
 * These tests drive the lookup windows offscreen over a scratch database seeded with a few
 * reference rows. TFrmLocalizar is checked on search by code and by description, on text searched
 * literally, and on firing one query per typing pause. TFrmLstConsulta is checked on its filters
 * and its fixed list. The tests also cover the municipality lookup opened from the professionals'
 * import and the consultation items of the main menu. semear commits the rows, contexto fixes
 * instrument AD and processing month 202401, and procurar types a search and then waits out the
 * pause. Each test builds its own TestHome, so no state carries between them.
 */
#include "JanelasTeste.h"
#include "support/TestHome.h"

#include "ui/app/FrmPrincipal.h"
#include "ui/reference/FrmImportaProfsEquipe.h"
#include "ui/reference/FrmLocalizar.h"
#include "ui/reference/FrmLstConsulta.h"
#include "ui/reference/ModeloConsulta.h"

#include "core/app/Configuration.h"
#include "core/app/Operators.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// A few rows of the reference tables, committed.
void semear(TestHome &home)
{
    // Three CID codes, one procedure, and two municipalities are seeded. The doubled quote in the
    // SQL stores the name PORTO D'AVILA, with a single apostrophe.
    db::Connection &c = home.db();
    for (
        const char *sql : {
            "INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) VALUES ('A001', 'COLERA CLASSICA', '200801', '999912')",
            "INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) VALUES ('A000', 'COLERA', '200801', '999912')",
            "INSERT INTO S_CID (CD_COD, CD_DESCR, CMP_INI, CMP_FIM) VALUES ('B010', 'VARICELA', '200801', '999912')",
            "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('51', '5', 'APAC')",
            "INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_DOC, PA_TOTAL) "
            "VALUES ('202401', '030101001', '1', 'CONSULTA DOMICILIAR', '5', 10)",
            "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')",
            "INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('43', '1490', 'PORTO D''AVILA')",
        })
        c.execute(QString::fromUtf8(sql));
    c.commit();
}

reference::ContextoConsulta contexto()
{
    reference::ContextoConsulta ctx;
    ctx.instrumento = QStringLiteral("AD");
    ctx.competenciaMovimento = QStringLiteral("202401");
    return ctx;
}

// Values are trimmed because the stored codes can come back padded.
QStringList coluna(const QAbstractItemModel *m, int col)
{
    QStringList out;
    for (int row = 0; row < m->rowCount(); ++row)
        out << m->index(row, col).data().toString().trimmed();
    return out;
}

// Types into the search field and waits for the pause to pass.
void procurar(QWidget *janela, const char *campo, const QString &texto)
{
    auto *edt = filho<QLineEdit>(janela, campo);
    edt->clear();
    QTest::keyClicks(edt, texto);
    // 350 ms is longer than the search pause: umaConsultaPorPausa sees no query while typing and
    // exactly one after this wait.
    QTest::qWait(350);
}

}  // namespace

class TstLookupWindows : public QObject {
    Q_OBJECT

private slots:
    void cidPorCodigoEPorDescricao();
    void escapeNaoEscolhe();
    void textoProcuradoLiteralmente_data();
    void textoProcuradoLiteralmente();
    void umaConsultaPorPausa();
    void modo21SemPesquisa();
    void janelaDeConsulta();
    void transacaoDoChamadorIntacta();
    void municipioNaImportacaoDeProfissionais();
    void menuConsultas();
};

// Mode 0 opens the CID lookup, with Descrição preselected and rows in code order.
void TstLookupWindows::cidPorCodigoEPorDescricao()
{
    TestHome home;
    semear(home);
    TFrmLocalizar janela(home.db(), home.notifier);
    janela.IniciarConsulta(0, contexto());
    janela.show();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Localizar CID."));
    QCOMPARE(filho<QLabel>(&janela, "StatusBar1")->text(),
             QStringLiteral(" F2 - Selecionar Código  /   Duplo click no registro selecionado   /    ESC - Sai "));
    auto *selecao = filho<QComboBox>(&janela, "Cb_Selecao");
    auto *edt = filho<QLineEdit>(&janela, "Edt_Procurar");
    auto *grade = filho<QTableView>(&janela, "Dbg_Procurar");
    QCOMPARE(selecao->currentText(), QStringLiteral("Descrição"));
    QCOMPARE(grade->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(edt->maxLength(), 50);
    QCOMPARE(coluna(grade->model(), 0), (QStringList{"A000", "A001", "B010"}));
    // Alternate rows: the first white, the second in the light 3-D colour.
    QCOMPARE(grade->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    QCOMPARE(grade->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
             QApplication::palette().color(QPalette::Midlight));

    selecao->setCurrentIndex(0);
    // With code selected, the lower-case "a" is shown as "A" and leaves only the two A codes.
    procurar(&janela, "Edt_Procurar", QStringLiteral("a"));
    QCOMPARE(edt->text(), QStringLiteral("A"));
    QCOMPARE(coluna(grade->model(), 0), (QStringList{"A000", "A001"}));

    // Changing the selection clears the search text and brings every row back.
    selecao->setCurrentIndex(1);
    QVERIFY(edt->text().isEmpty());
    QCOMPARE(coluna(grade->model(), 0), (QStringList{"A000", "A001", "B010"}));

    procurar(&janela, "Edt_Procurar", QStringLiteral("CLASS"));
    QCOMPARE(coluna(grade->model(), 1), QStringList{"COLERA CLASSICA"});
    // F2 in the search field accepts the dialog with the current row, A001, and closes it.
    QTest::keyClick(edt, Qt::Key_F2);
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QVERIFY(!janela.isVisible());
    QCOMPARE(janela.CodigoSelecionado(), QStringLiteral("A001"));
    QCOMPARE(janela.DescricaoSelecionada(), QStringLiteral("COLERA CLASSICA"));
    QVERIFY(home.notifier.messages.isEmpty());
}

void TstLookupWindows::escapeNaoEscolhe()
{
    TestHome home;
    semear(home);
    TFrmLocalizar janela(home.db(), home.notifier);
    janela.IniciarConsulta(0, contexto());
    bool rodou = false;
    quandoJanela<TFrmLocalizar>([&](TFrmLocalizar *j) {
        auto *grade = filho<QTableView>(j, "Dbg_Procurar");
        grade->setFocus();
        // Down moves from row 0 to row 1, but Escape still rejects and leaves both results empty.
        QTest::keyClick(grade, Qt::Key_Down);
        QCOMPARE(grade->currentIndex().row(), 1);
        QTest::keyClick(grade, Qt::Key_Escape);
        rodou = true;
    });
    QCOMPARE(janela.exec(), int(QDialog::Rejected));
    QVERIFY(rodou);
    QVERIFY(janela.CodigoSelecionado().isEmpty());
    QVERIFY(janela.DescricaoSelecionada().isEmpty());

    // Enter in the grid chooses, as a double click does.
    TFrmLocalizar outra(home.db(), home.notifier);
    outra.IniciarConsulta(0, contexto());
    quandoJanela<TFrmLocalizar>([&](TFrmLocalizar *j) {
        auto *grade = filho<QTableView>(j, "Dbg_Procurar");
        grade->setFocus();
        // Ctrl+End moves to the last row, B010, which Return then accepts.
        QTest::keyClick(grade, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(grade, Qt::Key_Return);
    });
    QCOMPARE(outra.exec(), int(QDialog::Accepted));
    QCOMPARE(outra.CodigoSelecionado(), QStringLiteral("B010"));
}

void TstLookupWindows::textoProcuradoLiteralmente_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<int>("modo");
    QTest::addColumn<int>("selecao");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("codigos");

    // Mode 4 lists municipalities, whose codes show as CODUF followed by CODMUNIC. For example, 35
    // and 5030 give 355030. The apostrophe rows find D'AVILA, while "%" and "_" match nothing, so
    // neither acts as a wildcard.
    QTest::newRow("apostrofo") << 4 << 1 << "D'AVILA" << QStringList{"431490"};
    QTest::newRow("apostrofo so") << 4 << 1 << "'" << QStringList{"431490"};
    QTest::newRow("percentual descricao") << 4 << 1 << "%" << QStringList{};
    QTest::newRow("percentual codigo") << 0 << 0 << "%" << QStringList{};
    QTest::newRow("sublinhado codigo") << 0 << 0 << "A_0" << QStringList{};
    QTest::newRow("municipio por codigo") << 4 << 0 << "35" << QStringList{"355030"};
    // clang-format on
}

void TstLookupWindows::textoProcuradoLiteralmente()
{
    QFETCH(int, modo);
    QFETCH(int, selecao);
    QFETCH(QString, texto);
    QFETCH(QStringList, codigos);
    TestHome home;
    semear(home);
    TFrmLocalizar janela(home.db(), home.notifier);
    janela.IniciarConsulta(modo, contexto());
    janela.show();
    filho<QComboBox>(&janela, "Cb_Selecao")->setCurrentIndex(selecao);
    procurar(&janela, "Edt_Procurar", texto);
    QCOMPARE(coluna(janela.modelo(), 0), codigos);
    QVERIFY(home.notifier.messages.isEmpty());
}

void TstLookupWindows::umaConsultaPorPausa()
{
    TestHome home;
    semear(home);
    TFrmLocalizar janela(home.db(), home.notifier);
    janela.IniciarConsulta(0, contexto());
    janela.show();
    // The query count is taken after show, so the initial listing is not counted.
    const int antes = janela.consultasFeitas();
    QTest::keyClicks(filho<QLineEdit>(&janela, "Edt_Procurar"), QStringLiteral("COLERA"));
    // Typing six characters runs no query, and the three seeded rows stay.
    QCOMPARE(janela.consultasFeitas(), antes);
    QCOMPARE(janela.modelo()->rowCount(), 3);
    QTest::qWait(350);
    // After the pause exactly one query runs and leaves COLERA and COLERA CLASSICA.
    QCOMPARE(janela.consultasFeitas(), antes + 1);
    QCOMPARE(janela.modelo()->rowCount(), 2);
}

void TstLookupWindows::modo21SemPesquisa()
{
    TestHome home;
    TFrmLocalizar janela(home.db(), home.notifier);
    // Mode 21 hides the search group and, over an empty database, lists nothing.
    janela.IniciarConsulta(21, contexto());
    janela.show();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Visualizar erros de consistência"));
    QVERIFY(filho<QGroupBox>(&janela, "GroupBox1")->isHidden());
    QCOMPARE(janela.modelo()->rowCount(), 0);
    // Choosing from an empty list closes with empty results.
    QTest::keyClick(filho<QTableView>(&janela, "Dbg_Procurar"), Qt::Key_F2);
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QVERIFY(janela.CodigoSelecionado().isEmpty());
}

void TstLookupWindows::janelaDeConsulta()
{
    TestHome home;
    semear(home);
    TFrmLstConsulta janela(home.db(), home.notifier);
    // Mode 3 lists procedures. Its filter starts at index 1, and the filter label shows the same
    // text as the combo.
    janela.IniciarConsulta(3, contexto());
    janela.show();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Localizar Procedimento."));
    QCOMPARE(filho<QLabel>(&janela, "StatusBar1")->text(), QStringLiteral(" ESC - Sai "));
    auto *fechar = filho<QPushButton>(&janela, "BtnFechar");
    QCOMPARE(fechar->text(), QStringLiteral("&Fechar"));
    QCOMPARE(fechar->toolTip(), QStringLiteral("Fechar Formulário"));
    auto *filtro = filho<QComboBox>(&janela, "CmbFiltro");
    QCOMPARE(filtro->currentIndex(), 1);
    QCOMPARE(filho<QLabel>(&janela, "LblFiltro")->text(), filtro->currentText());
    QCOMPARE(coluna(janela.modelo(), 1), QStringList{"CONSULTA DOMICILIAR"});

    procurar(&janela, "EdtDescricao", QStringLiteral("NADA"));
    QCOMPARE(janela.modelo()->rowCount(), 0);
    // Changing the filter clears the search text and lists the procedure again.
    filtro->setCurrentIndex(0);
    QVERIFY(filho<QLineEdit>(&janela, "EdtDescricao")->text().isEmpty());
    QCOMPARE(janela.modelo()->rowCount(), 1);
    fechar->click();
    QVERIFY(!janela.isVisible());

    // The fixed list of mode 1 cannot be filtered.
    TFrmLstConsulta fixa(home.db(), home.notifier);
    // Mode 1 shows a fixed list of six rows, with both the filter and the search disabled.
    fixa.IniciarConsulta(1, contexto());
    QVERIFY(!filho<QComboBox>(&fixa, "CmbFiltro")->isEnabled());
    QVERIFY(!filho<QLineEdit>(&fixa, "EdtDescricao")->isEnabled());
    QCOMPARE(fixa.modelo()->rowCount(), 6);
    QVERIFY(home.notifier.messages.isEmpty());
}

// A lookup opened from an entry window reads inside its open transaction and
// leaves it open, with the unsaved rows in place.
void TstLookupWindows::transacaoDoChamadorIntacta()
{
    TestHome home;
    db::Connection &c = home.db();
    // The CADMED row is inserted but not committed, so the lookup can only find it inside the
    // caller's open transaction.
    c.execute(QStringLiteral("INSERT INTO CADMED (CADMED_CNS, CADMED_CPF, CADMED_NOME) "
                             "VALUES ('700000000000001', '01234567890', 'MARIA NAO GRAVADA')"));
    QVERIFY(c.inTransaction());
    {
        TFrmLocalizar janela(c, home.notifier);
        // Mode 7 searches CADMED, and ValoresSelecionados also carries the chosen row's CPF.
        janela.IniciarConsulta(7, contexto());
        quandoJanela<TFrmLocalizar>([&](TFrmLocalizar *j) {
            procurar(j, "Edt_Procurar", QStringLiteral("GRAVADA"));
            QCOMPARE(j->modelo()->rowCount(), 1);
            QTest::keyClick(filho<QTableView>(j, "Dbg_Procurar"), Qt::Key_F2);
        });
        QCOMPARE(janela.exec(), int(QDialog::Accepted));
        QCOMPARE(janela.CodigoSelecionado(), QStringLiteral("700000000000001"));
        QCOMPARE(janela.ValoresSelecionados().value(QStringLiteral("CPF")), QStringLiteral("01234567890"));
    }
    {
        // A failing query (a processing month the column cannot hold) is
        // reported with the mode's message and changes nothing else.
        reference::ContextoConsulta ruim = contexto();
        // A ten-character month is longer than the column holds, so the mode 3 query fails while
        // the window is being set up.
        ruim.competenciaMovimento = QStringLiteral("2024011234");
        TFrmLocalizar janela(c, home.notifier);
        janela.IniciarConsulta(3, ruim);
        QCOMPARE(home.notifier.messages.size(), 1);
        QVERIFY(home.notifier.messages.first().text.startsWith(QStringLiteral("Erro ao selecionar as ações \r")));
    }
    // After both lookups, the transaction is still open and the uncommitted row is still counted.
    QVERIFY(c.inTransaction());
    QCOMPARE(std::get<qint64>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CADMED"))), qint64(1));
}

void TstLookupWindows::municipioNaImportacaoDeProfissionais()
{
    TestHome home;
    semear(home);
    TFrmImportaProfsEquipe janela(*home.dm, home.session);
    janela.show();
    quandoJanela<TFrmLocalizar>([](TFrmLocalizar *j) {
        QCOMPARE(j->windowTitle(), QStringLiteral("Localizar Municipio."));
        procurar(j, "Edt_Procurar", QStringLiteral("PAULO"));
        QTest::keyClick(filho<QLineEdit>(j, "Edt_Procurar"), Qt::Key_F2);
    });
    // BtnCNSProf opens the municipality lookup, and the choice fills the IBGE code and the name
    // panel.
    filho<QPushButton>(&janela, "BtnCNSProf")->click();
    QCOMPARE(filho<QLineEdit>(&janela, "EdtIBGE")->text(), QStringLiteral("355030"));
    QCOMPARE(filho<QLabel>(&janela, "PnlMunicipio")->text(), QStringLiteral("SAO PAULO"));

    // Escape leaves the field as it was.
    quandoJanela<TFrmLocalizar>([](TFrmLocalizar *j) { QTest::keyClick(j, Qt::Key_Escape); });
    filho<QPushButton>(&janela, "BtnCNSProf")->click();
    QCOMPARE(filho<QLineEdit>(&janela, "EdtIBGE")->text(), QStringLiteral("355030"));
    QVERIFY(home.notifier.messages.isEmpty());
}

void TstLookupWindows::menuConsultas()
{
    TestHome home;
    semear(home);
    // The configuration is written before the main window signs in and starts.
    app::GravarConfiguracao(home.db(), true, false);
    TFrmPrincipal w(*home.dm, home.session);
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    const QList<QPair<const char *, QString>> itens = {
        {"CID1", QStringLiteral("Localizar CID.")},
        {"ATUALIZAODATABELADESCRITIVA1", QStringLiteral("Localizar Procedimento.")},
        {"MUNICIPIOS2", QStringLiteral("Localizar Municipio.")},
        {"CaraterdeAtendimento1", QStringLiteral("Localizar Carater de Atendimento.")},
    };
    // Each menu item must open the consultation window with its own title and at least one seeded
    // row. Escape then closes it, so the trigger returns before the next item.
    for (const auto &[item, titulo] : itens) {
        QString aberta;
        int linhas = -1;
        quandoJanela<TFrmLstConsulta>([&](TFrmLstConsulta *janela) {
            aberta = janela->windowTitle();
            linhas = janela->modelo()->rowCount();
            QTest::keyClick(janela, Qt::Key_Escape);
        });
        w.menuAction(QString::fromLatin1(item))->trigger();
        QCOMPARE(aberta, titulo);
        QVERIFY(linhas > 0);
    }
}

QTEST_MAIN(TstLookupWindows)
#include "tst_lookupwindows.moc"

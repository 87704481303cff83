/*
 * Qt Test suite for the XUF table-kit import dialog: it writes a small kit of DBF tables into
 * temporary folders, points the dialog at them through QOX.INI, selecionarPasta, the folder tree
 * or the typed path, presses Importar and checks the notifier's messages, the S_PA rows, the
 * folder saved in the INI and the main window's state. gravarKit builds the kit from field
 * descriptors passed to gravarDbf; its ultimoPA argument sets the competência of the last
 * procedure record, which is what the dialog compares with the processing month. procedimentos,
 * pastaNoIni and mesmaPasta read back the results the assertions compare.
 */
#include "JanelasTeste.h"
#include "support/DbfWriter.h"
#include "support/TestHome.h"

#include "ui/app/FrmPrincipal.h"
#include "ui/reference/FrmImportarKitXUF.h"

#include "core/app/Configuration.h"
#include "core/app/Operators.h"
#include "core/base/IniFile.h"
#include "core/db/Statement.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QtEndian>

namespace {

// DBF field descriptor; decimais defaults to 0, so only numeric fields with a fraction, such as
// PA_TOTAL, give it.
struct Campo {
    const char *nome;
    char tipo;
    int tamanho;
    int decimais = 0;
};

// Each field becomes "nome:tipo:tamanho:decimais", e.g. {"PA_TOTAL", 'N', 12, 2} gives
// "PA_TOTAL:N:12:2"; the first arg call fills %1 and %2 together, the next two fill %3 and %4.
void gravarDbf(const QString &caminho, const QList<Campo> &campos, const QList<QStringList> &registros)
{
    DbfEscrita d;
    for (const Campo &c : campos)
        d.campos
            << QStringLiteral("%1:%2:%3:%4").arg(QLatin1String(c.nome), QChar(c.tipo)).arg(c.tamanho).arg(c.decimais);
    d.linhas = registros;
    GravarDbf(caminho, d);
}

// The eight files of a tiny kit for January 2024 (one file stored in lower
// case, as some unpackers leave them). `ultimoPA` is the competência of the
// last procedure record.
void gravarKit(const QString &pasta, const QString &ultimoPA = QStringLiteral("202312"))
{
    const QDir d(pasta);
    gravarDbf(d.filePath(QStringLiteral("S_PA.DBF")),
              {{"PA_CMP", 'C', 6},
               {"PA_ID", 'C', 9},
               {"PA_DV", 'C', 1},
               {"PA_DC", 'C', 60},
               {"PA_TOTAL", 'N', 12, 2},
               {"PA_IDADEMX", 'N', 4}},
              {{"202401", "030101007", "2", "CONSULTA MEDICA EM ATENCAO DOMICILIAR", "10.50", "130"},
               {ultimoPA, "030101008", "0", "VISITA DOMICILIAR", "1.00", "99"}});
    gravarDbf(d.filePath(QStringLiteral("S_PAPA.DBF")),
              {{"PAPA_CMP", 'C', 6},
               {"PAPA_TRAT", 'C', 2},
               {"PAPA_PRINC", 'C', 9},
               {"PAPA_SECUN", 'C', 9},
               {"PAPA_QTMAX", 'C', 4}},
              {{"202401", "01", "030101007", "030101008", "1"}});
    gravarDbf(d.filePath(QStringLiteral("S_PACBO.DBF")),
              {{"PACBO_CMP", 'C', 6}, {"PACBO_PA", 'C', 9}, {"PACBO_CBO", 'C', 6}},
              {{"202401", "030101007", "225125"}});
    gravarDbf(d.filePath(QStringLiteral("S_CDN.DBF")), {{"CDN_TB", 'C', 2}, {"CDN_IT", 'C', 8}, {"CDN_DSCR", 'C', 40}},
              {{"55", "01", "202401 TABELAS UNIFICADAS"}, {"01", "01", "PRIMEIRA CONSULTA"}});
    gravarDbf(d.filePath(QStringLiteral("S_PACID.DBF")),
              {{"PACID_CMP", 'C', 6}, {"PACID_PA", 'C', 9}, {"PACID_CID", 'C', 4}, {"PACID_PRIN", 'C', 1}},
              {{"202401", "030101007", "A000", "S"}});
    gravarDbf(d.filePath(QStringLiteral("CADMUN.DBF")),
              {{"CODUF", 'C', 2}, {"CODMUNIC", 'C', 4}, {"NOME", 'C', 40}, {"CONDIC", 'C', 2}, {"DTHABIL", 'C', 6}},
              {{"35", "5030", "SAO PAULO", "GM", "200001"}});
    gravarDbf(d.filePath(QStringLiteral("S_CID.DBF")),
              // clang-format off
              {{"CD_COD", 'C', 4}, {"OPC", 'C', 1}, {"CAT", 'C', 1}, {"SUBCAT", 'C', 1}, {"CD_DESCR", 'C', 50},
               {"RESTRSEXO", 'C', 1}, {"CMP_INI", 'C', 6}, {"CMP_FIM", 'C', 6}},
              // clang-format on
              {{"A000", " ", "N", "S", "COLERA", "", "", ""}});
    // Lower-case file name checks that the listing matches names whatever their case.
    gravarDbf(d.filePath(QStringLiteral("s_pasrv.dbf")),
              {{"PASRV_CMP", 'C', 6}, {"PASRV_PA", 'C', 9}, {"PASRV_SRV", 'C', 3}, {"PASRV_CSF", 'C', 3}},
              {{"202401", "030101007", "135", "001"}});
}

// Ordered by competência then code; fields are trimmed because DBF-sized character columns may
// come back padded, giving "CMP ID" strings.
QStringList procedimentos(TestHome &home)
{
    QStringList out;
    db::Statement s(home.db(), QStringLiteral("SELECT PA_CMP, PA_ID FROM S_PA ORDER BY PA_CMP, PA_ID"));
    s.execute();
    while (s.next())
        out << s.text(0).trimmed() + u' ' + s.text(1).trimmed();
    return out;
}

// "<absent>" as default tells a missing [XUF] KIT key apart from a stored empty value.
QString pastaNoIni(const TestHome &home)
{
    base::IniFile ini(home.path() + QStringLiteral("/QOX.INI"));
    ini.load();
    return ini.value(QStringLiteral("XUF"), QStringLiteral("KIT"), QStringLiteral("<absent>"));
}

// Compares canonical paths so separators and links do not matter; canonicalPath is empty for a
// folder that does not exist, so two missing folders compare equal.
bool mesmaPasta(const QString &a, const QString &b)
{
    return QDir(QDir::fromNativeSeparators(a)).canonicalPath() == QDir(QDir::fromNativeSeparators(b)).canonicalPath();
}

}  // namespace

class TstKitWindow : public QObject {
    Q_OBJECT

private slots:
    void pastaDoIniEListaDoKit();
    void semCompetencia();
    void importarPeloMenu();
    void kitMaisNovoRecusado();
};

// The window opens on the folder last used and lists the kit's files whatever
// their letter case; a folder without them leaves nothing to import.
void TstKitWindow::pastaDoIniEListaDoKit()
{
    TestHome home;
    QTemporaryDir kit, vazia;
    gravarKit(kit.path());
    // The INI is written before the window is built, so the dialog opens on this folder.
    base::IniFile ini(home.path() + QStringLiteral("/QOX.INI"));
    ini.setValue(QStringLiteral("XUF"), QStringLiteral("KIT"), kit.path());
    ini.save();

    TFrmImportarKitXUF janela(*home.dm, home.session);
    janela.show();
    auto *arquivos = filho<QListWidget>(&janela, "FileListBox1");
    auto *importar = filho<QPushButton>(&janela, "Importa_BitBtn");
    QVERIFY(mesmaPasta(janela.pastaSelecionada(), kit.path()));
    QVERIFY(mesmaPasta(filho<QLabel>(&janela, "Label2")->text(), kit.path()));
    // This month comes from the session, not the kit; semCompetencia shows it turning into "nao
    // informado" once S_CTR is emptied.
    QCOMPARE(janela.competencia(), QStringLiteral("202401"));
    // The chosen folder is in sight in the tree once it has loaded.
    {
        auto *arvore = filho<QTreeView>(&janela, "DirectoryListBox1");
        // QTRY_VERIFY polls because QFileSystemModel loads folders asynchronously and the current
        // index is set only once the path is known.
        QTRY_VERIFY(arvore->currentIndex().isValid()
                    && arvore->viewport()->rect().intersects(arvore->visualRect(arvore->currentIndex())));
    }
    QStringList nomes;
    for (int i = 0; i < arquivos->count(); ++i)
        nomes << arquivos->item(i)->text().toUpper();
    nomes.sort();
    QCOMPARE(nomes, (QStringList{"S_CDN.DBF", "S_CID.DBF", "S_PA.DBF", "S_PACBO.DBF", "S_PACID.DBF", "S_PAPA.DBF",
                                 "S_PASRV.DBF"}));
    QVERIFY(importar->isEnabled());
    QCOMPARE(importar->text(), QStringLiteral("&Importar"));
    QCOMPARE(filho<QLabel>(&janela, "Label1")->text(),
             QStringLiteral("Informe a pasta dos arquivos do KIT de tabelas"));

    // A folder without kit files empties the list and disables Importar.
    janela.selecionarPasta(vazia.path());
    QCOMPARE(arquivos->count(), 0);
    QVERIFY(!importar->isEnabled());
    // Choosing the folder in the tree lists it the same way.
    auto *arvore = filho<QTreeView>(&janela, "DirectoryListBox1");
    auto *modelo = qobject_cast<QFileSystemModel *>(arvore->model());
    QVERIFY(modelo);
    // Picking the folder in the tree goes the same way as selecionarPasta.
    arvore->setCurrentIndex(modelo->index(kit.path()));
    QVERIFY(mesmaPasta(janela.pastaSelecionada(), kit.path()));
    QCOMPARE(arquivos->count(), 7);
    QVERIFY(importar->isEnabled());
}

void TstKitWindow::semCompetencia()
{
    TestHome home;
    QTemporaryDir kit;
    gravarKit(kit.path());
    // Emptying S_CTR and reloading the session leaves the processing month unset.
    home.db().execute(QStringLiteral("DELETE FROM S_CTR"));
    home.db().commit();
    app::CarregarSessao(home.db(), home.session);

    TFrmImportarKitXUF janela(*home.dm, home.session);
    janela.show();
    QCOMPARE(janela.competencia(), QStringLiteral("nao informado"));
    janela.selecionarPasta(kit.path());
    QTest::mouseClick(filho<QPushButton>(&janela, "Importa_BitBtn"), Qt::LeftButton);

    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Informe a Competência Atual!")});
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Error);
    // Nothing started: no folder remembered, the operator may choose again.
    QCOMPARE(pastaNoIni(home), QStringLiteral("<absent>"));
    QVERIFY(filho<QPushButton>(&janela, "Importa_BitBtn")->isEnabled());
    QVERIFY(procedimentos(home).isEmpty());
}

// The whole path an operator takes: the menu opens the window, the kit loads,
// and the main window's kit label, reminder and menu mark follow.
void TstKitWindow::importarPeloMenu()
{
    TestHome home;
    app::GravarConfiguracao(home.db(), true, false);
    QTemporaryDir kit;
    gravarKit(kit.path());

    TFrmPrincipal w(*home.dm, home.session);
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    QTimer *timer1 = filho<QTimer>(&w, "Timer1");
    QLabel *sigla = filho<QLabel>(&w, "Sigla_Label");
    // "***" and an active Timer1 are the state before any kit has been loaded.
    QCOMPARE(sigla->text(), QStringLiteral("***"));
    QVERIFY(timer1->isActive());
    home.notifier.messages.clear();

    bool abriu = false;
    QString siglaAoConcluir;
    quandoJanela<TFrmImportarKitXUF>([&](TFrmImportarKitXUF *janela) {
        abriu = true;
        janela->selecionarPasta(kit.path());
        QTest::mouseClick(filho<QPushButton>(janela, "Importa_BitBtn"), Qt::LeftButton);
        // Read while the dialog is still open, showing the main window label already follows the
        // import before the window closes.
        siglaAoConcluir = sigla->text();
        // One load per opening: only "Sair" is left.
        QVERIFY(!filho<QPushButton>(janela, "Importa_BitBtn")->isEnabled());
        QVERIFY(!filho<QTreeView>(janela, "DirectoryListBox1")->isEnabled());
        auto *total = filho<QProgressBar>(janela, "TOTAL_Gauge");
        // Both the total gauge's maximum and its final value are checked, so an import that never
        // advanced fails.
        QVERIFY(total->maximum() > 0);
        QCOMPARE(total->value(), total->maximum());
        QTest::mouseClick(filho<QPushButton>(janela, "btnSair"), Qt::LeftButton);
        // Fallback close in case "Sair" left the dialog open, so the trigger call can return.
        if (janela->isVisible())
            janela->done(QDialog::Rejected);
    });
    w.menuAction(QStringLiteral("OPEXUF"))->trigger();
    QVERIFY(abriu);

    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Importação Concluida!")});
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Information);
    QCOMPARE(procedimentos(home), (QStringList{"202312 030101008", "202401 030101007"}));
    QVERIFY(mesmaPasta(pastaNoIni(home), kit.path()));

    // The label becomes the table-55 description written by gravarKit.
    QCOMPARE(siglaAoConcluir, QStringLiteral("202401 TABELAS UNIFICADAS"));
    QCOMPARE(sigla->text(), QStringLiteral("202401 TABELAS UNIFICADAS"));
    // After a successful import the reminder timer stops and Label2 is hidden.
    QVERIFY(!timer1->isActive());
    QVERIFY(filho<QLabel>(&w, "Label2")->isHidden());
    QVERIFY(w.menuAction(QStringLiteral("OPEXUF"))->isChecked());
}

// A kit of a month after the processing month is refused with its reason and
// changes nothing: the procedures already loaded stay as they were.
void TstKitWindow::kitMaisNovoRecusado()
{
    TestHome home;
    QTemporaryDir kit;
    // A last procedure at 202402 makes the kit month 202402, later than the 202401 processing
    // month.
    gravarKit(kit.path(), QStringLiteral("202402"));
    // A procedure already loaded that must survive the refusal.
    home.db().execute(QStringLiteral("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC) "
                                     "VALUES ('202312', '999999999', '9', 'ANTIGO')"));
    home.db().commit();

    TFrmImportarKitXUF janela(*home.dm, home.session);
    QStringList versoes;
    // kitImportado must not fire on a refused kit, so versoes stays empty.
    connect(&janela, &TFrmImportarKitXUF::kitImportado, &janela, [&](const QString &v) { versoes << v; });
    janela.show();
    janela.selecionarPasta(kit.path());
    QTest::mouseClick(filho<QPushButton>(&janela, "Importa_BitBtn"), Qt::LeftButton);

    QCOMPARE(home.notifier.messages.size(), 1);
    const base::Message &m = home.notifier.messages.first();
    QCOMPARE(m.icon, base::Icon::Error);
    QCOMPARE(m.text, QStringLiteral("Competencia de trabalho (202401) diferente do Kit do XUF 202402"));
    QVERIFY(!home.notifier.contains(QStringLiteral("Importação Concluida!")));
    QVERIFY(versoes.isEmpty());
    QCOMPARE(procedimentos(home), QStringList{QStringLiteral("202312 999999999")});
    // No table-55 row means no kit table was written.
    const db::Value cdn = home.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_CDN WHERE CDN_TB = '55'"));
    QCOMPARE(std::get<qint64>(cdn), 0);
    QVERIFY(filho<QPushButton>(&janela, "btnSair")->isEnabled());

    // After the refusal another folder can be chosen at once, also by typing it.
    QTemporaryDir certo;
    // A second kit matching 202401, typed into the path field, must import without reopening the
    // window.
    gravarKit(certo.path(), QStringLiteral("202401"));
    auto *campo = filho<QLineEdit>(&janela, "EdtPasta");
    QVERIFY(campo->isEnabled() && filho<QTreeView>(&janela, "DirectoryListBox1")->isEnabled());
    campo->clear();
    QTest::keyClicks(campo, certo.path());
    QTest::keyClick(campo, Qt::Key_Return);
    // Label2 shows the typed path cleaned and with native separators.
    QCOMPARE(filho<QLabel>(&janela, "Label2")->text(), QDir::toNativeSeparators(QDir::cleanPath(certo.path())));
    QPushButton *importa = filho<QPushButton>(&janela, "Importa_BitBtn");
    QVERIFY(importa->isEnabled());
    QTest::mouseClick(importa, Qt::LeftButton);
    QVERIFY2(home.notifier.contains(QStringLiteral("Importação Concluida!")),
             qPrintable(home.notifier.texts().join(u'|')));
}

// The .moc include is needed because the Q_OBJECT test class is declared in this .cpp.
QTEST_MAIN(TstKitWindow)
#include "tst_kitwindow.moc"

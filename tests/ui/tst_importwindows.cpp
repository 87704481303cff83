/*
 * Qt Test suite that drives three import dialogs (postal codes, teams, team professionals) and the
 * main window's import menu with simulated clicks and keys, each test against a fresh TestHome
 * holding a database and a recording notifier. Each test seeds tables, writes a zip with CriarZip
 * into a QTemporaryDir, opens the dialog, imports, then checks the recorded messages and the table
 * rows. The notifier's script answers confirmation prompts in the order they are raised, so its
 * entries must match the prompts a scenario triggers. Rows come back as strings with columns
 * joined by '|'.
 */
#include "JanelasTeste.h"
#include "support/DbfWriter.h"
#include "support/TestHome.h"

#include "ui/app/FrmPrincipal.h"
#include "ui/reference/FrmImportaCEP.h"
#include "ui/reference/FrmImportaEquipe.h"
#include "ui/reference/FrmImportaProfsEquipe.h"

#include "core/app/Configuration.h"
#include "core/app/Operators.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Column order gives "CEP|UF|IBGE", e.g. "01001000|SP|355030", the form every expected list in
// this file uses.
QStringList ceps(TestHome &home) { return home.rows(QStringLiteral("SELECT CO_CEP, SG_UF, CO_IBGE FROM S_CEP")); }

// Types the path and presses "Importar".
void importar(QWidget *janela, const QString &arquivo)
{
    // Clearing first matters because keyClicks appends to whatever the field holds, so a second
    // import in the same window would otherwise type its path after the previous one.
    auto *campo = filho<QLineEdit>(janela, "edtArq");
    campo->clear();
    QTest::keyClicks(campo, arquivo);
    QTest::mouseClick(filho<QPushButton>(janela, "BtnSelecionar"), Qt::LeftButton);
}

// Builds one fixed-width professional line: 6-byte IBGE, the 7-byte "1234567" that comes back as
// QUEX, the unit padded to 60, a 6-byte CBO, a 10-byte date and two fields padded to 4, 97 bytes
// in all; membro("355030", "225125") ends up as the row "355030|1234567|225125".
QByteArray membro(const char *ibge, const char *cbo)
{
    return QByteArray(ibge) + "1234567" + QByteArray("UNIDADE").leftJustified(60, ' ') + cbo + "01/02/2024"
           + QByteArray("12").leftJustified(4, ' ') + QByteArray("3").leftJustified(4, ' ');
}

}  // namespace

// Each private slot is one test case, run by QTEST_MAIN in declaration order, each building its
// own TestHome so nothing carries over between cases.
class TstImportWindows : public QObject {
    Q_OBJECT

private slots:
    void teclasDaJanela();
    void cepConfirmacaoEImportacao();
    void sairDuranteAImportacao();
    void cepArquivoSemEntrada();
    void equipeForaDaValidade();
    void listaDeMunicipios();
    void profissionaisDosMunicipiosListados();
    void menuAbreAsImportacoes();
};

// Enter in the path starts the import (here: no path, so it only says so);
// Escape leaves.
void TstImportWindows::teclasDaJanela()
{
    TestHome home;
    TFrmImportaCEP janela(*home.dm);
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Importa CEP"));
    QCOMPARE(filho<QPushButton>(&janela, "BtnSelecionar")->text(), QStringLiteral("Importar"));
    QCOMPARE(filho<QPushButton>(&janela, "BtnFechar")->text(), QStringLiteral("&Sair"));

    auto *campo = filho<QLineEdit>(&janela, "edtArq");
    campo->setFocus();
    // Return in the path field goes the same way as the Importar button, so with an empty path the
    // only effect is the warning.
    QTest::keyClick(campo, Qt::Key_Return);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("ARQUIVO A SER IMPORTADO NÃO FOI INFORMADO!")});

    // Escape goes to whichever widget holds focus after the warning; the dialog must close with
    // Rejected either way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!janela.isVisible());
    QCOMPARE(janela.result(), int(QDialog::Rejected));
}

// No path, then a "No", change nothing; a "Yes" replaces the table with the
// archive's lines, not with a CEP.txt that happens to lie beside it.
void TstImportWindows::cepConfirmacaoEImportacao()
{
    TestHome home;
    // Sentinel row: it must survive the "No" answer and be gone after the "Yes" import.
    home.db().execute(QStringLiteral("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('99999999', '999999', 'XX')"));
    home.db().commit();
    QTemporaryDir pasta;
    const QString zip = pasta.filePath(QStringLiteral("CEP_Brasil.zip"));
    // The first line carries a trailing " SE" token that the import drops; only CEP, UF and IBGE
    // reach the table.
    CriarZip(zip, {{QStringLiteral("CEP.txt"), "01001000 SP 355030 SE\r\n20040002 RJ 330455\r\n"}});
    // A loose CEP.txt next to the zip with CEP 11111111; if the import read it instead of the
    // archive's entry, that code would show up in the table.
    QFile velho(pasta.filePath(QStringLiteral("CEP.txt")));
    QVERIFY(velho.open(QIODevice::WriteOnly));
    velho.write("11111111 MG 310620\r\n");
    velho.close();

    TFrmImportaCEP janela(*home.dm);
    janela.show();

    // Three blanks count as no path and give the same warning as an empty field.
    importar(&janela, QStringLiteral("   "));
    QCOMPARE(home.notifier.messages.size(), 1);
    QCOMPARE(home.notifier.messages[0].caption, QStringLiteral("AVISO"));
    QCOMPARE(home.notifier.messages[0].icon, base::Icon::Warning);
    QCOMPARE(home.notifier.messages[0].text, QStringLiteral("ARQUIVO A SER IMPORTADO NÃO FOI INFORMADO!"));

    home.notifier.messages.clear();
    // One scripted "No" answers the single "PROCESSO DEMORADO" prompt, so nothing is imported and
    // the sentinel row stays.
    home.notifier.script = {base::Answer::No};
    importar(&janela, zip);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("PROCESSO DEMORADO, DESEJA IMPORTAR?")});
    QCOMPARE(home.notifier.messages[0].buttons, base::Buttons::YesNo);
    QCOMPARE(ceps(home), QStringList{QStringLiteral("99999999|XX|999999")});

    home.notifier.messages.clear();
    home.notifier.script = {base::Answer::Yes};
    importar(&janela, zip);
    // Two messages: the confirmation answered "Yes", then the success notice.
    QCOMPARE(home.notifier.messages.size(), 2);
    const base::Message &fim = home.notifier.messages[1];
    QCOMPARE(fim.caption, QStringLiteral("SUCESSO"));
    QCOMPARE(fim.icon, base::Icon::Information);
    QCOMPARE(fim.text, QStringLiteral("ARQUIVO IMPORTADO COM SUCESSO!"));
    QCOMPARE(ceps(home), (QStringList{"01001000|SP|355030", "20040002|RJ|330455"}));
    // After the import the window is back at rest: Importar enabled, gauge at 0, the progress
    // label hidden.
    QVERIFY(filho<QPushButton>(&janela, "BtnSelecionar")->isEnabled());
    QCOMPARE(filho<QProgressBar>(&janela, "Gauge1")->value(), 0);
    QVERIFY(filho<QLabel>(&janela, "Label3")->isHidden());
}

// "Sair" during an import asks; Yes stops it and nothing is kept.
void TstImportWindows::sairDuranteAImportacao()
{
    TestHome home;
    home.db().execute(QStringLiteral("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('99999999', '999999', 'XX')"));
    home.db().commit();
    QTemporaryDir pasta;
    QByteArray linhas;
    // 200000 lines (CEPs 10000000 to 10199999) make the import long enough for the queued "Sair"
    // click to land while it is still running.
    for (int i = 0; i < 200000; ++i)
        linhas += QByteArray::number(10000000 + i) + " SP 355030\r\n";
    const QString zip = pasta.filePath(QStringLiteral("grande.zip"));
    CriarZip(zip, {{QStringLiteral("CEP.txt"), linhas}});

    TFrmImportaCEP janela(*home.dm);
    janela.show();
    // First "Yes" accepts the slow-process prompt, the second confirms stopping; a missing second
    // answer would leave the stop question without a scripted reply.
    home.notifier.script = {base::Answer::Yes, base::Answer::Yes};  // import, then stop it
    QPushButton *sair = filho<QPushButton>(&janela, "BtnFechar");
    // A zero-delay timer fires only once control returns to the event loop; the test relies on the
    // running import processing events, so the click arrives mid-import.
    QTimer::singleShot(0, sair, [sair] { sair->click(); });
    importar(&janela, zip);
    // QList::value returns a default Message when fewer were recorded, so a short list fails the
    // comparison instead of indexing out of range.
    QCOMPARE(home.notifier.messages.value(1).text,
             QStringLiteral("Deseja interromper a importação? Nada será gravado."));
    // On failure, every recorded text is printed joined by '|'.
    QVERIFY2(home.notifier.messages.value(2).text.contains(QStringLiteral("nada foi gravado")),
             qPrintable(home.notifier.texts().join(u'|')));
    QCOMPARE(ceps(home), QStringList{QStringLiteral("99999999|XX|999999")});
    QVERIFY(janela.isVisible());  // stopping the import is not leaving the window
    QVERIFY(filho<QLabel>(&janela, "Label3")->isHidden());
}

// An archive without the entry is reported and leaves the table as it was;
// the operator may try again with another archive.
void TstImportWindows::cepArquivoSemEntrada()
{
    TestHome home;
    home.db().execute(QStringLiteral("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES ('01001000', '355030', 'SP')"));
    home.db().commit();
    QTemporaryDir pasta;
    const QString zip = pasta.filePath(QStringLiteral("outro.zip"));
    // The entry sits under "sub/", not at the archive root, so the archive counts as lacking
    // CEP.txt.
    CriarZip(zip, {{QStringLiteral("sub/CEP.txt"), "20040002 RJ 330455\r\n"}});

    TFrmImportaCEP janela(*home.dm);
    janela.show();
    importar(&janela, zip);

    // With no script set, the import still gets past the confirmation prompt; the error is the
    // second message.
    QCOMPARE(home.notifier.messages.size(), 2);
    const base::Message &erro = home.notifier.messages[1];
    QCOMPARE(erro.caption, QStringLiteral("ERRO"));
    QCOMPARE(erro.icon, base::Icon::Error);
    QVERIFY(erro.text.contains(QStringLiteral("CEP.txt")));
    QCOMPARE(ceps(home), QStringList{QStringLiteral("01001000|SP|355030")});
    QVERIFY(filho<QPushButton>(&janela, "BtnSelecionar")->isEnabled());
}

// A file older than three months before the processing month is refused with
// the plain warning, and the stored teams stay, the older ones too.
void TstImportWindows::equipeForaDaValidade()
{
    TestHome home;
    // Processing month 202401, so the oldest accepted file month is 202310 (three back); the
    // file's 202309 falls outside.
    home.session.CompetenciaMovimento = QStringLiteral("202401");
    // Stored rows at 202301 and 202310 check that a refusal removes no team, not even one older
    // than the window.
    for (const char *cmp : {"202301", "202310"})
        home.db().execute(QStringLiteral("INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_QUEX, ESF_SEQ) "
                                         "VALUES (:c, '355030', '1234567', '00000001')"),
                          {{QStringLiteral("c"), QString::fromLatin1(cmp)}});
    home.db().commit();
    const QStringList antes = home.rows(QStringLiteral("SELECT ESF_CMP, ESF_IBGE FROM S_EQESF"));
    QTemporaryDir pasta;
    const QString zip = pasta.filePath(QStringLiteral("EQUIPESESFBRASIL202309.zip"));
    // The entry's first line is the file's competência (202309), followed by one team line.
    CriarZip(zip, {{QStringLiteral("EQUIPESESFBRASIL.txt"), "202309\r\n3550301234567       1  12EQUIPE UM\r\n"}});

    TFrmImportaEquipe janela(*home.dm, home.session);
    janela.show();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Importa Equipe"));
    importar(&janela, zip);

    QCOMPARE(home.notifier.messages.size(), 2);
    const base::Message &aviso = home.notifier.messages[1];
    QCOMPARE(aviso.caption, QStringLiteral("Aviso"));
    QCOMPARE(aviso.icon, base::Icon::Warning);
    // The exact text, embedded "\r" included, is compared as the dialog shows it.
    QCOMPARE(aviso.text, QStringLiteral("A competência deste arquivo está foram da validade, ou seja,\r"
                                        " a competência válida deve ser atual e 3 para trás"));
    QCOMPARE(home.rows(QStringLiteral("SELECT ESF_CMP, ESF_IBGE FROM S_EQESF")), antes);
    QVERIFY(filho<QPushButton>(&janela, "BtnSelecionar")->isEnabled());
}

// The work-list: codes must name a municipality and appear once; "Todos"
// is open only while the list is empty and switches the list off.
void TstImportWindows::listaDeMunicipios()
{
    TestHome home;
    // CADMUN keeps UF "35" and municipality "5030" apart; the window looks them up by the
    // six-character code "355030".
    home.db().execute(QStringLiteral("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')"));
    home.db().commit();
    TFrmImportaProfsEquipe janela(*home.dm, home.session);
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Importar Profissionais das Equipes"));

    auto *codigo = filho<QLineEdit>(&janela, "EdtIBGE");
    auto *nome = filho<QLabel>(&janela, "PnlMunicipio");
    auto *incluir = filho<QPushButton>(&janela, "BtnIncluir");
    auto *todos = filho<QCheckBox>(&janela, "ChkTodos");
    auto *grupo = filho<QGroupBox>(&janela, "GpbIBGE");
    auto *grade = filho<QTableWidget>(&janela, "DBGrid1");
    QVERIFY(filho<QPushButton>(&janela, "BtnCNSProf")->isEnabled());

    // Nothing listed and not "Todos": nothing to import.
    QTest::mouseClick(filho<QPushButton>(&janela, "BtnSelecionar"), Qt::LeftButton);
    QCOMPARE(home.notifier.texts(),
             QStringList{QStringLiteral("Informe pelo menus um IBGE ou selecione a opção TODOS")});

    QVERIFY(todos->isEnabled());
    todos->click();
    QVERIFY(!grupo->isEnabled());
    todos->click();
    QVERIFY(grupo->isEnabled());

    home.notifier.messages.clear();
    incluir->click();
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Informe código do IBGE !!!")});

    // Leaving the field with a code that names nothing brings the focus back.
    home.notifier.messages.clear();
    codigo->setFocus();
    QTest::keyClicks(codigo, QStringLiteral("999999"));
    // Tab out of an unknown code raises the warning and keeps focus in the field.
    QTest::keyClick(codigo, Qt::Key_Tab);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Código de IBGE inválido !!!")});
    QCOMPARE(QApplication::focusWidget(), codigo);
    home.notifier.messages.clear();
    // Incluir repeats the check on its own, so the unknown code is still refused and the grid
    // stays empty.
    incluir->click();
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Código de IBGE inválido !!!")});
    QCOMPARE(grade->rowCount(), 0);

    codigo->clear();
    QTest::keyClicks(codigo, QStringLiteral("355030"));
    // The name appears while typing, before the field is left.
    QCOMPARE(nome->text(), QStringLiteral("SAO PAULO"));
    // Return in a valid code field moves focus to Incluir.
    QTest::keyClick(codigo, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), incluir);
    home.notifier.messages.clear();
    incluir->click();
    QVERIFY(home.notifier.messages.isEmpty());
    QCOMPARE(janela.municipios(), QStringList{QStringLiteral("355030")});
    QCOMPARE(grade->item(0, 1)->text(), QStringLiteral("SAO PAULO"));
    QVERIFY(codigo->text().isEmpty() && nome->text().isEmpty());
    QVERIFY(!todos->isEnabled());

    // The same code a second time is refused and the grid keeps one row.
    QTest::keyClicks(codigo, QStringLiteral("355030"));
    incluir->click();
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("IBGE já informado !!!")});
    QCOMPARE(grade->rowCount(), 1);

    // Taking it out asks first; "No" keeps it.
    home.notifier.messages.clear();
    // One answer per Excluir click: "No" keeps the row, "Yes" removes it.
    home.notifier.script = {base::Answer::No, base::Answer::Yes};
    filho<QPushButton>(&janela, "BtnExcluir")->click();
    QCOMPARE(home.notifier.messages[0].caption, QStringLiteral("Confirmação de exclusão"));
    // The prompt names the entry as "code-name".
    QCOMPARE(home.notifier.messages[0].text, QStringLiteral("Confirma a retirada do IBGE 355030-SAO PAULO"));
    QCOMPARE(grade->rowCount(), 1);
    filho<QPushButton>(&janela, "BtnExcluir")->click();
    QCOMPARE(grade->rowCount(), 0);
    QVERIFY(todos->isEnabled());
}

// Only the listed municipality's lines are taken, wherever they stand in the
// file, and only its stored rows are replaced.
void TstImportWindows::profissionaisDosMunicipiosListados()
{
    TestHome home;
    home.session.CompetenciaMovimento = QStringLiteral("202401");
    home.db().execute(QStringLiteral("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')"));
    // Old rows for both municipalities; only the listed one, 355030, may be replaced.
    for (const char *mun : {"355030", "330455"})
        home.db().execute(
            QStringLiteral("INSERT INTO S_EQESF_PROFS (COD_MUN, QUEX, COD_CBO) VALUES (:m, 'VELHO', '000000')"),
            {{QStringLiteral("m"), QString::fromLatin1(mun)}});
    home.db().commit();
    QTemporaryDir pasta;
    const QString zip = pasta.filePath(QStringLiteral("PROFISSIONAISEQUIPESBRASIL202401.ZIP"));
    // The header 202401 matches the processing month; the two 355030 lines sit first and third
    // around a 330455 line, checking that position in the file does not matter.
    CriarZip(zip, {{QStringLiteral("ProfissionaisEquipesBrasil.txt"), "202401\r\n" + membro("355030", "225125") + "\r\n"
                                                                          + membro("330455", "223505") + "\r\n"
                                                                          + membro("355030", "515105") + "\r\n"}});

    TFrmImportaProfsEquipe janela(*home.dm, home.session);
    janela.show();
    QTest::keyClicks(filho<QLineEdit>(&janela, "EdtIBGE"), QStringLiteral("355030"));
    filho<QPushButton>(&janela, "BtnIncluir")->click();
    QCOMPARE(janela.municipios(), QStringList{QStringLiteral("355030")});
    importar(&janela, zip);

    QCOMPARE(home.notifier.messages.size(), 2);
    const base::Message &fim = home.notifier.messages[1];
    QCOMPARE(fim.caption, QStringLiteral("Sucesso"));
    QCOMPARE(fim.icon, base::Icon::Information);
    QCOMPARE(fim.text, QStringLiteral("Arquivo importado com sucesso !!!"));
    QCOMPARE(home.rows(QStringLiteral("SELECT COD_MUN, QUEX, COD_CBO FROM S_EQESF_PROFS")),
             (QStringList{"330455|VELHO|000000", "355030|1234567|225125", "355030|1234567|515105"}));
    QVERIFY(filho<QLabel>(&janela, "LblMsgImportando")->isHidden());
    QVERIFY(filho<QPushButton>(&janela, "BtnSelecionar")->isEnabled());
}

// Each menu item opens its window; the postal-code mark follows the import.
void TstImportWindows::menuAbreAsImportacoes()
{
    TestHome home;
    QTemporaryDir pasta;
    const QString zip = pasta.filePath(QStringLiteral("CEP_Brasil.zip"));
    CriarZip(zip, {{QStringLiteral("CEP.txt"), "01001000 SP 355030\r\n"}});
    app::GravarConfiguracao(home.db(), true, false);
    TFrmPrincipal w(*home.dm, home.session);
    // iniciar must succeed with the master user's credentials supplied through entrar.
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    QAction *cep = w.menuAction(QStringLiteral("ImportarTabeladeCEP1"));
    // The postal-code mark starts unchecked on a fresh database and must be set by the import done
    // inside the dialog.
    QVERIFY(!cep->isChecked());

    bool abriu = false;
    // The handler is registered before the trigger so it is in place when the window opens; it
    // imports and then leaves with "Sair".
    quandoJanela<TFrmImportaCEP>([&](TFrmImportaCEP *janela) {
        abriu = true;
        importar(janela, zip);
        QTest::mouseClick(filho<QPushButton>(janela, "BtnFechar"), Qt::LeftButton);
    });
    cep->trigger();
    QVERIFY(abriu);
    QVERIFY(cep->isChecked());

    const QList<QPair<const char *, const char *>> itens = {
        {"ImportarEquipe1", "TFrmImportaEquipe"},
        {"ImportarProfissionaisEquipesBrasilQUEX1", "TFrmImportaProfsEquipe"}};
    // For the other two items only the class of the modal that opens is checked; Escape closes
    // each.
    for (const auto &[item, classe] : itens) {
        QString aberta;
        quandoModal([&](QWidget *janela) {
            aberta = QString::fromLatin1(janela->metaObject()->className());
            QTest::keyClick(janela, Qt::Key_Escape);
        });
        w.menuAction(QString::fromLatin1(item))->trigger();
        QCOMPARE(aberta, QString::fromLatin1(classe));
    }
}

// QTEST_MAIN supplies main with an application object; the .moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TstImportWindows)
#include "tst_importwindows.moc"

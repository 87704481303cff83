/*
 * Drives the manager's dialogs with QtTest key and mouse events sent to named child widgets, then
 * checks the notifier's recorded messages, the widgets' state and what the database holds. Tests
 * that go through the main window set up a dialog handler with quandoJanela before the start-up or
 * menu action that opens that dialog. The handler acts while the dialog is open, and the checks
 * after it run once the dialog has returned. Each data-driven slot fetches the columns its _data
 * function declares, by the same names. Tests that touch the database build their own TestHome, so
 * none depends on another's rows.
 */
#include "JanelasTeste.h"
#include "support/TestHome.h"

#include "ui/app/FrmCadDadosLocais.h"
#include "ui/app/FrmCompetenciaInicial.h"
#include "ui/app/FrmNovaCompetencia.h"
#include "ui/app/FrmPrincipal.h"

#include "core/app/Configuration.h"
#include "core/app/Control.h"
#include "core/app/Manager.h"
#include "core/app/Operators.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Default operator data, used both as input by preencherGestor and as the expected stored values
// in gestorGravaPeloMenuERele. The CNPJ has 14 digits and the IBGE code 6, the most each field
// accepts (see gestorSoDigitos).
struct CamposGestor {
    QString nome = QStringLiteral("SECRETARIA MUNICIPAL");
    QString sigla = QStringLiteral("SMS");
    QString cnpj = QStringLiteral("12345678000190");
    QString secretaria = QStringLiteral("SECRETARIA ESTADUAL DE SAUDE");
    QString ibge = QStringLiteral("355030");
};

// Each field is cleared and then typed key by key rather than set with setText, so the text passes
// through the same input filtering a keyboard user meets.
void preencherGestor(QWidget *janela, const CamposGestor &c)
{
    const QList<QPair<const char *, QString>> campos = {{"Nome_Edit", c.nome},
                                                        {"Sigla_Edit", c.sigla},
                                                        {"CNPJ_Edit", c.cnpj},
                                                        {"NMSecretaria_Edit", c.secretaria},
                                                        {"EdtIBGE", c.ibge}};
    // Structured bindings split each pair into the widget's object name and the text to type.
    for (const auto &[nome, valor] : campos) {
        QLineEdit *campo = filho<QLineEdit>(janela, nome);
        campo->clear();
        QTest::keyClicks(campo, valor);
    }
}

}  // namespace

class TstManagerWindows : public QObject {
    Q_OBJECT

private slots:
    void competenciaInicial_data();
    void competenciaInicial();
    void competenciaInicialNaPartida();
    void novaCompetenciaUmaVezPorAbertura();
    void gestorOrdemDaValidacao_data();
    void gestorOrdemDaValidacao();
    void gestorSoDigitos();
    void gestorGravaPeloMenuERele();
};

// The typed text is month then year and the taken value is year then month: typed 042012 becomes
// 201204.
void TstManagerWindows::competenciaInicial_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("digitado");
    // An empty mensagem means the notifier must record nothing at all.
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("competencia");  // empty: not taken

    QTest::newRow("nothing typed") << "" << "Informe uma competência válida" << QString();
    // Month 13 and a half-typed month are dropped without any warning; the dialog just stays open.
    QTest::newRow("month 13") << "132012" << QString() << QString();
    QTest::newRow("month half typed") << "1" << QString() << QString();
    // 032012 is refused by the lower bound with a warning, while 042012 in the next row is the
    // first month accepted.
    QTest::newRow("before 04/2012") << "032012" << "Competência deve maior ou igua a 04/2012" << QString();
    QTest::newRow("04/2012") << "042012" << "Competência definida com sucesso !!!" << "201204";
    // clang-format on
}

void TstManagerWindows::competenciaInicial()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mensagem);
    QFETCH(QString, competencia);

    base::RecordingNotifier notifier;
    TFrmCompetenciaInicial janela(notifier);
    janela.show();
    // The dialog is shown without a close button, the first of three checks below that it cannot
    // be left without a valid month.
    QVERIFY(!(janela.windowFlags() & Qt::WindowCloseButtonHint));
    QLineEdit *campo = filho<QLineEdit>(&janela, "EdtCompetencia");
    QTest::keyClicks(campo, digitado);
    QTest::mouseClick(filho<QPushButton>(&janela, "BtnOk"), Qt::LeftButton);

    // Either nothing was recorded or exactly the expected text, and in that case its caption is
    // Aviso.
    QCOMPARE(notifier.texts(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    if (!mensagem.isEmpty())
        QCOMPARE(notifier.messages.first().caption, QStringLiteral("Aviso"));
    // Only the accepted row ends here; every other row goes on to check that the dialog cannot be
    // dismissed.
    if (!competencia.isEmpty()) {
        QCOMPARE(janela.result(), int(QDialog::Accepted));
        QVERIFY(!janela.isVisible());
        QCOMPARE(janela.competencia(), competencia);
        return;
    }
    QVERIFY(janela.isVisible());
    QVERIFY(janela.competencia().isEmpty());
    // No way out without a month.
    QTest::keyClick(campo, Qt::Key_Escape);
    // Neither Escape nor close() hides the dialog while no month has been accepted.
    janela.close();
    QVERIFY(janela.isVisible());
}

void TstManagerWindows::competenciaInicialNaPartida()
{
    // A database whose month went missing asks for it again before the login.
    TestHome home;
    // With the configuration stored, only the month is missing: CTR_MVM is set to NULL and
    // committed so that iniciar reads the gap from the database.
    app::GravarConfiguracao(home.db(), true, true);
    home.db().execute(QStringLiteral("UPDATE S_CTR SET CTR_MVM = NULL"));
    home.db().commit();

    TFrmPrincipal w(*home.dm, home.session);
    // Typed 052013 must come back as 201305 in the control table and the session, and as MAI/2013
    // on the main window's label.
    quandoJanela<TFrmCompetenciaInicial>([](TFrmCompetenciaInicial *janela) {
        QTest::keyClicks(filho<QLineEdit>(janela, "EdtCompetencia"), QStringLiteral("052013"));
        QTest::mouseClick(filho<QPushButton>(janela, "BtnOk"), Qt::LeftButton);
    });
    // Called before iniciar so that the login it asks for is answered with the master user and
    // default password.
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    QCOMPARE(app::LerControle(home.db()).mvm, QStringLiteral("201305"));
    QCOMPARE(home.session.CompetenciaMovimento, QStringLiteral("201305"));
    QCOMPARE(filho<QLabel>(&w, "AnoMes_Label")->text(), QStringLiteral("MAI/2013"));
}

void TstManagerWindows::novaCompetenciaUmaVezPorAbertura()
{
    // The database starts at 201212, so the next month crosses the year: 12/2012 becomes 01/2013,
    // stored as 201301.
    TestHome home(TestHome::Database::Current, QStringLiteral("201212"));
    app::GravarConfiguracao(home.db(), true, true);
    TFrmPrincipal w(*home.dm, home.session);
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    // Start-up messages are dropped so the count of three at the end covers only this dialog.
    home.notifier.messages.clear();

    QString atual, nova, aviso;
    bool habilitadoAposNao = false, habilitadoAposSim = true, abertaAposEscape = false;
    QString mesAposNao;
    // Scripted answers are used in order: the first click on the change button gets No, the second
    // gets Yes.
    home.notifier.script = {base::Answer::No, base::Answer::Yes};
    quandoJanela<TFrmNovaCompetencia>([&](TFrmNovaCompetencia *janela) {
        atual = filho<QLabel>(janela, "LblCompetenciaAtual")->text();
        nova = filho<QLabel>(janela, "LblNovaCompetencia")->text();
        aviso = filho<QPlainTextEdit>(janela, "Memo1")->toPlainText();
        // The warning wraps: read whole without scrolling sideways.
        QCOMPARE(filho<QPlainTextEdit>(janela, "Memo1")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        auto *mudar = filho<QPushButton>(janela, "btnGravar");
        QTest::mouseClick(mudar, Qt::LeftButton);  // answered No
        // After No the button stays enabled and the month read straight from the database is still
        // 201212.
        habilitadoAposNao = mudar->isEnabled();
        mesAposNao = app::LerControle(home.db()).mvm;
        QTest::mouseClick(mudar, Qt::LeftButton);  // answered Yes
        // After Yes the button is disabled, so the third click asks nothing and adds no message.
        habilitadoAposSim = mudar->isEnabled();
        QTest::mouseClick(mudar, Qt::LeftButton);  // disabled: nothing happens
        // Escape does not close the dialog; only BtnSair does, which lets the menu action return.
        QTest::keyClick(janela, Qt::Key_Escape);
        abertaAposEscape = janela->isVisible();
        QTest::mouseClick(filho<QPushButton>(janela, "BtnSair"), Qt::LeftButton);
    });
    // The OPECMP action opens the dialog; the handler above runs while it is open and the checks
    // below run after it closes.
    w.menuAction(QStringLiteral("OPECMP"))->trigger();

    QCOMPARE(atual, QStringLiteral("Competência Atual: 12/2012"));
    QCOMPARE(nova, QStringLiteral("Nova Competência: 01/2013"));
    QVERIFY(aviso.startsWith(QStringLiteral("                 ATENÇÃO !!!\n\n\nAntes de mudar")));
    QVERIFY(aviso.endsWith(QStringLiteral("Selecione o botão \nSAIR para abandonar a operação. ")));
    QVERIFY(habilitadoAposNao);
    QCOMPARE(mesAposNao, QStringLiteral("201212"));
    QVERIFY(!habilitadoAposSim);
    QVERIFY(abertaAposEscape);

    QCOMPARE(app::LerControle(home.db()).mvm, QStringLiteral("201301"));
    QCOMPARE(home.session.CompetenciaMovimento, QStringLiteral("201301"));
    QCOMPARE(filho<QLabel>(&w, "AnoMes_Label")->text(), QStringLiteral("JAN/2013"));
    // Two questions (No, Yes) and the success text; the disabled button asked nothing.
    QCOMPARE(home.notifier.messages.size(), 3);
    // Entry 0 is the first question; entry 1 is the same question answered Yes; entry 2 is the
    // success text.
    QCOMPARE(home.notifier.messages.at(0).caption, QStringLiteral("Mudar competência"));
    QCOMPARE(home.notifier.messages.at(0).text, QStringLiteral("Tem certeza que deseja mudar a competência"));
    QCOMPARE(home.notifier.messages.at(2).text,
             QStringLiteral("Competência atualizada com sucesso !!! \nAtualize o KIT do XUF para a nova competência"));
}

void TstManagerWindows::gestorOrdemDaValidacao_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QStringList>("vazios");
    // Each row names the fields left empty, an optional IBGE value, the one warning expected and
    // the field that must get the focus.
    QTest::addColumn<QString>("ibge");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");

    QTest::newRow("everything empty")
        << QStringList{"Nome_Edit", "Sigla_Edit", "CNPJ_Edit", "NMSecretaria_Edit", "EdtIBGE"} << QString()
        << "Nome do orgão responsável pela informação é campo obrigatório" << "Nome_Edit";
    // With Sigla and IBGE both empty only Sigla is reported: fields are checked in the order Nome,
    // Sigla, CNPJ, Secretaria, IBGE and the first failure stops the save.
    QTest::newRow("abbreviation and IBGE empty") << QStringList{"Sigla_Edit", "EdtIBGE"} << QString()
                                                 << "Sigla é campo obrigatório" << "Sigla_Edit";
    QTest::newRow("CNPJ empty") << QStringList{"CNPJ_Edit"} << QString() << "CNPJ é campo obrigatório" << "CNPJ_Edit";
    QTest::newRow("secretariat and IBGE empty")
        << QStringList{"NMSecretaria_Edit", "EdtIBGE"} << QString()
        << "Nome da secretaria de destino é campo obrigatório" << "NMSecretaria_Edit";
    QTest::newRow("IBGE empty") << QStringList{"EdtIBGE"} << QString() << "Código do IBGE é campo obrigatório"
                                << "EdtIBGE";
    // Every field is filled but the IBGE has five digits, so only the length check can fail.
    QTest::newRow("IBGE of five digits") << QStringList() << "35503" << "Código do IBGE deve ter 6 dígitos"
                                         << "EdtIBGE";
    // clang-format on
}

void TstManagerWindows::gestorOrdemDaValidacao()
{
    QFETCH(QStringList, vazios);
    QFETCH(QString, ibge);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);

    TestHome home;
    // The control row read before the attempt is compared with the one after, showing that a
    // refused save writes neither name nor IBGE code.
    const app::Controle antes = app::LerControle(home.db());
    TFrmCadDadosLocais janela(*home.dm);
    janela.show();
    CamposGestor campos;
    // An empty ibge column keeps the default six-digit code.
    if (!ibge.isEmpty())
        campos.ibge = ibge;
    preencherGestor(&janela, campos);
    // Fields are emptied after filling, so every field not listed holds a valid value.
    for (const QString &nome : vazios)
        janela.findChild<QLineEdit *>(nome)->clear();
    QTest::mouseClick(filho<QPushButton>(&janela, "BtnGravar"), Qt::LeftButton);

    QCOMPARE(home.notifier.messages.size(), 1);
    QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("Aviso"));
    QCOMPARE(home.notifier.messages.first().text, mensagem);
    QVERIFY(janela.isVisible());
    // The focus lands on the field the warning names.
    QCOMPARE(janela.focusWidget()->objectName(), foco);
    const app::Controle depois = app::LerControle(home.db());
    QCOMPARE(depois.nome, antes.nome);
    QCOMPARE(depois.ibge, antes.ibge);
}

void TstManagerWindows::gestorSoDigitos()
{
    TestHome home;
    TFrmCadDadosLocais janela(*home.dm);
    janela.show();
    QLineEdit *cnpj = filho<QLineEdit>(&janela, "CNPJ_Edit");
    QLineEdit *ibge = filho<QLineEdit>(&janela, "EdtIBGE");
    cnpj->clear();
    ibge->clear();

    // Non-digits are dropped as typed: 12.a345 leaves 12345.
    QTest::keyClicks(cnpj, QStringLiteral("12.a345"));
    QCOMPARE(cnpj->text(), QStringLiteral("12345"));
    cnpj->clear();
    // A pasted CNPJ with punctuation keeps its 14 digits.
    QApplication::clipboard()->setText(QStringLiteral("12.345.678/0001-90"));
    cnpj->paste();
    QCOMPARE(cnpj->text(), QStringLiteral("12345678000190"));
    // A fifteenth digit is refused, leaving the text unchanged.
    QTest::keyClicks(cnpj, QStringLiteral("1"));
    QCOMPARE(cnpj->text(), QStringLiteral("12345678000190"));

    // The IBGE field keeps digits only and stops at six: 35-50307 becomes 355030.
    QTest::keyClicks(ibge, QStringLiteral("35-50307"));
    QCOMPARE(ibge->text(), QStringLiteral("355030"));
}

void TstManagerWindows::gestorGravaPeloMenuERele()
{
    TestHome home;
    app::GravarConfiguracao(home.db(), true, true);
    TFrmPrincipal w(*home.dm, home.session);
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    // Start-up messages are dropped so the QVERIFY2 report below lists only what the dialog said.
    home.notifier.messages.clear();

    bool fechou = false;
    quandoJanela<TFrmCadDadosLocais>([&](TFrmCadDadosLocais *janela) {
        preencherGestor(janela, CamposGestor());
        auto *uf = filho<QComboBox>(janela, "UF_ListBox");
        // Combo entries join the state code and name; only the code SP is stored.
        uf->setCurrentIndex(uf->findText(QStringLiteral("SP,SAO PAULO")));
        // The state radio button is stored as tipo E.
        filho<QRadioButton>(janela, "RbEstadual")->setChecked(true);
        QTest::mouseClick(filho<QPushButton>(janela, "BtnGravar"), Qt::LeftButton);
        // If the save was refused the dialog is still open; reject() ends it so the menu action
        // returns and the failure is reported with the notifier's texts.
        fechou = !janela->isVisible();
        if (!fechou)
            janela->reject();
    });
    w.menuAction(QStringLiteral("OPEGES"))->trigger();
    QVERIFY2(fechou, qPrintable(home.notifier.texts().join(u'\n')));

    const app::DadosGestor d = app::LerDadosGestor(home.db());
    const CamposGestor esperado;
    QCOMPARE(d.nome, esperado.nome);
    QCOMPARE(d.sigla, esperado.sigla);
    QCOMPARE(d.cnpj, esperado.cnpj);
    QCOMPARE(d.secretaria, esperado.secretaria);
    QCOMPARE(d.ibge, esperado.ibge);
    QCOMPARE(d.uf, QStringLiteral("SP"));
    QCOMPARE(d.tipo, QStringLiteral("E"));
    // The status panel was read again.
    QCOMPARE(filho<QLabel>(&w, "Condic_Label")->text(), QStringLiteral("E"));
    // The main window's title ends with the stored name once the save has gone through.
    QCOMPARE(w.windowTitle(), QStringLiteral("Quiral - Sistema Quiral-") + esperado.nome);

    // Opening the window again shows what is stored.
    TFrmCadDadosLocais janela(*home.dm);
    // A new dialog on the same database must load the stored values into its fields.
    janela.show();
    QCOMPARE(filho<QLineEdit>(&janela, "Nome_Edit")->text(), esperado.nome);
    QCOMPARE(filho<QLineEdit>(&janela, "EdtIBGE")->text(), esperado.ibge);
    QCOMPARE(filho<QComboBox>(&janela, "UF_ListBox")->currentText(), QStringLiteral("SP,SAO PAULO"));
    QVERIFY(filho<QRadioButton>(&janela, "RbEstadual")->isChecked());
}

QTEST_MAIN(TstManagerWindows)
#include "tst_managerwindows.moc"

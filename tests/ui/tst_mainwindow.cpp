/*
 * Drives the main window TFrmPrincipal, its login, its menus and toolbar, and the configuration,
 * database-folder and export dialogs through QtTest, each test against a fresh TestHome that
 * either has a database or has none. A typical test writes the instruments with
 * app::GravarConfiguracao, logs in, calls iniciar, and then checks action state, label texts, the
 * messages the TestHome notifier collected, and database rows. Modal windows block inside the call
 * that opens them, so each one is handled from inside the nested event loop. This is done either
 * by a callback registered beforehand (quandoJanela, quandoModal) or by a timer that polls
 * QApplication::activeModalWidget. Data-driven tests pair each `_data` slot with QFETCH, and
 * idiomaPortugues is declared last because the translation it loads stays for the rest of the
 * process.
 */
#include "JanelasTeste.h"
#include "support/CareRecords.h"
#include "support/TestHome.h"

#include "core/app/Menu.h"
#include "ui/app/FrmCadBancoDados.h"
#include "ui/app/FrmConfiguracoes.h"
#include "ui/app/FrmPrincipal.h"
#include "ui/app/FrmSenha.h"
#include "ui/consistency/FrmConsistencia.h"
#include "ui/exchange/FrmExportar_QOX.h"
#include "ui/widgets/Idioma.h"

#include "core/app/Configuration.h"
#include "core/app/Control.h"
#include "core/app/Manager.h"
#include "core/app/Operators.h"
#include "core/app/Schema.h"
#include "core/base/IniFile.h"
#include "core/db/Statement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

// Loads Quiral.INI from the test home on every call, so it sees what the code under test wrote
// since the last read. "<absent>" keeps a missing BANCO key apart from an empty one, so a
// before/after comparison also catches a key that was only added.
QString iniBanco(const TestHome &home)
{
    base::IniFile ini(home.path() + QStringLiteral("/Quiral.INI"));
    ini.load();
    return ini.contains(QStringLiteral("IB"), QStringLiteral("BANCO"))
               ? ini.value(QStringLiteral("IB"), QStringLiteral("BANCO"))
               : QStringLiteral("<absent>");
}

// Stores the kit description as item 01 of table 55 in S_CDN and commits it, so the main window
// reads it when it starts. In lembreteDoKit, "202401 TABELAS" against processing month 202401 is
// what stops the reminder.
void gravarKit(TestHome &home, const QString &versao)
{
    home.db().execute(QStringLiteral("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('55', '01', :vDSCR)"),
                      {{QStringLiteral("vDSCR"), versao}});
    home.db().commit();
}

// Whether the operator can reach the item: it and every submenu above it
// enabled and visible.
bool alcancavel(QAction *a)
{
    // The action's own state is checked first; a hidden or disabled action is unreachable wherever
    // it sits.
    if (!a->isVisible() || !a->isEnabled())
        return false;
    // A submenu's menuAction has that submenu as its parent. Without this step the recursion would
    // ask the same menu about its own action forever, so it climbs to the menu that holds the
    // submenu instead.
    auto *menu = qobject_cast<QMenu *>(a->parent());
    if (menu && menu->menuAction() == a)
        menu = qobject_cast<QMenu *>(menu->parentWidget());
    // The climb ends at an action that is not under a QMenu, such as a top-level entry of the menu
    // bar, which counts as reachable.
    return menu ? alcancavel(menu->menuAction()) : true;
}

// "MOD,ROT,FUN;MOD,ROT,FUN" -> rights.
QList<app::Direito> lerDireitos(const QString &texto)
{
    QList<app::Direito> out;
    // Empty pieces between semicolons are dropped, so "" gives an empty list, which is what the
    // "no rights" row needs.
    for (const QString &d : texto.split(u';', Qt::SkipEmptyParts)) {
        const QStringList p = d.split(u',');
        // QStringList::value returns an empty string for a missing field. So "OPE,SEN," becomes
        // {"OPE","SEN",""}, and "TUDO,," becomes a single right {"TUDO","",""}.
        out.append({p.value(0), p.value(1), p.value(2)});
    }
    return out;
}

qint64 linhasConfig(TestHome &home, const QString &servico)
{
    // Counts the S_CONFIG rows that belong to one service; configuracaoSoPsi expects zero COR_AD
    // plus COR_PSI rows after a save, and configuracaoSemNenhumaOpcao expects one COR_AD row in an
    // untouched database.
    const db::Value n = home.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_CONFIG WHERE SERVICO = :vSERVICO"),
                                         {{QStringLiteral("vSERVICO"), servico}});
    // std::get throws std::bad_variant_access if the engine returns the count as a type other than
    // qint64.
    return std::get<qint64>(n);
}

// The class of the modal dialog that `acao` opens, closed as soon as it shows;
// empty when none opened.
QString janelaAbertaPor(const std::function<void()> &acao)
{
    QString aberta;
    // The timer must be armed before acao runs, because acao blocks in the dialog's own event
    // loop. The single shot fires inside that nested loop about 50 ms later.
    QTimer::singleShot(50, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            aberta = QString::fromLatin1(m->metaObject()->className());
            // Rejecting the dialog ends its exec, so acao returns and the recorded class name can
            // be handed back.
            qobject_cast<QDialog *>(m)->done(QDialog::Rejected);
        }
    });
    acao();
    return aberta;
}

}  // namespace

// QtTest runs these private slots in declaration order. A slot ending in `_data` supplies the rows
// for the slot of the same name without that suffix.
class TstMainWindow : public QObject {
    Q_OBJECT

private slots:
    void menuInicial_data();
    void menuInicial();
    void menuCompletoPorNome();
    void inicioComOperadorMestre();
    void consistenciaPeloMenu();
    void loginCanceladoEncerra_data();
    void loginCanceladoEncerra();
    void direitosNoMenuENaBarra_data();
    void direitosNoMenuENaBarra();
    void lembreteDoKit_data();
    void lembreteDoKit();
    void inicioComBancoInacessivelOfereceAPasta();
    void configuracaoSoPsi();
    void configuracaoSemNenhumaOpcao();
    void pastaDoBancoOk_data();
    void pastaDoBancoOk();
    void pastaDoBancoNovo();
    void pastaDoBancoCancelar();
    void pastaDoBancoSemMudancaNaoEncerra();
    void exportacaoComGestor();
    void todoItemDoMenuFazAlgo();
    // Last: the translation stays loaded for the rest of the process.
    void idiomaPortugues();
};

// Each row gives an action's objectName, its expected text, its "tag" property, the enabled flag
// the action holds, and whether it starts visible.
void TstMainWindow::menuInicial_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("habilitado");
    QTest::addColumn<bool>("visivel");

    QTest::newRow("submenu hidden") << "APA" << "Registro das Ações" << 0 << false << false;
    QTest::newRow("submenu visible, disabled") << "REL" << "Relatórios" << 0 << false << true;
    QTest::newRow("kit import") << "OPEXUF" << "Importar Tabelas Nacionais do KIT XUF" << 502 << true << true;
    // The title keeps two blanks between "Equipe" and "QUEX"; QCOMPARE compares exactly, so the
    // text must not be normalised.
    QTest::newRow("two blanks") << "ImportarEquipe1" << "Importar Equipe  QUEX" << 504 << true << true;
    QTest::newRow("CRM hidden") << "ImportarCRMBrasilQUEX1" << "Importar CRM Brasil - QUEX" << 506 << true << false;
    QTest::newRow("profile") << "OPEPER" << "Perfil do Usuário" << 1 << false << false;
    QTest::newRow("database") << "OPEBCO" << "Banco de Dados" << 0 << false << false;
    QTest::newRow("exit") << "Sair" << "&Sair" << 0 << true << true;
    // clang-format on
}

void TstMainWindow::menuInicial()
{
    QFETCH(QString, nome);
    QFETCH(QString, titulo);
    QFETCH(int, tag);
    QFETCH(bool, habilitado);
    QFETCH(bool, visivel);

    // Database::None builds the window with no database and no login, so only the state the menu
    // has before iniciar is checked.
    TestHome home(TestHome::Database::None);
    TFrmPrincipal w(*home.dm, home.session);
    QAction *a = w.findChild<QAction *>(nome);
    QVERIFY(a);
    QCOMPARE(a->text(), titulo);
    QCOMPARE(a->property("tag").toInt(), tag);
    // A hidden action reports itself disabled; its own enabled state shows once it is unhidden.
    QCOMPARE(a->isEnabled(), habilitado && visivel);
    QCOMPARE(a->isVisible(), visivel);
    // Unhiding tells the two flags apart: the "CRM hidden" row then turns enabled, while "profile"
    // and "database" stay disabled.
    if (!visivel) {
        a->setVisible(true);
        QCOMPARE(a->isEnabled(), habilitado);
    }
}

void TstMainWindow::menuCompletoPorNome()
{
    // Walks the whole table from app::ItensMenuPrincipal, so every entry must have an action with
    // its name, and the separator and visibility flags must agree with the table.
    TestHome home(TestHome::Database::None);
    TFrmPrincipal w(*home.dm, home.session);
    for (const app::ItemMenu &item : app::ItensMenuPrincipal()) {
        QAction *a = w.findChild<QAction *>(item.nome);
        QVERIFY2(a, qPrintable(item.nome));
        QCOMPARE(a->isSeparator(), item.separador());
        QCOMPARE(a->isVisible(), item.visivel);
    }
    // Hints reach the status bar and the tool tip; the registries' items,
    // whose windows are part of the program now, no longer say otherwise.
    QAction *senha = w.menuAction(QStringLiteral("OPESEN"));
    QCOMPARE(senha->statusTip(),
             QStringLiteral("O usuário tem a possibilidade de alterar sua senha de acesso ao sistema"));
    QCOMPARE(senha->toolTip(), senha->statusTip());
    // These two registries must carry a real hint; kDicaIndisponivel is the text that disabled,
    // not-yet-available items show.
    for (const char *registro : {"CNSdeProfissionais1", "CadastrodePaciente1"})
        QVERIFY2(w.menuAction(QString::fromLatin1(registro))->statusTip() != app::kDicaIndisponivel, registro);
    QCOMPARE(w.menuAction(QStringLiteral("OPEBKP"))->statusTip(),
             QStringLiteral("Backup e Restore da Base de Dados. Pode ser feito a qualquer momento"));
    // The configuration item sits where the note of its window says it is.
    QCOMPARE(w.menuAction(QStringLiteral("Configuraes1"))->parent()->objectName(), QStringLiteral("OPE"));
}

void TstMainWindow::inicioComOperadorMestre()
{
    TestHome home;
    // Both instruments are switched on before the window starts, so both tabs are expected to be
    // visible.
    app::GravarConfiguracao(home.db(), true, true);
    TFrmPrincipal w(*home.dm, home.session);
    // Typing the name in lower case still gives the operator "QUIRAL" below, so the name is stored
    // in upper case.
    entrar(QStringLiteral("quiral"), app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());

    QCOMPARE(home.session.OperadorAtual, QStringLiteral("QUIRAL"));
    QCOMPARE(filho<QLabel>(&w, "LM_USERNAME")->text(), QStringLiteral("QUIRAL"));
    // The first password is still in use: the status line says so.
    QCOMPARE(filho<QLabel>(&w, "LblAvisoSenha")->text(), app::AvisoSenhaInicial());
    // Only untagged items are checked here, because tagged ones follow their own rules. Each of
    // them is visible, and enabled exactly when the table marks it available.
    for (const app::ItemMenu &item : app::ItensMenuPrincipal()) {
        if (item.tag != 0)
            continue;
        QAction *a = w.menuAction(item.nome);
        QVERIFY2(a->isEnabled() == item.disponivel && a->isVisible(), qPrintable(item.nome));
    }
    // Even the master operator does not see these tagged items after login.
    for (const char *escondido : {"OPEPER", "ImportarProfissionaisEquipesBrasilQUEX1", "ImportarCRMBrasilQUEX1"})
        QVERIFY2(!w.menuAction(QString::fromLatin1(escondido))->isVisible(), escondido);
    QVERIFY(w.abaVisivel(QStringLiteral("TabAD")));
    QVERIFY(w.abaVisivel(QStringLiteral("TabPSI")));

    // 202401 is the processing month of the TestHome database; the label shows it as month
    // abbreviation and year, "JAN/2024".
    QCOMPARE(home.session.CompetenciaMovimento, QStringLiteral("202401"));
    QCOMPARE(filho<QLabel>(&w, "AnoMes_Label")->text(), QStringLiteral("JAN/2024"));
    // No manager data yet: the caption ends at the program's name.
    QVERIFY(app::LerControle(home.db()).nome.trimmed().isEmpty());
    QCOMPARE(w.windowTitle(), QStringLiteral("Quiral - Sistema Quiral"));
    QCOMPARE(filho<QLabel>(&w, "Versao_Label")->text(), QStringLiteral("Versão 02.35"));
    // No kit loaded: nothing is marked as imported for the month.
    QAction *kit = w.menuAction(QStringLiteral("OPEXUF"));
    // The kit item is checkable, and its check mark stands for a kit imported for the month; with
    // no S_CDN row it stays unchecked.
    QVERIFY(kit->isCheckable() && !kit->isChecked());
    QVERIFY(home.notifier.messages.isEmpty());
}

void TstMainWindow::consistenciaPeloMenu()
{
    TestHome home;
    app::GravarConfiguracao(home.db(), true, true);
    // One care record in month 202401 gives the consistency run something to check; the later
    // FL_ERRO check shows that this record gets flagged.
    GravarAtendimento(home.db(), AtendimentoChave("1", "202401", "1234567", "100000000010002", "20240102"));
    TFrmPrincipal w(*home.dm, home.session);
    entrar(QStringLiteral("quiral"), app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    home.notifier.messages.clear();
    // The run's window: the run, its report's preview, closed in turn.
    QStringList vistas;
    // The menu trigger blocks inside modal windows, so a 20 ms poll handles them from the nested
    // loop. It handles the consistency window first and then the report preview that the run
    // opens.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (auto *previa = qobject_cast<QPrintPreviewDialog *>(m)) {
            vistas << QStringLiteral("previa");
            previa->reject();
        } else if (auto *j = qobject_cast<TFrmConsistencia *>(m); j && !vistas.contains("TFrmConsistencia")) {
            vistas << QStringLiteral("TFrmConsistencia");
            // Deferred to the window's own queue so the click runs outside the timer slot. The
            // click starts the run, whose preview blocks, and the watcher then rejects it. Only
            // after that does close() end the consistency window.
            QTimer::singleShot(0, j, [j] {
                filho<QPushButton>(j, "BtnConsistir")->click();
                j->close();
            });
        }
    });
    vigia.start(20);
    w.menuAction(QStringLiteral("OPECON"))->trigger();
    vigia.stop();
    // The order matters: the consistency window has to be seen before the preview its run opened.
    QCOMPARE(vistas, (QStringList{"TFrmConsistencia", "previa"}));
    QVERIFY(home.notifier.contains(QStringLiteral("VERIFIQUE O RELATÓRIO DE ERROS.")));
    // The run marks the record in S_QOX_AD with FL_ERRO 'S', which matches the notice to check the
    // error report.
    QCOMPARE(home.db().scalar("SELECT FL_ERRO FROM S_QOX_AD"), db::Value(QStringLiteral("S")));
}

void TstMainWindow::loginCanceladoEncerra_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<bool>("escape");
    QTest::newRow("window closed") << false;
    QTest::newRow("Escape") << true;
    // clang-format on
}

void TstMainWindow::loginCanceladoEncerra()
{
    QFETCH(bool, escape);

    TestHome home;
    app::GravarConfiguracao(home.db(), true, true);
    TFrmPrincipal w(*home.dm, home.session);
    // iniciar opens the login window, and this callback acts on it. Typing a valid master name
    // without confirming it must still count as a cancelled login.
    quandoJanela<TFrmSenha>([escape](TFrmSenha *login) {
        // A right name and password typed but not confirmed: still no login.
        QTest::keyClicks(filho<QLineEdit>(login, "USERNAME"), app::kUsuarioMestre);
        if (escape)
            QTest::keyClick(filho<QLineEdit>(login, "USERNAME"), Qt::Key_Escape);
        else
            login->close();
    });
    // A cancelled login makes iniciar return false, and leaves no operator, no name label and the
    // OPE submenu hidden.
    QVERIFY(!w.iniciar());
    QVERIFY(home.session.OperadorAtual.isEmpty());
    QVERIFY(filho<QLabel>(&w, "LM_USERNAME")->text().isEmpty());
    QVERIFY(!w.menuAction(QStringLiteral("OPE"))->isVisible());
    QVERIFY(home.notifier.messages.isEmpty());
}

// Each row gives a rights string for lerDireitos, actions that must be reachable, actions that
// must not be, and which SpeedButton1..10 numbers must be enabled. Buttons 5 and 10 are on in
// every row, even with no rights.
void TstMainWindow::direitosNoMenuENaBarra_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("direitos");
    QTest::addColumn<QStringList>("alcancaveis");
    QTest::addColumn<QStringList>("fora");
    QTest::addColumn<QList<int>>("botoesLigados");

    // "TUDO" is the master's set of rights, and it unlocks all ten toolbar buttons.
    QTest::newRow("TUDO") << "TUDO,,"
                          << QStringList{"APA", "ServiodeAtenoDomiciliar21", "EXPXUF", "IMPAUT", "OPEUSU", "OPESEN",
                                         "OPECMP", "OPECON", "OPEGES", "Paciente1", "CNSdeProfissionais1",
                                         "CadastrodePaciente1"}
                          // tagged items: never unlocked by "TUDO"
                          << QStringList{"OPEPER", "ImportarCRMBrasilQUEX1"}
                          << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("only the password change") << "OPE,SEN,"
                                              << QStringList{"OPE", "OPESEN", "Sair"}
                                              << QStringList{"OPEUSU", "OPECMP", "REL", "Espelho1", "APA", "EXPXUF",
                                                             "OPECON"}
                                              << QList<int>{5, 10};
    // A right on a routine names its module too, so the submenu opens with it.
    QTest::newRow("only the export") << "EXP,XUF,"
                                             << QStringList{"EXP", "EXPXUF"}
                                             << QStringList{"OPE", "IMPAUT", "APA"}
                                             << QList<int>{2, 5, 7, 10};
    QTest::newRow("no rights") << ""
                               << QStringList{"Sair"}
                               << QStringList{"OPE", "OPESEN", "REL", "APA", "EXPXUF", "IMPAUT", "OPECON"}
                               << QList<int>{5, 10};
    // clang-format on
}

void TstMainWindow::direitosNoMenuENaBarra()
{
    QFETCH(QString, direitos);
    QFETCH(QStringList, alcancaveis);
    QFETCH(QStringList, fora);
    QFETCH(QList<int>, botoesLigados);

    // Both instruments are on, so only the rights decide what the operator can reach.
    TestHome home;
    app::GravarConfiguracao(home.db(), true, true);
    QString usuario = app::kUsuarioMestre;
    QString senha = app::kSenhaMestrePadrao;
    // Every row except "TUDO,," logs in as a new operator, OPERADOR with password 123. Rights are
    // written only when the row has some, so the "no rights" row tests an operator with none.
    if (direitos != QLatin1String("TUDO,,")) {
        usuario = QStringLiteral("OPERADOR");
        senha = QStringLiteral("123");
        QVERIFY(app::IncluirOperador(home.db(), usuario, senha).concluido());
        if (!direitos.isEmpty())
            QVERIFY(app::GravarDireitos(home.db(), usuario, lerDireitos(direitos)).concluido());
    }

    TFrmPrincipal w(*home.dm, home.session);
    entrar(usuario, senha);
    QVERIFY(w.iniciar());
    QCOMPARE(home.session.OperadorAtual, usuario);
    // The first-password warning label exists only for the master. For an ordinary operator it is
    // never created, which is different from being hidden.
    QCOMPARE(w.findChild<QLabel *>("LblAvisoSenha") != nullptr, usuario == app::kUsuarioMestre);
    // The window loads exactly the rights that were written. For example, "OPE,SEN," gives one
    // right, and "" gives none.
    QCOMPARE(w.direitos().size(), lerDireitos(direitos).size());

    // alcancavel climbs through the parent submenus, so an enabled item inside a disabled or
    // hidden submenu still counts as out of reach.
    for (const QString &nome : alcancaveis)
        QVERIFY2(alcancavel(w.menuAction(nome)), qPrintable(nome));
    for (const QString &nome : fora)
        QVERIFY2(!alcancavel(w.menuAction(nome)), qPrintable(nome));
    for (int i = 1; i <= 10; ++i) {
        const QString nome = QStringLiteral("SpeedButton%1").arg(i);
        QCOMPARE(w.findChild<QToolButton *>(nome)->isEnabled(), botoesLigados.contains(i));
    }
}

// The processing month is 202401, so only a kit whose description starts with that month counts as
// current. A kit from 202312, or no kit at all, turns the reminder on.
void TstMainWindow::lembreteDoKit_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("kit");
    QTest::addColumn<bool>("lembrete");
    QTest::newRow("kit of the month") << "202401 TABELAS" << false;
    QTest::newRow("older kit") << "202312 TABELAS" << true;
    QTest::newRow("no kit") << QString() << true;
    // clang-format on
}

void TstMainWindow::lembreteDoKit()
{
    QFETCH(QString, kit);
    QFETCH(bool, lembrete);

    TestHome home;
    // Only the AD instrument is turned on here. The reminder is checked regardless of the
    // instruments.
    app::GravarConfiguracao(home.db(), true, false);
    if (!kit.isEmpty())
        gravarKit(home, kit);
    TFrmPrincipal w(*home.dm, home.session);
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());

    // Timer1 blinks Label2. It runs every 3000 ms, and only while the reminder is due.
    QTimer *timer = filho<QTimer>(&w, "Timer1");
    QLabel *aviso = filho<QLabel>(&w, "Label2");
    QCOMPARE(timer->isActive(), lembrete);
    QCOMPARE(timer->interval(), 3000);
    // With no kit row, the abbreviation label shows "***"; otherwise it shows the stored
    // description exactly.
    QCOMPARE(filho<QLabel>(&w, "Sigla_Label")->text(), kit.isEmpty() ? QStringLiteral("***") : kit);
    if (!lembrete) {
        QVERIFY(aviso->isHidden());
        return;
    }
    // A blink returns at once: the label goes, and comes back a moment later.
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(aviso->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!aviso->isHidden(), 1000);
    QCOMPARE(aviso->text(), QStringLiteral("Atualizar o KIT do XUF "));
}

void TstMainWindow::inicioComBancoInacessivelOfereceAPasta()
{
    TestHome home;
    app::GravarConfiguracao(home.db(), true, true);
    QTemporaryDir vazia;
    // Pointing BANCO at an empty temporary folder and disconnecting makes the database unreachable
    // when the window starts.
    home.setIni(QStringLiteral("BANCO"), vazia.path());
    home.dm->DesconectarBanco();

    TFrmPrincipal w(*home.dm, home.session);
    bool pastaAberta = false;
    // At start-up the window offers the folder dialog. Choosing the real home folder and pressing
    // OK lets iniciar carry on. The flag proves the dialog was really shown.
    quandoModal([&](QWidget *modal) {
        auto *pasta = qobject_cast<TFrmCadBancoDados *>(modal);
        pastaAberta = pasta != nullptr;
        if (!pasta)
            return;
        pasta->selecionarPasta(home.path());
        QTest::mouseClick(filho<QPushButton>(pasta, "OK_BitBtn"), Qt::LeftButton);
    });
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    QVERIFY(pastaAberta);
    QCOMPARE(filho<QLabel>(&w, "AnoMes_Label")->text(), QStringLiteral("JAN/2024"));
    // The INI now names the home folder. Both paths pass through NormalizarPasta before they are
    // compared.
    QCOMPARE(app::NormalizarPasta(iniBanco(home)), app::NormalizarPasta(home.path()));
}

void TstMainWindow::configuracaoSoPsi()
{
    TestHome home;
    // No login is needed: the configuration item works on the window as it is built.
    TFrmPrincipal w(*home.dm, home.session);
    quandoModal([](QWidget *modal) {
        filho<QCheckBox>(modal, "CkeckAD")->setChecked(false);
        filho<QCheckBox>(modal, "CkeckPSI")->setChecked(true);
        QTest::mouseClick(filho<QPushButton>(modal, "BtnOk"), Qt::LeftButton);
    });
    w.menuAction(QStringLiteral("Configuraes1"))->trigger();

    const app::Instrumentos inst = app::LerConfiguracao(home.db());
    QCOMPARE(inst.ad, std::optional<bool>(false));
    QCOMPARE(inst.psi, std::optional<bool>(true));
    // Saving removes the legacy colour rows of both services; an untouched database has one COR_AD
    // row.
    QCOMPARE(linhasConfig(home, QStringLiteral("COR_AD")) + linhasConfig(home, QStringLiteral("COR_PSI")), 0);
    // Saved for good: a rollback of the shared transaction keeps it.
    home.db().rollback();
    QCOMPARE(app::LerConfiguracao(home.db()).psi, std::optional<bool>(true));

    QVERIFY(!w.abaVisivel(QStringLiteral("TabAD")));
    QVERIFY(w.abaVisivel(QStringLiteral("TabPSI")));
    QVERIFY(!w.menuAction(QStringLiteral("ServiodeAtenoDomiciliar21"))->isVisible());
    QVERIFY(w.menuAction(QStringLiteral("AtendimentoPsicossocial1"))->isVisible());
    // The session follows the new setting: PSI becomes the current instrument and only the PSI
    // service is active.
    QCOMPARE(home.session.InstrumentoAtual, QStringLiteral("PSI"));
    QVERIFY(!home.session.ServicoAdAtivo);
    QVERIFY(home.session.ServicoPsiAtivo);
}

void TstMainWindow::configuracaoSemNenhumaOpcao()
{
    TestHome home;
    // The dialog is built and exec'd on its own, so the callback below runs inside that exec.
    TFrmConfiguracoes janela(*home.dm, home.session);
    bool ficouAberta = false;
    quandoModal([&](QWidget *modal) {
        filho<QCheckBox>(modal, "CkeckAD")->setChecked(false);
        filho<QCheckBox>(modal, "CkeckPSI")->setChecked(false);
        // OK with neither box checked must warn and leave the dialog open; Cancel then ends it, so
        // exec returns Rejected.
        QTest::mouseClick(filho<QPushButton>(modal, "BtnOk"), Qt::LeftButton);
        ficouAberta = modal->isVisible();
        QTest::mouseClick(filho<QPushButton>(modal, "BtnCancelar"), Qt::LeftButton);
    });
    QCOMPARE(janela.exec(), int(QDialog::Rejected));

    QVERIFY(ficouAberta);
    QCOMPARE(home.notifier.messages.size(), 1);
    const base::Message &m = home.notifier.messages.first();
    QCOMPARE(m.caption, QStringLiteral("AVISO"));
    QCOMPARE(m.text, QStringLiteral("SELECIONE PELO MENOS UMA OPÇÃO!"));
    QCOMPARE(m.icon, base::Icon::Warning);
    // Nothing written: the new database's legacy rows are still there.
    QCOMPARE(linhasConfig(home, QStringLiteral("COR_AD")), 1);
    // algumLigado stays false, since nothing from the refused OK reached the database.
    QCOMPARE(app::LerConfiguracao(home.db()).algumLigado, false);
}

void TstMainWindow::pastaDoBancoOk_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<bool>("comBanco");
    QTest::newRow("folder with the database") << true;
    QTest::newRow("folder without a database") << false;
    // clang-format on
}

void TstMainWindow::pastaDoBancoOk()
{
    QFETCH(bool, comBanco);

    TestHome home;
    QTemporaryDir vazia;
    const QString antes = iniBanco(home);
    // The home folder holds the database, and the temporary folder is empty.
    const QString pasta = comBanco ? home.path() : vazia.path();

    TFrmCadBancoDados janela(*home.dm);
    janela.selecionarPasta(pasta);
    // The file list shows the database file when there is one, and the New button is offered only
    // for a folder without one.
    QCOMPARE(filho<QListWidget>(&janela, "FileListBox1")->count(), comBanco ? 1 : 0);
    QCOMPARE(filho<QPushButton>(&janela, "Novo_BitBtn")->isEnabled(), !comBanco);
    QTest::mouseClick(filho<QPushButton>(&janela, "OK_BitBtn"), Qt::LeftButton);

    // OK closes the dialog as Accepted in both cases; a failed connection does not keep it open,
    // it only reports the error.
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(home.notifier.messages.size(), 1);
    const base::Message &m = home.notifier.messages.first();
    if (comBanco) {
        QCOMPARE(m.text, QStringLiteral("Conexão correta!"));
        QCOMPARE(m.icon, base::Icon::Information);
        QCOMPARE(app::NormalizarPasta(iniBanco(home)), app::NormalizarPasta(pasta));
    } else {
        QVERIFY(m.text.startsWith(QStringLiteral(
            "ERRO ao conectar com o arquivo, tenha certeza de informar a pasta correta! veja se o Firebird esta sendo "
            "executado!\n")));
        QVERIFY(m.text.size() > 110);  // the engine's own text follows
        QCOMPARE(m.icon, base::Icon::Error);
        // A failed connection leaves the INI exactly as it was, including an absent key.
        QCOMPARE(iniBanco(home), antes);
    }
}

void TstMainWindow::pastaDoBancoNovo()
{
    TestHome home;
    QTemporaryDir vazia;
    const QString antes = iniBanco(home);

    TFrmCadBancoDados janela(*home.dm);
    // An empty folder, so New is enabled and creates the database there.
    janela.selecionarPasta(vazia.path());
    QPushButton *novo = filho<QPushButton>(&janela, "Novo_BitBtn");
    QVERIFY(novo->isEnabled());
    QTest::mouseClick(novo, Qt::LeftButton);

    // The upgrade steps announce themselves; nothing may have failed.
    for (const base::Message &m : home.notifier.messages)
        QVERIFY2(m.icon != base::Icon::Error && m.icon != base::Icon::Warning, qPrintable(m.text));
    QVERIFY(QFile::exists(vazia.filePath(QStringLiteral("Quiral.GDB"))));
    QCOMPARE(filho<QListWidget>(&janela, "FileListBox1")->count(), 1);
    QVERIFY(!novo->isEnabled());
    QVERIFY(filho<QPushButton>(&janela, "OK_BitBtn")->isEnabled());
    // The program keeps its database and the INI still names its folder.
    QCOMPARE(app::NormalizarPasta(home.dm->settings().folder), app::NormalizarPasta(antes));
    QVERIFY(home.db().isConnected());
    QCOMPARE(iniBanco(home), antes);
    QVERIFY(!janela.pastaMudou());

    // OK on the new one switches to it, and says the program ends for it.
    home.notifier.messages.clear();
    // OK with the new folder selected switches to it. The message warns that the program will end,
    // the INI names the new folder, and its schema is at kVersaoEsquema.
    QTest::mouseClick(filho<QPushButton>(&janela, "OK_BitBtn"), Qt::LeftButton);
    QVERIFY(janela.pastaMudou());
    QCOMPARE(home.notifier.messages.size(), 1);
    QVERIFY2(home.notifier.messages.first().text.startsWith(QStringLiteral("Conexão correta!\n"))
                 && home.notifier.messages.first().text.contains(QStringLiteral("será encerrado")),
             qPrintable(home.notifier.messages.first().text));
    QCOMPARE(app::NormalizarPasta(iniBanco(home)), app::NormalizarPasta(vazia.path()));
    QCOMPARE(app::Schema(*home.dm).LerVersaoBanco(), app::kVersaoEsquema);
}

void TstMainWindow::pastaDoBancoCancelar()
{
    TestHome home;
    TFrmCadBancoDados janela(*home.dm);
    // A fixed window: nothing to minimise or maximise.
    QVERIFY(!(janela.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QTest::mouseClick(filho<QPushButton>(&janela, "Cancela_BitBtn"), Qt::LeftButton);
    // Cancel ends with EncerrarPrograma, a result code other than Rejected, and announces that the
    // system will end.
    QCOMPARE(janela.result(), TFrmCadBancoDados::EncerrarPrograma);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("O Sistema será encerrado!")});
}

namespace {

// Both instruments on, the window shown and started with the master's login.
bool iniciarComoMestre(TestHome &home, TFrmPrincipal &w)
{
    // The window is shown before iniciar so later isVisible checks can tell whether an action
    // closed it.
    app::GravarConfiguracao(home.db(), true, true);
    w.show();
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    return w.iniciar();
}

}  // namespace

// Fechar, and OK on the folder in use, only close the window: the program
// goes on with its database.
void TstMainWindow::pastaDoBancoSemMudancaNaoEncerra()
{
    TestHome home;
    TFrmPrincipal w(*home.dm, home.session);
    QVERIFY(iniciarComoMestre(home, w));
    // Each pass clears the messages and registers a fresh callback, since one is consumed for each
    // window opened from the menu.
    for (const char *botao : {"BtnFechar", "OK_BitBtn"}) {
        home.notifier.messages.clear();
        quandoJanela<TFrmCadBancoDados>(
            [botao](TFrmCadBancoDados *j) { QTest::mouseClick(filho<QPushButton>(j, botao), Qt::LeftButton); });
        w.menuAction(QStringLiteral("OPEBCO"))->trigger();
        QVERIFY2(w.isVisible(), botao);
        QVERIFY(home.db().isConnected());
        // OK on the folder already in use only confirms the connection. Fechar says nothing, and
        // neither button stops the program or drops the database.
        QCOMPARE(home.notifier.texts(), QString::fromLatin1(botao) == QLatin1String("OK_BitBtn")
                                            ? QStringList{QStringLiteral("Conexão correta!")}
                                            : QStringList{});
    }
}

// With the manager data filled in, the export item opens the export window
// for the processing month (without them it only warns: see below).
void TstMainWindow::exportacaoComGestor()
{
    TestHome home;
    // With these manager fields saved, the export item opens its window instead of warning.
    const app::DadosGestor gestor{
        QStringLiteral("PREFEITURA DE TESTE"), "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    QVERIFY(app::GravarDadosGestor(home.db(), gestor).concluido());
    TFrmPrincipal w(*home.dm, home.session);
    QVERIFY(iniciarComoMestre(home, w));
    home.notifier.messages.clear();
    QString extensao;
    quandoJanela<TFrmExportar_QOX>([&](TFrmExportar_QOX *j) {
        extensao = filho<QLabel>(j, "LblExtensao")->text();
        static_cast<QDialog *>(j)->reject();
    });
    w.menuAction(QStringLiteral("EXPXUF"))->trigger();
    // The extension label comes from the processing month: 202401 gives ".JAN".
    QCOMPARE(extensao, QStringLiteral(".JAN"));
    QVERIFY(home.notifier.messages.isEmpty());
}

// Every item of the menu either does something (a window, a message) or is
// disabled with a hint that it is not yet available; the same for the toolbar.
void TstMainWindow::todoItemDoMenuFazAlgo()
{
    TestHome home;
    TFrmPrincipal w(*home.dm, home.session);
    QVERIFY(iniciarComoMestre(home, w));
    for (const app::ItemMenu &item : app::ItensMenuPrincipal()) {
        // Submenus and separators do nothing when triggered, and Sair would end the window the
        // loop still needs.
        if (item.submenu || item.separador() || item.nome == QLatin1String("Sair"))
            continue;
        QAction *a = w.menuAction(item.nome);
        // Items the table marks unavailable must be disabled and carry the "not yet available"
        // hint; they are never triggered.
        if (!item.disponivel) {
            QVERIFY2(!a->isEnabled(), qPrintable(item.nome));
            QCOMPARE(a->statusTip(), app::kDicaIndisponivel);
            continue;
        }
        if (!a->isEnabled() || !a->isVisible())
            continue;  // hidden by the Part (profile, CRM), or by rights
        home.notifier.messages.clear();
        QString aberta;
        // Whatever window the item opens is seen and closed.
        QTimer vigia;
        vigia.setInterval(20);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                aberta = QString::fromLatin1(m->metaObject()->className());
                if (auto *dialogo = qobject_cast<QDialog *>(m))
                    dialogo->done(QDialog::Rejected);
                else
                    m->close();
            }
        });
        vigia.start();
        a->trigger();
        vigia.stop();
        // An item passes if it opened some window or posted some message, and the main window must
        // still be visible afterwards.
        QVERIFY2(!aberta.isEmpty() || !home.notifier.messages.isEmpty(), qPrintable(item.nome));
        QVERIFY2(w.isVisible(), qPrintable(item.nome));
    }
    // The toolbar: every button acts.
    for (const char *nome : {"SpeedButton3", "SpeedButton8"}) {
        QCOMPARE(janelaAbertaPor([&] { QTest::mouseClick(filho<QToolButton>(&w, nome), Qt::LeftButton); }),
                 QStringLiteral("TFrmImportarJAVU"));
    }
    for (const char *nome : {"SpeedButton1", "SpeedButton6"}) {
        QCOMPARE(janelaAbertaPor([&] { filho<QToolButton>(&w, nome)->click(); }), QStringLiteral("TFrmListaAcoes"));
    }
    for (const char *nome : {"SpeedButton2", "SpeedButton7"}) {
        // This home has no manager data, so both export buttons only warn and point to the Gestor
        // menu.
        home.notifier.messages.clear();
        QTest::mouseClick(filho<QToolButton>(&w, nome), Qt::LeftButton);
        QCOMPARE(home.notifier.texts(),
                 QStringList{QStringLiteral("INFORME OS DADOS DO GESTOR NO MENU: OPERAÇÃO - GESTOR")});
        QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("AVISO"));
    }
    for (const char *nome : {"SpeedButton4", "SpeedButton9"}) {
        QCOMPARE(janelaAbertaPor([&] { QTest::mouseClick(filho<QToolButton>(&w, nome), Qt::LeftButton); }),
                 QStringLiteral("TFrmConsistencia"));
    }
}

// Qt's own texts (standard buttons) and numbers speak Brazilian Portuguese.
void TstMainWindow::idiomaPortugues()
{
    // CarregarIdioma loads the translation into the application and must report success before
    // Qt's own texts change.
    QVERIFY(CarregarIdioma(*qApp));
    QMessageBox caixa;
    caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(caixa.button(QMessageBox::Yes)->text(), QStringLiteral("&Sim"));
    QCOMPARE(caixa.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
    // The default QLocale now groups thousands with '.' and separates decimals with ','. For
    // example, 31328.08 with two decimals gives "31.328,08".
    QCOMPARE(QLocale().toString(31328.08, 'f', 2), QStringLiteral("31.328,08"));
}

// QTEST_MAIN creates the QApplication and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"

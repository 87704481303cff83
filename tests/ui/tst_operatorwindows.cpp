/*
 * Drives the operator dialogs with QtTest key and mouse events on named children: login, the
 * operator list with its grid of rights, adding an operator, and changing passwords. Helpers in
 * the anonymous namespace find grid rows by module and routine, list the marked rows, and toggle a
 * mark by double click or Enter. cadastrar sets up the answers for the add-operator dialog that
 * ADICIONAR_BUTTON opens. Results are checked on the widgets, on the notifier's recorded messages
 * and through the app functions that read operators and rights from the database. Tests that touch
 * the database build their own TestHome.
 */
#include "JanelasTeste.h"
#include "support/TestHome.h"
#include "ui/widgets/Teclado.h"

#include "ui/app/FrmAlterarSenha.h"
#include "ui/app/FrmCadUsuario.h"
#include "ui/app/FrmListaUsuarios.h"
#include "ui/app/FrmNovaSenha.h"
#include "ui/app/FrmSenha.h"

#include "core/app/Operators.h"
#include "core/app/Rights.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

using Grade = TFrmListaUsuarios;

// Grid row holding the right, or -1.
int linhaDoDireito(QTableWidget *grade, const QString &modulo, const QString &rotina)
{
    // A linear scan of the hidden module and routine columns. A module's own row has an empty
    // routine, so passing an empty rotina finds the module row rather than one of its routines.
    for (int i = 0; i < grade->rowCount(); ++i)
        if (grade->item(i, Grade::ColModulo)->text() == modulo && grade->item(i, Grade::ColRotina)->text() == rotina)
            return i;
    return -1;
}

// Returns the indexes of marked rows in grid order, so comparisons with QList literals depend on
// that order.
QList<int> linhasMarcadas(QTableWidget *grade)
{
    QList<int> out;
    for (int i = 0; i < grade->rowCount(); ++i)
        if (grade->item(i, Grade::ColMarca)->text() == Grade::kMarca)
            out << i;
    return out;
}

void duploClique(QTableWidget *grade, int linha)
{
    // scrollToItem first puts the item's rectangle inside the viewport, so events sent to its
    // center reach that row.
    QTableWidgetItem *item = grade->item(linha, Grade::ColDescricao);
    grade->scrollToItem(item);
    // What a real double click delivers: press, release, double click, release.
    const QPoint ponto = grade->visualItemRect(item).center();
    // The click supplies the press and release that come before the double click.
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseRelease(grade->viewport(), Qt::LeftButton, {}, ponto);
}

void enterNaLinha(QTableWidget *grade, int linha)
{
    // Enter on the current cell toggles the row's mark; pressing it twice on the same row leaves
    // the row unmarked.
    grade->setCurrentCell(linha, Grade::ColDescricao);
    QTest::keyClick(grade, Qt::Key_Return);
}

void cadastrar(const QString &usuario, const QString &senha)
{
    // The name and password are captured by value because the lambda runs later, when
    // ADICIONAR_BUTTON opens the dialog, after this function has returned.
    quandoJanela<TFrmCadUsuario>([usuario, senha](TFrmCadUsuario *cad) {
        QTest::keyClicks(filho<QLineEdit>(cad, "EdtUsuario"), usuario);
        QTest::keyClick(filho<QLineEdit>(cad, "EdtUsuario"), Qt::Key_Return);
        // Enter moved on: the password goes to the focused field.
        QTest::keyClicks(cad->focusWidget(), senha);
        QTest::mouseClick(filho<QPushButton>(cad, "BtnGravar"), Qt::LeftButton);
    });
}

}  // namespace

class TstOperatorWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void enterNoBotaoFocado();
    void login_data();
    void login();
    void adicionarEMarcarDireitos();
    void eliminarEUltimoGestor();
    void alterarSenhaDeOutroOperador();
    void trocarPropriaSenha();
};

void TstOperatorWindows::login_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("usuario");
    // An empty mensagem means the login must succeed; foco names the field expected to hold the
    // focus after a failure.
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("mensagem");  // empty: logged in
    QTest::addColumn<QString>("foco");

    // Case and surrounding blanks do not matter: quiral with q and " QUIRAL " with " Q " both log
    // in as the master user.
    QTest::newRow("typed in lower case") << "quiral" << "q" << QString() << QString();
    QTest::newRow("blanks around name and password") << " QUIRAL " << " Q " << QString() << QString();
    QTest::newRow("wrong password") << "QUIRAL" << "X" << "Senha Inválida" << "PASSWORD";
    // The unknown user is reported before any password check and sends the focus back to the name.
    QTest::newRow("unknown user") << "NINGUEM" << "Q" << "Usuário não cadastrado" << "USERNAME";
    // clang-format on
}

void TstOperatorWindows::login()
{
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);

    TestHome home;
    TFrmSenha janela(*home.dm);
    janela.show();
    QLineEdit *nome = filho<QLineEdit>(&janela, "USERNAME");
    QLineEdit *campoSenha = filho<QLineEdit>(&janela, "PASSWORD");
    // The version label and the masked echo of the password field are checked before any typing.
    QCOMPARE(filho<QLabel>(&janela, "Version")->text(), QStringLiteral("VERSÃO: Versão 02.35"));
    QCOMPARE(campoSenha->echoMode(), QLineEdit::Password);

    QTest::keyClicks(nome, usuario);
    QTest::keyClick(nome, Qt::Key_Return);
    // No password yet: Enter only moves on.
    QCOMPARE(janela.focusWidget(), campoSenha);
    QVERIFY(janela.isVisible());
    QTest::keyClicks(campoSenha, senha);
    // Enter with both fields filled submits.
    QTest::keyClick(campoSenha, Qt::Key_Return);

    if (mensagem.isEmpty()) {
        QCOMPARE(janela.result(), int(QDialog::Accepted));
        QVERIFY(!janela.isVisible());
        QCOMPARE(janela.usuario(), app::kUsuarioMestre);
        return;
    }
    QVERIFY(janela.isVisible());
    // A failure is shown on the MS1 label inside the dialog, not through the notifier.
    QCOMPARE(filho<QLabel>(&janela, "MS1")->text(), mensagem);
    // The focus goes to the field the failure concerns.
    QCOMPARE(janela.focusWidget()->objectName(), foco);
    // Nothing typed before the failure is sent again.
    QVERIFY(campoSenha->text().isEmpty());

    // LblEspera is the countdown line checked in the password branch.
    QLabel *espera = filho<QLabel>(&janela, "LblEspera");
    if (foco == QLatin1String("USERNAME")) {
        // The corrected name with Enter moves on and submits nothing by itself.
        QTest::keyClicks(nome, QStringLiteral("QUIRAL"));
        // The field holds exactly QUIRAL after typing, so the refused name was not left in front
        // of it.
        QCOMPARE(nome->text(), QStringLiteral("QUIRAL"));
        QTest::keyClick(nome, Qt::Key_Return);
        QCOMPARE(janela.focusWidget(), campoSenha);
        // The warning stays on the label, since moving on does not submit.
        QCOMPARE(filho<QLabel>(&janela, "MS1")->text(), mensagem);
    } else {
        // Failing again shuts both fields for a moment, with a line that says
        // so and counts down, without blocking the window.
        QVERIFY(app::AtrasoAposFalhas(2) > 0);
        // AtrasoAposFalhas(2) is checked first because without a positive delay the disabled-state
        // checks below would not hold.
        QTest::keyClicks(campoSenha, QStringLiteral("X"));
        QTest::keyClick(campoSenha, Qt::Key_Return);
        QVERIFY(!nome->isEnabled() && !campoSenha->isEnabled());
        QVERIFY(espera->isVisible());
        QVERIFY2(espera->text().startsWith(QStringLiteral("Aguarde ")), qPrintable(espera->text()));
        // QTRY_VERIFY keeps the event loop running while it polls, so the countdown can re-enable
        // both fields.
        QTRY_VERIFY(nome->isEnabled() && campoSenha->isEnabled());
        QVERIFY(!espera->isVisible());
        // The focus returns to the password field, which is empty and ready for another try.
        QCOMPARE(janela.focusWidget(), campoSenha);
        QVERIFY(janela.usuario().isEmpty());
    }
    // The right password typed after the failure logs in.
    QTest::keyClicks(campoSenha, QStringLiteral("Q"));
    // After either branch the password field was empty, so it now holds only Q.
    QCOMPARE(campoSenha->text(), QStringLiteral("Q"));
    QTest::keyClick(campoSenha, Qt::Key_Return);
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(janela.usuario(), app::kUsuarioMestre);
}

void TstOperatorWindows::adicionarEMarcarDireitos()
{
    TestHome home;
    TFrmListaUsuarios janela(*home.dm);
    janela.show();
    auto *combo = filho<QComboBox>(&janela, "Usuario_ComboBox");
    auto *grade = filho<QTableWidget>(&janela, "Opcoes_StringGrid");
    QCOMPARE(combo->currentText(), app::kUsuarioMestre);
    // Row 0 is the catch-all right, and the master starts with only that row marked.
    QCOMPARE(grade->item(0, Grade::ColDescricao)->text(), QStringLiteral("Todas as Opcoes do Sistema"));
    QCOMPARE(linhasMarcadas(grade), QList<int>{0});
    // Module and routine columns are hidden; rows are told apart by their description.
    QVERIFY(grade->isColumnHidden(Grade::ColModulo) && !grade->isColumnHidden(Grade::ColDescricao));

    // A taken name is refused and nothing changes.
    cadastrar(QStringLiteral("quiral"), QStringLiteral("1"));
    // The click opens the add dialog that cadastrar answers; quiral clashes with QUIRAL whatever
    // the case, so the combo keeps one entry.
    QTest::mouseClick(filho<QPushButton>(&janela, "ADICIONAR_BUTTON"), Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Usuário já existe.")});
    QCOMPARE(combo->count(), 1);

    // Names and passwords are stored upper-cased: maria with abc becomes MARIA, who logs in with
    // ABC, and a new operator starts with no marks.
    cadastrar(QStringLiteral("maria"), QStringLiteral("abc"));
    QTest::mouseClick(filho<QPushButton>(&janela, "ADICIONAR_BUTTON"), Qt::LeftButton);
    QCOMPARE(combo->currentText(), QStringLiteral("MARIA"));
    QVERIFY(linhasMarcadas(grade).isEmpty());
    QCOMPARE(app::VerificarLogin(home.db(), QStringLiteral("MARIA"), QStringLiteral("ABC")), app::ResultadoLogin::Ok);

    const int modulo = linhaDoDireito(grade, QStringLiteral("OPE"), QString());
    const int usuarios = linhaDoDireito(grade, QStringLiteral("OPE"), QStringLiteral("USU"));
    const int espelho = linhaDoDireito(grade, QStringLiteral("REL"), QStringLiteral("ESP"));
    // The OPE module row comes after row 0 and before its USU routine, and REL ESP belongs to
    // another module.
    QVERIFY(modulo > 0 && usuarios > modulo && espelho > 0);
    // A double click marks OPE USU, Enter marks OPE, and two Enters on REL ESP leave it unmarked,
    // so exactly two rows end up marked.
    duploClique(grade, usuarios);
    enterNaLinha(grade, modulo);
    enterNaLinha(grade, espelho);
    enterNaLinha(grade, espelho);  // marked and unmarked again
    // The mark column of a marked row shows " > ".
    QCOMPARE(grade->item(usuarios, Grade::ColMarca)->text(), QStringLiteral(" > "));
    QCOMPARE(linhasMarcadas(grade).size(), 2);

    home.notifier.messages.clear();
    QTest::mouseClick(filho<QPushButton>(&janela, "BtnGravar"), Qt::LeftButton);
    // Saving first asks a Yes/No question.
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Deseja Gravar as Alterações?")});
    QCOMPARE(home.notifier.messages.first().buttons, base::Buttons::YesNo);
    // Stored rights come back as module plus routine: OPE, whose routine is empty, then OPEUSU.
    const QList<app::Direito> gravados = app::LerDireitos(home.db(), QStringLiteral("MARIA"));
    QCOMPARE(gravados.size(), 2);
    QCOMPARE(gravados.at(0).modulo + gravados.at(0).rotina, QStringLiteral("OPE"));
    QCOMPARE(gravados.at(1).modulo + gravados.at(1).rotina, QStringLiteral("OPEUSU"));

    // Choosing the operator again shows what was stored.
    combo->setCurrentIndex(combo->findText(app::kUsuarioMestre));
    // Choosing an operator in the combo reloads the grid from the database for that operator.
    QCOMPARE(linhasMarcadas(grade), QList<int>{0});
    combo->setCurrentIndex(combo->findText(QStringLiteral("MARIA")));
    QCOMPARE(linhasMarcadas(grade), (QList<int>{modulo, usuarios}));

    // Answering No stores nothing.
    enterNaLinha(grade, espelho);
    // REL ESP is marked again, but with No nothing is written, and the stored count stays at two.
    home.notifier.script = {base::Answer::No};
    QTest::mouseClick(filho<QPushButton>(&janela, "BtnGravar"), Qt::LeftButton);
    QCOMPARE(app::LerDireitos(home.db(), QStringLiteral("MARIA")).size(), 2);
}

void TstOperatorWindows::eliminarEUltimoGestor()
{
    TestHome home;
    // JOAO is added through the app layer, so only the delete path goes through the window.
    QVERIFY(app::IncluirOperador(home.db(), QStringLiteral("JOAO"), QStringLiteral("1")).concluido());
    TFrmListaUsuarios janela(*home.dm);
    janela.show();
    auto *combo = filho<QComboBox>(&janela, "Usuario_ComboBox");
    auto *grade = filho<QTableWidget>(&janela, "Opcoes_StringGrid");
    auto *eliminar = filho<QPushButton>(&janela, "ELIMINAR_BUTTON");

    combo->setCurrentIndex(combo->findText(QStringLiteral("JOAO")));
    // Deleting JOAO asks for confirmation and then removes him; the combo and grid fall back to
    // the master.
    QTest::mouseClick(eliminar, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Confirma Exclusão do Usuário JOAO?")});
    QCOMPARE(app::ListarOperadores(home.db()), QStringList{app::kUsuarioMestre});
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->currentText(), app::kUsuarioMestre);
    QCOMPARE(linhasMarcadas(grade), QList<int>{0});

    // The last operator who can manage operators stays, and keeps that right.
    home.notifier.messages.clear();
    // The master is the last operator able to manage operators: after the confirmation comes a
    // warning, and he is kept.
    QTest::mouseClick(eliminar, Qt::LeftButton);
    QCOMPARE(home.notifier.messages.size(), 2);
    QCOMPARE(home.notifier.messages.at(1).icon, base::Icon::Warning);
    QVERIFY(!home.notifier.messages.at(1).text.isEmpty());
    QCOMPARE(app::ListarOperadores(home.db()), QStringList{app::kUsuarioMestre});

    home.notifier.messages.clear();
    // Unmarking row 0 would remove the master's only right; saving is refused with a warning after
    // the confirmation, and the stored rights still allow managing operators.
    enterNaLinha(grade, 0);
    QVERIFY(linhasMarcadas(grade).isEmpty());
    QTest::mouseClick(filho<QPushButton>(&janela, "BtnGravar"), Qt::LeftButton);
    QCOMPARE(home.notifier.messages.size(), 2);
    QCOMPARE(home.notifier.messages.at(1).icon, base::Icon::Warning);
    QVERIFY(app::PodeGerenciarOperadores(app::LerDireitos(home.db(), app::kUsuarioMestre)));
    // The grid shows the database again, not the refused marks.
    QCOMPARE(linhasMarcadas(grade), QList<int>{0});
}

void TstOperatorWindows::alterarSenhaDeOutroOperador()
{
    TestHome home;
    QVERIFY(app::IncluirOperador(home.db(), QStringLiteral("JOAO"), QStringLiteral("1")).concluido());
    TFrmListaUsuarios janela(*home.dm);
    janela.show();
    auto *combo = filho<QComboBox>(&janela, "Usuario_ComboBox");
    // JOAO is selected so that ALTERA_BUTTON acts on him.
    combo->setCurrentIndex(combo->findText(QStringLiteral("JOAO")));

    // The handler types novo and saves; the new password is stored upper-cased, so JOAO then logs
    // in with NOVO.
    quandoJanela<TFrmAlterarSenha>([](TFrmAlterarSenha *rekey) {
        QTest::keyClicks(filho<QLineEdit>(rekey, "EdtNovaSenha"), QStringLiteral("novo"));
        QTest::mouseClick(filho<QPushButton>(rekey, "BtnGravar"), Qt::LeftButton);
    });
    QTest::mouseClick(filho<QPushButton>(&janela, "ALTERA_BUTTON"), Qt::LeftButton);
    QCOMPARE(app::VerificarLogin(home.db(), QStringLiteral("JOAO"), QStringLiteral("NOVO")), app::ResultadoLogin::Ok);
    // The master's password is untouched, and no message was shown at all.
    QCOMPARE(app::VerificarLogin(home.db(), app::kUsuarioMestre, app::kSenhaMestrePadrao), app::ResultadoLogin::Ok);
    QVERIFY(home.notifier.messages.isEmpty());
}

void TstOperatorWindows::trocarPropriaSenha()
{
    TestHome home;
    // The dialog shows, and changes the password of, the session's current operator.
    home.session.OperadorAtual = app::kUsuarioMestre;
    TFrmNovaSenha janela(*home.dm, home.session);
    janela.show();
    QCOMPARE(filho<QLabel>(&janela, "LblUsuario")->text(), app::kUsuarioMestre);
    QLineEdit *anterior = filho<QLineEdit>(&janela, "EdtSenhaAnterior");
    QLineEdit *nova = filho<QLineEdit>(&janela, "EdtNovaSenha");
    QLineEdit *confirmacao = filho<QLineEdit>(&janela, "EdtConfirmacao");
    // Each attempt clears all three fields first, so a failed attempt leaves nothing behind for
    // the next.
    auto preencher = [&](const QString &a, const QString &n, const QString &c) {
        for (QLineEdit *campo : {anterior, nova, confirmacao})
            campo->clear();
        QTest::keyClicks(anterior, a);
        QTest::keyClicks(nova, n);
        QTest::keyClicks(confirmacao, c);
        QTest::mouseClick(filho<QPushButton>(&janela, "BtnGravar"), Qt::LeftButton);
    };

    // A wrong old password is refused with a message and the dialog stays open.
    preencher(QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("abc"));
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("Senha Anterior Inválida.")});
    QVERIFY(janela.isVisible());

    // The master's old password q is accepted; the new abc is stored as ABC and the dialog closes
    // Accepted.
    preencher(QStringLiteral("q"), QStringLiteral("abc"), QStringLiteral("abc"));
    QCOMPARE(home.notifier.texts().last(), QStringLiteral("Senha Alterada !"));
    QVERIFY(!janela.isVisible());
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(app::VerificarLogin(home.db(), app::kUsuarioMestre, QStringLiteral("ABC")), app::ResultadoLogin::Ok);
}

// Runs once before the first test slot and installs InstalarTeclado's handling on the application
// object.
void TstOperatorWindows::initTestCase() { InstalarTeclado(*qApp); }

// Enter on a focused button presses it, and the button is drawn as the default.
void TstOperatorWindows::enterNoBotaoFocado()
{
    TFrmAlterarSenha rekey;
    rekey.show();
    rekey.activateWindow();
    // Key events are sent only once the dialog is active, so they reach the focused widget.
    QVERIFY(QTest::qWaitForWindowActive(&rekey));
    QTest::keyClicks(filho<QLineEdit>(&rekey, "EdtNovaSenha"), QStringLiteral("NOVA"));
    QPushButton *gravar = filho<QPushButton>(&rekey, "BtnGravar");
    gravar->setFocus();
    // A focused push button becomes the default, so Return presses it; Gravar accepts with the
    // typed password.
    QVERIFY(gravar->isDefault());
    QTest::keyClick(gravar, Qt::Key_Return);
    // QTRY_COMPARE lets queued events run before the result is read.
    QTRY_COMPARE(rekey.result(), int(QDialog::Accepted));
    QCOMPARE(rekey.novaSenha(), QStringLiteral("NOVA"));

    TFrmCadUsuario cadastro;
    cadastro.show();
    cadastro.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&cadastro));
    QPushButton *sair = filho<QPushButton>(&cadastro, "BtnSair");
    sair->setFocus();
    // The keypad Enter key acts like Return: on a focused Sair the dialog closes Rejected.
    QTest::keyClick(sair, Qt::Key_Enter);
    QTRY_VERIFY(!cadastro.isVisible());
    QCOMPARE(cadastro.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TstOperatorWindows)
#include "tst_operatorwindows.moc"

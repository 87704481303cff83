// The professionals' registry window, driven as an operator drives it: clicks
// whose press moves the focus first, keys typed in the fields, the lookup
// answered like a person would.
#include "JanelasTeste.h"
#include "support/Documentos.h"
#include "support/TestHome.h"

#include "ui/app/FrmPrincipal.h"
#include "ui/reference/FrmLocalizar.h"
#include "ui/registry/FrmCadastroCNSProfissional.h"

#include "core/app/Configuration.h"
#include "core/app/Operators.h"
#include "core/domain/ValueRules.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using base::Answer;

namespace {

const QString kNomeGravado = QStringLiteral("JOSÉ D'ÁVILA");
const QString kCpfVazio = QStringLiteral("   -   -   -  ");

QString cnsGravado() { return CnsDeTeste(1); }
QString cpfGravado() { return CpfDeTeste(1); }
QString cnsNovo() { return CnsDeTeste(2); }

// The same number with its last digit changed: the check digit no longer fits.
QString cnsInvalido()
{
    QString cns = CnsDeTeste(3);
    cns[14] = QChar(u'0' + (cns[14].digitValue() + 1) % 10);
    return cns;
}

// The register's rows: CNS and CPF in brackets, so stray blanks show.
QStringList cadastro(TestHome &home)
{
    return home.rows(
        QStringLiteral("SELECT '[' || CADMED_CNS || ']', CADMED_NOME, '[' || CADMED_CPF || ']' FROM CADMED"));
}

QString linha(const QString &cns, const QString &nome, const QString &cpf)
{
    return u'[' + cns + QStringLiteral("]|") + nome + QStringLiteral("|[") + cpf + u']';
}

// One window on the screen, active, so leaving a field runs its check.
struct Tela {
    explicit Tela(TestHome &home) : janela(*home.dm, home.session)
    {
        janela.show();
        janela.activateWindow();
        ativa = QTest::qWaitForWindowActive(&janela);
    }
    template <typename T = QLineEdit> T *w(const char *nome) { return filho<T>(&janela, nome); }
    // The operator's click: the press moves the focus to the button, and
    // the field being left runs its check, before the button is released.
    void clicar(const char *botao) { QTest::mouseClick(w<QPushButton>(botao), Qt::LeftButton); }
    // A click that opens the lookup, answered with the row of that CNS;
    // without one, the lookup is closed without a choice.
    void clicarEEscolher(const char *botao, const QString &cns)
    {
        quandoJanela<TFrmLocalizar>([cns](TFrmLocalizar *f) {
            auto *grade = filho<QTableView>(f, "Dbg_Procurar");
            for (int r = 0; !cns.isEmpty() && r < grade->model()->rowCount(); ++r)
                if (grade->model()->index(r, 0).data().toString().trimmed() == cns) {
                    grade->setCurrentIndex(grade->model()->index(r, 0));
                    QTest::keyClick(grade, Qt::Key_F2);
                    return;
                }
            f->reject();
        });
        clicar(botao);
        // Back from the lookup, the window is active again before the next step.
        janela.activateWindow();
        ativa = QTest::qWaitForWindowActive(&janela);
    }
    // Types the key and presses Enter in it.
    void chave(const QString &texto)
    {
        QLineEdit *e = w("EdtChave");
        e->setFocus();
        QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Incluir, an accepted key, the name and the CPF typed; the focus stays in the CPF.
    void novo(const QString &cns, const QString &nome, const QString &cpf)
    {
        clicar("btnIncluir");
        chave(cns);
        w("EdtNome")->setText(nome);
        w("EdtCPF")->setFocus();
        w("EdtCPF")->setText(cpf);
    }
    QString foco() const { return janela.focusWidget() ? janela.focusWidget()->objectName() : QString(); }
    bool ocioso()
    {
        return w<QPushButton>("btnIncluir")->text() == QLatin1String("Incluir")
               && w<QPushButton>("BtnAlterar")->text() == QLatin1String("Alterar")
               && w<QWidget>("PnlChave")->isEnabled() && !w<QWidget>("PnlCadastro")->isEnabled()
               && w<QLabel>("LblOperacao")->isHidden();
    }
    bool vazia() { return w("EdtChave")->text().isEmpty() && w("EdtNome")->text().isEmpty() && cpf() == kCpfVazio; }
    QString cpf() { return w("EdtCPF")->displayText(); }

    TFrmCadastroCNSProfissional janela;
    bool ativa = false;
};

}  // namespace

class TstProfessionalWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void estados_data();
    void estados();
    void verificacaoDaChave_data();
    void verificacaoDaChave();
    void okAntesDaChaveAceita();
    void incluirEAlterar_data();
    void incluirEAlterar();
    void tecladoDaChave();
    void cliqueAposCpfRecusado_data();
    void cliqueAposCpfRecusado();
    void limparESairNaoVerificam_data();
    void limparESairNaoVerificam();
    void exclusao();
    void abertaPeloMenu();

private:
    std::unique_ptr<TestHome> m_home;
};

void TstProfessionalWindow::initTestCase() { m_home = std::make_unique<TestHome>(); }

// Each test starts from one stored professional and no messages.
void TstProfessionalWindow::init()
{
    db::Connection &c = m_home->db();
    c.execute(QStringLiteral("DELETE FROM CADMED"));
    c.execute(QStringLiteral("INSERT INTO CADMED (CADMED_CNS, CADMED_NOME, CADMED_CPF) VALUES (:CNS, :NOME, :CPF)"),
              {{QStringLiteral("CNS"), cnsGravado()},
               {QStringLiteral("NOME"), kNomeGravado},
               {QStringLiteral("CPF"), cpfGravado()}});
    c.commit();
    m_home->notifier.messages.clear();
    m_home->notifier.script.clear();
    m_home->notifier.fallback = Answer::Ok;
}

void TstProfessionalWindow::estados_data()
{
    // The clicks, whether the lookup they open picks the stored professional
    // (else it is closed), then the captions, what is enabled among the
    // commands and panels, and the operation shown (empty: hidden).
    QTest::addColumn<QStringList>("cliques");
    QTest::addColumn<bool>("escolhe");
    QTest::addColumn<QString>("incluir");
    QTest::addColumn<QString>("alterar");
    QTest::addColumn<QStringList>("ligados");
    QTest::addColumn<QString>("operacao");

    const QStringList ocioso{"btnIncluir", "BtnAlterar", "BtnExcluir", "PnlChave"};
    // clang-format off
    QTest::newRow("opening") << QStringList{} << false << "Incluir" << "Alterar" << ocioso << "";
    QTest::newRow("Incluir") << QStringList{"btnIncluir"} << false << "OK" << "Alterar"
                             << QStringList{"btnIncluir", "BtnLimpar", "PnlChave"} << "Incluindo registro ...";
    QTest::newRow("Incluir, Limpar") << QStringList{"btnIncluir", "BtnLimpar"} << false << "Incluir" << "Alterar"
                                     << ocioso << "";
    QTest::newRow("Alterar, chosen") << QStringList{"BtnAlterar"} << true << "Incluir" << "OK"
                                     << QStringList{"BtnAlterar", "BtnLimpar", "PnlCadastro"}
                                     << "Alterando registro ...";
    QTest::newRow("Alterar, no choice") << QStringList{"BtnAlterar"} << false << "Incluir" << "Alterar" << ocioso << "";
    QTest::newRow("Alterar, Limpar") << QStringList{"BtnAlterar", "BtnLimpar"} << true << "Incluir" << "Alterar"
                                     << ocioso << "";
    QTest::newRow("Excluir answered No") << QStringList{"BtnExcluir"} << true << "Incluir" << "Alterar" << ocioso << "";
    QTest::newRow("Excluir, no choice") << QStringList{"BtnExcluir"} << false << "Incluir" << "Alterar" << ocioso << "";
    // clang-format on
}

void TstProfessionalWindow::estados()
{
    QFETCH(QStringList, cliques);
    QFETCH(bool, escolhe);
    QFETCH(QString, incluir);
    QFETCH(QString, alterar);
    QFETCH(QStringList, ligados);
    QFETCH(QString, operacao);

    m_home->notifier.fallback = Answer::No;
    Tela t(*m_home);
    QVERIFY(t.ativa);
    QCOMPARE(t.janela.windowTitle(), QStringLiteral("Cadastro de CNS de Profissional"));
    for (const QString &b : cliques) {
        if (b == QLatin1String("BtnExcluir") || (b == QLatin1String("BtnAlterar") && t.ocioso()))
            t.clicarEEscolher(qPrintable(b), escolhe ? cnsGravado() : QString());
        else
            t.clicar(qPrintable(b));
    }

    QCOMPARE(t.w<QPushButton>("btnIncluir")->text(), incluir);
    QCOMPARE(t.w<QPushButton>("BtnAlterar")->text(), alterar);
    for (const char *nome : {"btnIncluir", "BtnAlterar", "BtnExcluir", "BtnLimpar", "PnlChave", "PnlCadastro"})
        QVERIFY2(t.w<QWidget>(nome)->isEnabled() == ligados.contains(QLatin1String(nome)), nome);
    QVERIFY(t.w<QWidget>("BtnSair")->isEnabled());
    QCOMPARE(!t.w<QLabel>("LblOperacao")->isHidden(), !operacao.isEmpty());
    if (!operacao.isEmpty())
        QCOMPARE(t.w<QLabel>("LblOperacao")->text(), operacao);

    if (alterar == QLatin1String("OK")) {
        // The chosen professional, as stored.
        QCOMPARE(t.w("EdtChave")->text(), cnsGravado());
        QCOMPARE(t.w("EdtNome")->text(), kNomeGravado);
        QCOMPARE(t.cpf(), domain::FormatarCpf(cpfGravado()));
        QCOMPARE(t.foco(), QStringLiteral("EdtNome"));
    } else if (t.ocioso()) {
        QVERIFY(t.vazia());
        QVERIFY(t.w("EdtChave")->isEnabled());
    }
    // None of these stores or deletes anything.
    QCOMPARE(cadastro(*m_home), QStringList{linha(cnsGravado(), kNomeGravado, cpfGravado())});
}

void TstProfessionalWindow::verificacaoDaChave_data()
{
    // The key typed while including, how it is left (Enter, or a click on
    // "OK" whose press takes the focus away), and the one message expected
    // (empty: the key is accepted).
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("clique");
    QTest::addColumn<QString>("mensagem");

    const QString cadastrado = QStringLiteral("CNS já está cadastrado para o profissional ") + kNomeGravado
                               + QStringLiteral(" CPF : ") + cpfGravado();
    for (bool clique : {false, true}) {
        const char *modo = clique ? ", click on OK" : ", Enter";
        QTest::addRow("blank%s", modo) << QString() << clique << QStringLiteral("CNS é campo obrigatório");
        QTest::addRow("stored%s", modo) << cnsGravado() << clique << cadastrado;
        QTest::addRow("invalid%s", modo) << cnsInvalido() << clique << QStringLiteral("CNS inválido");
        QTest::addRow("new%s", modo) << cnsNovo() << clique << QString();
    }
}

void TstProfessionalWindow::verificacaoDaChave()
{
    QFETCH(QString, digitado);
    QFETCH(bool, clique);
    QFETCH(QString, mensagem);

    Tela t(*m_home);
    QVERIFY(t.ativa);
    t.clicar("btnIncluir");
    QCOMPARE(t.foco(), QStringLiteral("EdtChave"));
    QTest::keyClicks(t.w("EdtChave"), digitado);
    if (clique)
        t.clicar("btnIncluir");
    else
        QTest::keyClick(t.w("EdtChave"), Qt::Key_Return);

    // Exactly one message: a click that follows a refused check does nothing,
    // and an accepted key only opens the data panel.
    QCOMPARE(m_home->notifier.texts(), mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
    QCOMPARE(t.w<QPushButton>("btnIncluir")->text(), QStringLiteral("OK"));
    QCOMPARE(t.w<QWidget>("PnlChave")->isEnabled(), !mensagem.isEmpty());
    QCOMPARE(t.w<QWidget>("PnlCadastro")->isEnabled(), mensagem.isEmpty());
    QCOMPARE(t.foco(), mensagem.isEmpty() ? QStringLiteral("EdtNome") : QStringLiteral("EdtChave"));
    QCOMPARE(m_home->count(QStringLiteral("CADMED")), qint64(1));
}

void TstProfessionalWindow::okAntesDaChaveAceita()
{
    // Shift+Tab from the key reaches "Sair" without a check, and from there
    // "OK" can be pressed while the key is still unchecked: it checks the
    // key and stores nothing; the next "OK" stores.
    Tela t(*m_home);
    QVERIFY(t.ativa);
    t.clicar("btnIncluir");
    QTest::keyClicks(t.w("EdtChave"), cnsNovo());
    QTest::keyClick(t.w("EdtChave"), Qt::Key_Backtab);
    QCOMPARE(t.foco(), QStringLiteral("BtnSair"));
    QVERIFY(m_home->notifier.messages.isEmpty());

    t.clicar("btnIncluir");
    QVERIFY(m_home->notifier.messages.isEmpty());
    QVERIFY(t.w<QWidget>("PnlCadastro")->isEnabled());
    QCOMPARE(t.foco(), QStringLiteral("EdtNome"));
    QCOMPARE(m_home->count(QStringLiteral("CADMED")), qint64(1));

    t.w("EdtNome")->setText(QStringLiteral("ANA"));
    t.clicar("btnIncluir");
    QCOMPARE(m_home->notifier.texts(), QStringList{"Registro incluído com sucesso !!!"});
    QVERIFY(cadastro(*m_home).contains(linha(cnsNovo(), QStringLiteral("ANA"), QStringLiteral("           "))));
    QVERIFY(t.ocioso());
}

void TstProfessionalWindow::incluirEAlterar_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cpf");  // as typed; empty: none
    QTest::addColumn<QString>("gravado");

    QTest::newRow("apostrophe and a CPF") << QStringLiteral("João d'Ávila") << CpfDeTeste(2) << CpfDeTeste(2);
    QTest::newRow("no CPF") << QStringLiteral("Maria O'Neil") << QString() << QStringLiteral("           ");
}

void TstProfessionalWindow::incluirEAlterar()
{
    QFETCH(QString, nome);
    QFETCH(QString, cpf);
    QFETCH(QString, gravado);

    Tela t(*m_home);
    QVERIFY(t.ativa);
    t.novo(cnsNovo(), nome, cpf);
    t.clicar("btnIncluir");
    QCOMPARE(m_home->notifier.texts(), QStringList{"Registro incluído com sucesso !!!"});
    QVERIFY(cadastro(*m_home).contains(linha(cnsNovo(), nome, gravado)));
    QVERIFY(t.ocioso());
    QVERIFY(t.vazia());

    // Chosen again: the name as typed, the CPF in its mask (an empty one without).
    t.clicarEEscolher("BtnAlterar", cnsNovo());
    QCOMPARE(t.w("EdtChave")->text(), cnsNovo());
    QCOMPARE(t.w("EdtNome")->text(), nome);
    QCOMPARE(t.cpf(), cpf.isEmpty() ? kCpfVazio : domain::FormatarCpf(cpf));

    // A blank name is refused, and the chosen professional comes back.
    m_home->notifier.messages.clear();
    t.w("EdtNome")->setFocus();
    t.w("EdtNome")->clear();
    t.clicar("BtnAlterar");
    QCOMPARE(m_home->notifier.texts(), QStringList{"Nome é campo obrigatório"});
    QCOMPARE(t.w<QPushButton>("BtnAlterar")->text(), QStringLiteral("OK"));
    QCOMPARE(t.w("EdtNome")->text(), nome);
    QCOMPARE(t.foco(), QStringLiteral("EdtNome"));

    m_home->notifier.messages.clear();
    const QString outro = nome + QStringLiteral(" d'Ouro");
    t.w("EdtNome")->setText(outro);
    t.clicar("BtnAlterar");
    QCOMPARE(m_home->notifier.texts(), QStringList{"Registro alterado com sucesso !!!"});
    QCOMPARE(cadastro(*m_home),
             (QStringList{linha(cnsGravado(), kNomeGravado, cpfGravado()), linha(cnsNovo(), outro, gravado)}));
    QVERIFY(t.ocioso());
    QVERIFY(t.vazia());
}

void TstProfessionalWindow::tecladoDaChave()
{
    Tela t(*m_home);
    QVERIFY(t.ativa);
    t.clicar("btnIncluir");
    QLineEdit *chave = t.w("EdtChave");
    // Only digits are typed; Backspace works.
    QTest::keyClicks(chave, QStringLiteral("1a2-B 3."));
    QCOMPARE(chave->text(), QStringLiteral("123"));
    QTest::keyClick(chave, Qt::Key_Backspace);
    QCOMPARE(chave->text(), QStringLiteral("12"));
    chave->clear();

    // Ctrl+V pastes whatever the clipboard holds; the key check then judges
    // it, and the CNS is stored without the blanks.
    const QString colado = QStringLiteral("  ") + cnsNovo() + u' ';
    QGuiApplication::clipboard()->setText(colado);
    if (QGuiApplication::clipboard()->text() != colado)
        QSKIP("no clipboard on this platform");
    QTest::keyClick(chave, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(chave->text(), colado);
    QTest::keyClick(chave, Qt::Key_Return);
    QVERIFY(m_home->notifier.messages.isEmpty());
    t.w("EdtNome")->setText(QStringLiteral("ANA"));
    t.clicar("btnIncluir");
    QCOMPARE(m_home->notifier.texts(), QStringList{"Registro incluído com sucesso !!!"});
    QVERIFY(cadastro(*m_home).contains(linha(cnsNovo(), QStringLiteral("ANA"), QStringLiteral("           "))));
}

void TstProfessionalWindow::cliqueAposCpfRecusado_data()
{
    QTest::addColumn<bool>("alterando");
    QTest::newRow("including") << false;
    QTest::newRow("changing") << true;
}

void TstProfessionalWindow::cliqueAposCpfRecusado()
{
    QFETCH(bool, alterando);

    Tela t(*m_home);
    QVERIFY(t.ativa);
    const char *ok = alterando ? "BtnAlterar" : "btnIncluir";
    if (alterando) {
        t.clicarEEscolher("BtnAlterar", cnsGravado());
        QVERIFY(t.ativa);
        t.w("EdtCPF")->setFocus();
        t.w("EdtCPF")->setText(QStringLiteral("11111111111"));
    } else {
        t.novo(cnsNovo(), QStringLiteral("ANA"), QStringLiteral("11111111111"));
    }
    const QStringList antes = cadastro(*m_home);

    // The press on "OK" runs the CPF's check, which takes the focus back:
    // the click then does nothing, and what was typed stays.
    t.clicar(ok);
    QCOMPARE(m_home->notifier.texts(), QStringList{"CPF Inválido"});
    QCOMPARE(t.foco(), QStringLiteral("EdtCPF"));
    QCOMPARE(t.w<QPushButton>(ok)->text(), QStringLiteral("OK"));
    QCOMPARE(t.cpf(), QStringLiteral("111-111-111-11"));
    QCOMPARE(cadastro(*m_home), antes);

    // Corrected, the next click stores.
    m_home->notifier.messages.clear();
    t.w("EdtCPF")->setText(CpfDeTeste(5));
    t.clicar(ok);
    QCOMPARE(m_home->notifier.texts().size(), 1);
    QVERIFY(m_home->notifier.texts().first().startsWith(QStringLiteral("Registro ")));
    QVERIFY(cadastro(*m_home).contains(
        linha(alterando ? cnsGravado() : cnsNovo(), alterando ? kNomeGravado : QStringLiteral("ANA"), CpfDeTeste(5))));
    QVERIFY(t.ocioso());
}

void TstProfessionalWindow::limparESairNaoVerificam_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("botao");

    for (const char *botao : {"BtnLimpar", "BtnSair"}) {
        QTest::addRow("invalid key, %s", botao) << "EdtChave" << cnsInvalido() << botao;
        QTest::addRow("blank key, %s", botao) << "EdtChave"
                                              << "" << botao;
        QTest::addRow("invalid CPF, %s", botao) << "EdtCPF"
                                                << "123" << botao;
    }
}

void TstProfessionalWindow::limparESairNaoVerificam()
{
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, botao);

    Tela t(*m_home);
    QVERIFY(t.ativa);
    if (campo == QLatin1String("EdtCPF")) {
        t.novo(cnsNovo(), QStringLiteral("ANA"), valor);
    } else {
        t.clicar("btnIncluir");
        QTest::keyClicks(t.w("EdtChave"), valor);
    }
    QCOMPARE(t.foco(), campo);

    t.clicar(qPrintable(botao));
    QVERIFY(m_home->notifier.messages.isEmpty());
    if (botao == QLatin1String("BtnSair")) {
        QVERIFY(!t.janela.isVisible());
    } else {
        QVERIFY(t.ocioso());
        QVERIFY(t.vazia());
    }
    QCOMPARE(m_home->count(QStringLiteral("CADMED")), qint64(1));
}

void TstProfessionalWindow::exclusao()
{
    Tela t(*m_home);
    QVERIFY(t.ativa);
    const QString pergunta = QStringLiteral("Confirma a exclusão do CNS : ") + cnsGravado() + u'?';

    m_home->notifier.script = {Answer::No};
    t.clicarEEscolher("BtnExcluir", cnsGravado());
    QCOMPARE(m_home->notifier.messages.size(), 1);
    QCOMPARE(m_home->notifier.messages.first().caption, QStringLiteral("Confirmação de Exclusão"));
    QCOMPARE(m_home->notifier.messages.first().text, pergunta);
    QCOMPARE(m_home->count(QStringLiteral("CADMED")), qint64(1));
    QVERIFY(t.ocioso());
    QVERIFY(t.vazia());

    m_home->notifier.messages.clear();
    m_home->notifier.script = {Answer::Yes};
    t.clicarEEscolher("BtnExcluir", cnsGravado());
    QCOMPARE(m_home->notifier.texts(), (QStringList{pergunta, "Registro excluído com sucesso !!!"}));
    QCOMPARE(m_home->count(QStringLiteral("CADMED")), qint64(0));
    QVERIFY(t.ocioso());
    QVERIFY(t.vazia());
    QVERIFY(t.w("EdtChave")->isEnabled());
}

void TstProfessionalWindow::abertaPeloMenu()
{
    TestHome home;
    app::GravarConfiguracao(home.db(), true, false);
    TFrmPrincipal w(*home.dm, home.session);
    entrar(app::kUsuarioMestre, app::kSenhaMestrePadrao);
    QVERIFY(w.iniciar());
    QString titulo;
    quandoJanela<TFrmCadastroCNSProfissional>([&](TFrmCadastroCNSProfissional *janela) {
        titulo = janela->windowTitle();
        QTest::mouseClick(filho<QPushButton>(janela, "BtnSair"), Qt::LeftButton);
    });
    QAction *item = w.menuAction(QStringLiteral("CNSdeProfissionais1"));
    QVERIFY(item->isEnabled());
    item->trigger();
    QCOMPARE(titulo, QStringLiteral("Cadastro de CNS de Profissional"));
    // Freed when it closed.
    QVERIFY(w.findChildren<TFrmCadastroCNSProfissional *>().isEmpty());
}

QTEST_MAIN(TstProfessionalWindow)
#include "tst_professionalwindow.moc"

/*
 * Main window of the program. criarMenu builds the menu from ItensMenuPrincipal into m_acoes,
 * keyed by item name, and ligarAcoes connects each action and toolbar button to a handler that
 * opens a modal window. On the first show, iniciar runs the database start loop, then the initial
 * month, login, rights, instruments and import marks. After windows that can change the database,
 * the session, panel and import marks are reread. A timer blinks the kit reminder while the
 * session reports the kit outdated.
 */
#include "ui/app/FrmPrincipal.h"
#include "ui_FrmPrincipal.h"

#include "core/app/Menu.h"
#include "ui/app/FrmAjuda.h"
#include "ui/app/FrmBackupRestore.h"
#include "ui/app/FrmCadBancoDados.h"
#include "ui/app/FrmCadDadosLocais.h"
#include "ui/app/FrmCompetenciaInicial.h"
#include "ui/app/FrmConfiguracoes.h"
#include "ui/app/FrmListaUsuarios.h"
#include "ui/app/FrmNovaCompetencia.h"
#include "ui/app/FrmNovaSenha.h"
#include "ui/app/FrmSenha.h"
#include "ui/app/FrmSobre.h"
#include "ui/capture/FrmListaAcoes.h"
#include "ui/capture/Frm_QOX_AD_CONSULTA.h"
#include "ui/consistency/FrmConsistencia.h"
#include "ui/exchange/FrmExportar_QOX.h"
#include "ui/exchange/FrmImportarJAVU.h"
#include "ui/reference/FrmImportaCEP.h"
#include "ui/reference/FrmImportaEquipe.h"
#include "ui/reference/FrmImportaProfsEquipe.h"
#include "ui/reference/FrmImportarKitXUF.h"
#include "ui/reference/FrmLstConsulta.h"
#include "ui/registry/FrmCadastroCNSProfissional.h"
#include "ui/registry/FrmCadastroPaciente.h"
#include "ui/reports/FrmEspelhoAD.h"
#include "ui/reports/FrmRel_RelacaoAtendimentos.h"
#include "ui/reports/FrmRel_RelacaoErrosConsistencia.h"
#include "ui/reports/RelExportaCasaCivil.h"

#include "core/app/Configuration.h"
#include "core/app/Control.h"
#include "core/app/DataModule.h"
#include "core/app/Manager.h"
#include "core/app/Operators.h"
#include "core/app/Rights.h"
#include "core/app/Schema.h"
#include "core/app/Session.h"
#include "core/app/Startup.h"
#include "core/db/Error.h"
#include "core/domain/ReferenceChecks.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>

TFrmPrincipal::TFrmPrincipal(app::DmPrincipal &dm, app::Session &session, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmPrincipal>())
{
    ui->setupUi(this);
    QFont grande = ui->Label1->font();
    grande.setPointSize(20);
    ui->Label1->setFont(grande);
    // The progress object writes into the enlarged Label1 and is handed to IniciarBanco during
    // start-up.
    m_progress = std::make_unique<ProgressoJanela>(nullptr, ui->Label1);
    ui->Label1->hide();
    ui->Label2->hide();
    ui->Versao_Label->setText(app::kVersaoPrograma);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // Every 3 seconds Timer1Timer hides Label2 and shows it again 100 ms later.
    m_timer1->setInterval(3000);
    connect(m_timer1, &QTimer::timeout, this, &TFrmPrincipal::Timer1Timer);

    const QStyle *s = style();
    const QList<QPair<QToolButton *, QStyle::StandardPixmap>> icones = {
        // clang-format off
        {ui->SpeedButton1, QStyle::SP_FileDialogDetailedView}, {ui->SpeedButton6, QStyle::SP_FileDialogDetailedView},
        {ui->SpeedButton2, QStyle::SP_ArrowUp}, {ui->SpeedButton7, QStyle::SP_ArrowUp},
        {ui->SpeedButton3, QStyle::SP_ArrowDown}, {ui->SpeedButton8, QStyle::SP_ArrowDown},
        {ui->SpeedButton4, QStyle::SP_DialogApplyButton}, {ui->SpeedButton9, QStyle::SP_DialogApplyButton},
        {ui->SpeedButton5, QStyle::SP_DialogCloseButton}, {ui->SpeedButton10, QStyle::SP_DialogCloseButton},
        // clang-format on
    };
    // The AD and PSI toolbars get the same icon set, pair by pair.
    for (const auto &[botao, icone] : icones)
        botao->setIcon(s->standardIcon(icone));
    // Until the operator's rights are known only the exit buttons work.
    for (QToolButton *botao : {ui->SpeedButton1, ui->SpeedButton2, ui->SpeedButton3, ui->SpeedButton4, ui->SpeedButton6,
                               ui->SpeedButton7, ui->SpeedButton8, ui->SpeedButton9})
        botao->setEnabled(false);

    // criarMenu must run first, because ligarAcoes looks each action up in m_acoes by name.
    criarMenu();
    ligarAcoes();
}

TFrmPrincipal::~TFrmPrincipal() = default;

void TFrmPrincipal::criarMenu()
{
    QMenuBar *barra = ui->MainAD;
    QHash<QString, QMenu *> submenus;
    for (const app::ItemMenu &item : app::ItensMenuPrincipal()) {
        // Items must come after their parent submenu: an unknown pai gives nullptr, which places
        // the item directly on the menu bar.
        QMenu *pai = submenus.value(item.pai);
        QAction *acao = nullptr;
        if (item.submenu) {
            QMenu *menu = pai ? pai->addMenu(item.titulo) : barra->addMenu(item.titulo);
            menu->setObjectName(item.nome);
            submenus.insert(item.nome, menu);
            acao = menu->menuAction();
        } else if (item.separador()) {
            acao = pai ? pai->addSeparator() : barra->addSeparator();
        } else {
            acao = pai ? pai->addAction(item.titulo) : barra->addAction(item.titulo);
        }
        // Submenu actions and separators are also named and stored in m_acoes, so they can be
        // found by name like any other item.
        acao->setObjectName(item.nome);
        if (!item.separador()) {
            acao->setText(item.titulo);
            acao->setStatusTip(item.dica);
            acao->setToolTip(item.dica);
        }
        // The tag is read back in aplicarDireitos to check the operator's rights.
        acao->setProperty("tag", item.tag);
        // An item is enabled only when both habilitado and disponivel hold. An unavailable item
        // also gets the unavailable hint in place of its own.
        acao->setEnabled(item.habilitado && item.disponivel);
        acao->setVisible(item.visivel);
        if (!item.disponivel) {
            acao->setStatusTip(app::kDicaIndisponivel);
            acao->setToolTip(app::kDicaIndisponivel);
        }
        // QHash::insert replaces an earlier entry with the same name, so a lookup reaches the last
        // item of that name.
        m_acoes.insert(item.nome, acao);
    }
}

void TFrmPrincipal::consistirProducao()
{
    TFrmConsistencia janela(m_dm, m_session, this);
    janela.exec();
}

void TFrmPrincipal::abrirRelatorioErros()
{
    TFrmRel_RelacaoErrosConsistencia janela(m_dm, m_session, this);
    janela.exec();
}

void TFrmPrincipal::abrirExportacao()
{
    try {
        // An empty UF means the manager's data is missing, so the export is refused.
        if (domain::VerificarUfGestor(m_dm.connection()).isEmpty()) {
            base::MostrarMensagem(m_dm.notifier(),
                                  QStringLiteral("INFORME OS DADOS DO GESTOR NO MENU: OPERAÇÃO - GESTOR"),
                                  QStringLiteral("AVISO"), 3);
            return;
        }
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
        return;
    }
    TFrmExportar_QOX janela(m_dm, m_session, this);
    janela.exec();
}

void TFrmPrincipal::ligarAcoes()
{
    // Each action is looked up by its menu item name.
    auto ligar = [this](const char *nome, auto &&slot) {
        connect(m_acoes.value(QString::fromLatin1(nome)), &QAction::triggered, this, slot);
    };
    ligar("ServiodeAtenoDomiciliar21", [this] { abrirListaAtendimentos(QStringLiteral("AD")); });
    ligar("AtendimentoPsicossocial1", [this] { abrirListaAtendimentos(QStringLiteral("PSI")); });
    ligar("Paciente1", [this] {
        TFrm_QOX_AD_CONSULTA janela(m_dm.connection(), m_dm.notifier(), this);
        janela.exec();
    });
    ligar("Configuraes1", [this] { abrirConfiguracoes(); });
    ligar("LEIAME1", [this] { abrirAjuda(); });
    ligar("SobreoSistema1", [this] { abrirSobre(); });
    ligar("OPEBCO", [this] { abrirBancoDados(); });
    ligar("OPEUSU", [this] { abrirOperadores(); });
    ligar("OPESEN", [this] { abrirNovaSenha(); });
    ligar("OPECMP", [this] { abrirNovaCompetencia(); });
    ligar("OPEGES", [this] { abrirGestor(); });
    ligar("OPEXUF", [this] { abrirImportarKit(); });
    ligar("OPECON", [this] { consistirProducao(); });
    ligar("OPEBKP", [this] { abrirBackup(); });
    ligar("Espelho1", [this] {
        TFrmEspelhoAD janela(m_dm, m_session, this);
        janela.exec();
    });
    ligar("RelaodeAtendimentos1", [this] {
        TFrmRel_RelacaoAtendimentos janela(m_dm, m_session, this);
        janela.exec();
    });
    ligar("RelatriodeErrosdaConsistncia1", [this] { abrirRelatorioErros(); });
    ligar("EXPXUF", [this] { abrirExportacao(); });
    ligar("Gestor1", [this] {
        TRelExportaCasaCivil janela(m_dm, m_session, this);
        janela.exec();
    });
    ligar("CNSdeProfissionais1", [this] {
        TFrmCadastroCNSProfissional janela(m_dm, m_session, this);
        janela.exec();
    });
    ligar("CadastrodePaciente1", [this] {
        TFrmCadastroPaciente janela(m_dm, m_session, this);
        janela.exec();
    });
    ligar("IMPAUT", [this] { abrirImportacaoProducao(); });
    ligar("ImportarTabeladeCEP1", [this] {
        TFrmImportaCEP janela(m_dm, this);
        abrirImportacao(janela);
    });
    ligar("ImportarEquipe1", [this] {
        TFrmImportaEquipe janela(m_dm, m_session, this);
        abrirImportacao(janela);
    });
    ligar("ImportarProfissionaisEquipesBrasilQUEX1", [this] {
        TFrmImportaProfsEquipe janela(m_dm, m_session, this);
        abrirImportacao(janela);
    });
    // "Consultas": each item shows one reference table. The patient
    // consultation has its own window.
    const std::pair<const char *, int> consultas[] = {
        // clang-format off
        {"ATUALIZAODATABELADESCRITIVA1", 3}, {"ATIVIDADEAMBULATORIAL1", 2}, {"MUNICIPIOS2", 4},
        {"COMPLEXIDADE1", 9}, {"TIPODEFINANCIAMENTO1", 10}, {"CID1", 0}, {"Etnia1", 5},
        {"CaraterdeAtendimento1", 1}, {"EquipesQUEX1", 11},
        // clang-format on
    };
    // Each lambda gets its own copy of modo through the init-capture, since a structured binding
    // cannot be captured directly before C++20.
    for (const auto &[nome, modo] : consultas)
        ligar(nome, [this, modo = modo] { abrirConsulta(modo); });
    ligar("Sair", [this] { close(); });

    // The toolbar runs the same actions; a button works only when the
    // operator's rights reach its menu item (see aplicarDireitos).
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { abrirListaAtendimentos(QStringLiteral("AD")); });
    connect(ui->SpeedButton6, &QToolButton::clicked, this, [this] { abrirListaAtendimentos(QStringLiteral("PSI")); });
    for (QToolButton *botao : {ui->SpeedButton2, ui->SpeedButton7})
        connect(botao, &QToolButton::clicked, this, [this] { abrirExportacao(); });
    for (QToolButton *botao : {ui->SpeedButton3, ui->SpeedButton8})
        connect(botao, &QToolButton::clicked, this, [this] { abrirImportacaoProducao(); });
    for (QToolButton *botao : {ui->SpeedButton4, ui->SpeedButton9})
        connect(botao, &QToolButton::clicked, this, [this] { consistirProducao(); });
    // close() goes through closeEvent, which stops the timer and disconnects the database.
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->SpeedButton10, &QToolButton::clicked, this, &QWidget::close);
}

const QList<app::Direito> &TFrmPrincipal::direitos() const { return m_session.Direitos; }

QAction *TFrmPrincipal::menuAction(const QString &name) const { return m_acoes.value(name); }

bool TFrmPrincipal::abaVisivel(const QString &tab) const
{
    // Any name other than "TabPSI" is treated as the AD tab.
    QWidget *pagina = tab == QLatin1String("TabPSI") ? ui->TabPSI : ui->TabAD;
    return ui->PageControl1->isTabVisible(ui->PageControl1->indexOf(pagina));
}

void TFrmPrincipal::setAbaVisivel(QWidget *tab, bool visible)
{
    ui->PageControl1->setTabVisible(ui->PageControl1->indexOf(tab), visible);
}

void TFrmPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // m_iniciado is set when iniciar begins, so later shows, such as restoring from minimised, do
    // not start again. The check inside the lambda also covers a second show that arrives before
    // the timer fires.
    if (m_iniciado)
        return;
    // Start once the window has appeared, so the operator sees it behind the
    // start-up messages.
    QTimer::singleShot(0, this, [this] {
        if (m_iniciado)
            return;
        // When start-up fails, the window closes and the event loop quits.
        if (!iniciar()) {
            close();
            QCoreApplication::quit();
        }
    });
}

void TFrmPrincipal::closeEvent(QCloseEvent *event)
{
    // The close is always accepted, with no confirmation.
    m_timer1->stop();
    m_dm.DesconectarBanco();
    event->accept();
}

bool TFrmPrincipal::iniciar()
{
    // The flag is set first, so the deferred lambda and later shows see start-up as already
    // running.
    m_iniciado = true;
    ui->Versao_Label->setText(app::kVersaoPrograma);

    app::StartupHooks hooks;
    // IniciarBanco calls these hooks when a database needs its first month or is a new
    // installation.
    hooks.askInitialMonth = [this] { return pedirCompetenciaInicial(); };
    hooks.newInstallation = [this] {
        TFrmCadDadosLocais gestor(m_dm, this);
        gestor.exec();
    };
    try {
        // Each pass retries IniciarBanco. Ready leaves the loop and End ends the program. Any
        // other outcome opens the folder window: EncerrarPrograma ends the program, and any other
        // exit from that window tries again.
        for (;;) {
            const app::StartupResult r = app::IniciarBanco(m_dm, m_session, hooks, m_progress.get());
            if (r.outcome == app::StartupOutcome::Ready)
                break;
            if (r.outcome == app::StartupOutcome::End)
                return false;
            // The configured database cannot be opened (already reported):
            // let the operator point at another folder and try again.
            TFrmCadBancoDados pasta(m_dm, this);
            if (pasta.exec() == TFrmCadBancoDados::EncerrarPrograma)
                return false;
        }
        m_progress->setText({});

        // Nothing can be booked without a processing month: a database left
        // without one (its first prompt closed some other way) asks again.
        if (m_session.CompetenciaMovimento.trimmed().isEmpty()) {
            const std::optional<QString> competencia = pedirCompetenciaInicial();
            if (!competencia)
                return false;
            // The month is saved and the session reread, so CompetenciaMovimento is filled before
            // the panel is painted.
            app::GravarCompetenciaInicial(m_dm.connection(), *competencia);
            app::CarregarSessao(m_dm.connection(), m_session);
        }

        pintarPainel();

        const std::optional<QString> usuario = pedirLogin();
        if (!usuario)
            return false;
        // DefinirOperador fills the session's operator and rights, which aplicarDireitos uses
        // next.
        app::DefinirOperador(m_dm.connection(), m_session, *usuario);
        ui->LM_USERNAME->setText(m_session.OperadorAtual);

        aplicarDireitos();
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
        return false;
    }

    // AD is the default instrument. CarregarConfiguracao may then hide tabs, or open the
    // configurations window when no instrument is on.
    DefinirInstrumento(QStringLiteral("AD"));
    CarregarConfiguracao();
    // Errors after this point are reported, but the program carries on.
    try {
        AtualizarMenuImports();
        TratarMensagemKIXUF();
        app::SemearOrigemDestinoPsi(m_dm.connection(), m_session.CompetenciaMovimento);
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
    return true;
}

std::optional<QString> TFrmPrincipal::pedirCompetenciaInicial()
{
    TFrmCompetenciaInicial janela(m_dm.notifier(), this);
    if (janela.exec() != QDialog::Accepted)
        return std::nullopt;
    return janela.competencia();
}

std::optional<QString> TFrmPrincipal::pedirLogin()
{
    TFrmSenha janela(m_dm, this);
    if (janela.exec() != QDialog::Accepted)
        return std::nullopt;
    // The status-line warning follows what the login window reports about the initial password.
    mostrarAvisoSenhaInicial(janela.senhaInicial());
    return janela.usuario();
}

void TFrmPrincipal::aplicarDireitos()
{
    // Rights only switch menu items on, and only those whose window exists.
    for (auto it = m_acoes.cbegin(); it != m_acoes.cend(); ++it) {
        const app::ItemMenu *item = app::ItemMenuPorNome(it.key());
        // Unavailable items are shown but stay disabled, as criarMenu left them.
        if (item && !item->disponivel) {
            it.value()->setVisible(true);
            continue;
        }
        // DireitoLibera is given the action's stored tag along with its name. An item already
        // enabled through habilitado is never disabled here.
        if (app::DireitoLibera(m_session.Direitos, it.key(), it.value()->property("tag").toInt())) {
            it.value()->setEnabled(true);
            it.value()->setVisible(true);
        }
    }
    // A toolbar button is a shortcut to its menu item, so it opens no more
    // than the menu does for this operator.
    const QList<QPair<QToolButton *, const char *>> botoes = {
        // clang-format off
        {ui->SpeedButton1, "ServiodeAtenoDomiciliar21"}, {ui->SpeedButton6, "AtendimentoPsicossocial1"},
        {ui->SpeedButton2, "EXPXUF"}, {ui->SpeedButton7, "EXPXUF"},
        {ui->SpeedButton3, "IMPAUT"}, {ui->SpeedButton8, "IMPAUT"},
        {ui->SpeedButton4, "OPECON"}, {ui->SpeedButton9, "OPECON"},
        // clang-format on
    };
    for (const auto &[botao, acao] : botoes) {
        const app::ItemMenu *item = app::ItemMenuPorNome(QString::fromLatin1(acao));
        const bool disponivel = item && item->disponivel;
        // Buttons follow m_session.podeUsar for their action name, a separate check from the
        // tag-based DireitoLibera used for the menu.
        botao->setEnabled(disponivel && m_session.podeUsar(QString::fromLatin1(acao)));
        if (!disponivel)
            botao->setToolTip(app::kDicaIndisponivel);
    }
    // The exit buttons are enabled in every case.
    ui->SpeedButton5->setEnabled(true);
    ui->SpeedButton10->setEnabled(true);
}

void TFrmPrincipal::Muda_Label_CMP()
{
    // CarregarSessao can throw db::DbError, so callers wrap this method in try.
    app::CarregarSessao(m_dm.connection(), m_session);
    pintarPainel();
}

void TFrmPrincipal::pintarPainel()
{
    const app::PainelStatus p = m_session.painel();
    ui->AnoMes_Label->setText(p.anoMes);
    ui->Condic_Label->setText(p.condicao);
    ui->Estado_Sistema_Label->setText(p.estado);
    ui->Sigla_Label->setText(p.sigla);
    setWindowTitle(p.titulo);
    // Every repaint also restarts or stops the kit reminder.
    TratarMensagemKIXUF();
}

void TFrmPrincipal::TratarMensagemKIXUF()
{
    m_timer1->stop();
    ui->Label2->hide();
    // After start() the label stays hidden until the first timeout, so it first appears about 3.1
    // seconds later.
    if (m_session.kitDesatualizado())
        m_timer1->start();
}

void TFrmPrincipal::Timer1Timer()
{
    // A short blink; the label comes back unless the reminder was stopped meanwhile.
    ui->Label2->hide();
    QTimer::singleShot(100, this, [this] {
        // The check stops a blink already in flight from showing the label after the reminder was
        // stopped.
        if (m_timer1->isActive())
            ui->Label2->show();
    });
}

void TFrmPrincipal::AtualizarMenuImports()
{
    const app::ImportacoesFeitas feitas = app::VerificarImportacoes(m_dm.connection(), m_session.CompetenciaMovimento);
    const QList<QPair<const char *, bool>> marcas = {
        {"OPEXUF", feitas.kit}, {"ImportarTabeladeCEP1", feitas.cep}, {"ImportarEquipe1", feitas.equipes}};
    for (const auto &[nome, feita] : marcas) {
        QAction *acao = m_acoes.value(QString::fromLatin1(nome));
        acao->setCheckable(true);
        // Unchecking first gives each call a known starting state before the import's result is
        // applied.
        acao->setChecked(false);
        acao->setChecked(feita);
    }
}

void TFrmPrincipal::abrirListaAtendimentos(const QString &instrumento)
{
    // The instrument is set in the session before the list opens, so the list works on that
    // instrument.
    DefinirInstrumento(instrumento);
    TFrmListaAcoes lista(m_dm, m_session, this);
    lista.executar();
}

void TFrmPrincipal::DefinirInstrumento(const QString &instrumento)
{
    m_session.InstrumentoAtual = instrumento;
    const bool psi = instrumento == QLatin1String("PSI");
    // An unset switch leaves the tab's visibility as it is.
    const std::optional<bool> ligado = psi ? m_session.instrumentos.psi : m_session.instrumentos.ad;
    if (ligado)
        setAbaVisivel(psi ? ui->TabPSI : ui->TabAD, *ligado);
}

void TFrmPrincipal::CarregarConfiguracao()
{
    // The switches as the session read them at start-up.
    const app::Instrumentos &inst = m_session.instrumentos;
    // Only an explicit false hides the tab and its menu item; an unset switch leaves both visible.
    if (inst.ad && !*inst.ad) {
        setAbaVisivel(ui->TabAD, false);
        m_acoes.value(QStringLiteral("ServiodeAtenoDomiciliar21"))->setVisible(false);
    }
    if (inst.psi && !*inst.psi) {
        setAbaVisivel(ui->TabPSI, false);
        m_acoes.value(QStringLiteral("AtendimentoPsicossocial1"))->setVisible(false);
    }
    // A new installation has no instrument on yet: the operator chooses now.
    if (!inst.algumLigado)
        abrirConfiguracoes();
}

// This is called through configuracaoGravada. With both instruments on, PSI is applied last, so
// the current instrument becomes PSI.
void TFrmPrincipal::AplicarConfiguracao(bool ad, bool psi)
{
    setAbaVisivel(ui->TabAD, ad);
    m_acoes.value(QStringLiteral("ServiodeAtenoDomiciliar21"))->setVisible(ad);
    if (ad)
        DefinirInstrumento(QStringLiteral("AD"));
    setAbaVisivel(ui->TabPSI, psi);
    m_acoes.value(QStringLiteral("AtendimentoPsicossocial1"))->setVisible(psi);
    if (psi)
        DefinirInstrumento(QStringLiteral("PSI"));
}

void TFrmPrincipal::abrirConfiguracoes()
{
    TFrmConfiguracoes janela(m_dm, m_session, this);
    // The connection ends with janela when the method returns.
    connect(&janela, &TFrmConfiguracoes::configuracaoGravada, this, &TFrmPrincipal::AplicarConfiguracao);
    janela.exec();
}

void TFrmPrincipal::abrirAjuda()
{
    TFrmAjuda janela(this);
    janela.exec();
}

void TFrmPrincipal::abrirSobre()
{
    TFrmSobre janela(this);
    janela.exec();
}

void TFrmPrincipal::abrirBancoDados()
{
    TFrmCadBancoDados janela(m_dm, this);
    const int resultado = janela.exec();
    // A working connection to another folder ends the program (the window
    // said so), so the next start runs its whole sequence on that database;
    // the folder in use leaves the program as it was.
    if (resultado == TFrmCadBancoDados::EncerrarPrograma || janela.pastaMudou())
        close();
}

void TFrmPrincipal::abrirBackup()
{
    bool restaurou = false;
    {
        // The inner block destroys the backup window before the session is read again.
        TFrmBackupRestore janela(m_dm, this);
        janela.exec();
        restaurou = janela.restaurou();
    }
    try {
        // A restored database brings its own month, manager, instruments and
        // operators: the session and the rights are read from it again.
        if (restaurou) {
            app::CarregarSessao(m_dm.connection(), m_session);
            // The current operator's name is applied again against the restored database to get
            // that database's rights.
            app::DefinirOperador(m_dm.connection(), m_session, m_session.OperadorAtual);
            aplicarDireitos();
        }
        Muda_Label_CMP();
        AtualizarMenuImports();
        // The schema update runs after every use of the backup window; a failure ends the program.
        if (!app::Schema(m_dm).AtualizarBancoDeDados()) {
            base::MsgErro(m_dm.notifier(),
                          QStringLiteral("ERRO AO ATUALIZAR O BANCO DE DADOS\nO PROGRAMA SERÁ FINALIZADO."));
            close();
            QCoreApplication::quit();
        }
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
}

void TFrmPrincipal::abrirOperadores()
{
    TFrmListaUsuarios janela(m_dm, this);
    janela.exec();
}

void TFrmPrincipal::abrirNovaSenha()
{
    TFrmNovaSenha janela(m_dm, m_session, this);
    janela.exec();
    // The warning stays only while the first password still opens the master operator.
    if (!m_avisoSenha)
        return;
    try {
        // The warning is removed once MestreComSenhaInicial reports false.
        mostrarAvisoSenhaInicial(app::MestreComSenhaInicial(m_dm.connection()));
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
}

void TFrmPrincipal::mostrarAvisoSenhaInicial(bool mostrar)
{
    if (!mostrar) {
        // Deleting the label also removes it from the status bar.
        delete m_avisoSenha;
        m_avisoSenha = nullptr;
        return;
    }
    // At most one warning label exists at a time.
    if (m_avisoSenha)
        return;
    // A permanent part of the status line: hints over the menus do not hide it.
    m_avisoSenha = new QLabel(app::AvisoSenhaInicial(), ui->StatusBar1);
    m_avisoSenha->setObjectName(QStringLiteral("LblAvisoSenha"));
    m_avisoSenha->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    // Stretch factor 1 lets the label take the free width of the permanent area.
    ui->StatusBar1->addPermanentWidget(m_avisoSenha, 1);
}

void TFrmPrincipal::abrirNovaCompetencia()
{
    {
        // The block destroys the window before the panel is read again.
        TFrmNovaCompetencia janela(m_dm, m_session, this);
        janela.exec();
    }
    // The panel is read again from the table, whatever the window did.
    try {
        Muda_Label_CMP();
        AtualizarMenuImports();
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
}

void TFrmPrincipal::abrirGestor()
{
    {
        TFrmCadDadosLocais janela(m_dm, this);
        janela.exec();
    }
    try {
        Muda_Label_CMP();
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
}

void TFrmPrincipal::abrirImportarKit()
{
    {
        TFrmImportarKitXUF janela(m_dm, m_session, this);
        // The kit label follows the load at once, before the window closes.
        connect(&janela, &TFrmImportarKitXUF::kitImportado, this, [this] {
            try {
                Muda_Label_CMP();
            } catch (const db::DbError &e) {
                base::MsgErro(m_dm.notifier(), e.text());
            }
        });
        janela.exec();
    }
    // Whatever the window did, the panel, the reminder and the marks are read again.
    try {
        Muda_Label_CMP();
        AtualizarMenuImports();
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
}

void TFrmPrincipal::abrirImportacaoProducao()
{
    TFrmImportarJAVU janela(m_dm, m_session, this);
    abrirImportacao(janela);
}

void TFrmPrincipal::abrirImportacao(QDialog &janela)
{
    // Any import window goes through here, so the check marks are refreshed whether or not it
    // imported anything.
    janela.exec();
    // The marks follow whatever the window did.
    try {
        AtualizarMenuImports();
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
}

void TFrmPrincipal::abrirConsulta(int modo)
{
    reference::ContextoConsulta contexto;
    // The context copies the month and instrument from the session at the moment the query opens.
    contexto.competenciaMovimento = m_session.CompetenciaMovimento;
    contexto.instrumento = m_session.InstrumentoAtual;
    TFrmLstConsulta janela(m_dm.connection(), m_dm.notifier(), this);
    janela.IniciarConsulta(modo, contexto);
    janela.exec();
}

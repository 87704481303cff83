#include "ui/registry/FrmCadastroCNSProfissional.h"
#include "ui_FrmCadastroCNSProfissional.h"
#include "ui_FrmCadastroPadrao.h"

#include "core/app/DataModule.h"
#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "core/domain/ValueRules.h"
#include "core/reference/Lookups.h"
#include "ui/reference/FrmLocalizar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

// The CPF field with nothing typed, trimmed.
const QString kCpfVazio = QStringLiteral("-   -   -");

// The CNS field takes digits, Backspace, copy and paste; whatever the
// clipboard holds is pasted, and the key check judges it. Keys that type
// nothing (arrows, Home, Delete, Tab) keep working.
bool teclaRecusadaNaChave(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste))
        return false;
    if (e->modifiers() & Qt::ControlModifier)
        return e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z;
    const QString t = e->text();
    if (t.isEmpty())
        return false;
    const char16_t c = t.at(0).unicode();
    if (c < 0x20 || c == 0x7f)
        return false;
    return !(t.size() == 1 && c >= u'0' && c <= u'9');
}

}  // namespace

TFrmCadastroCNSProfissional::TFrmCadastroCNSProfissional(app::DmPrincipal &dm, const app::Session &, QWidget *parent)
    : TFrmCadastroPadrao(dm.notifier(), parent), m_dm(dm), campos(std::make_unique<Ui::TFrmCadastroCNSProfissional>())
{
    campos->setupUi(ui->PnlCampos);
    setWindowTitle(QStringLiteral("Cadastro de CNS de Profissional"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->LblChave->setText(QStringLiteral("CNS Profissional:"));
    ui->BtnChave->hide();
    // The blank is the mask's filler, so an empty field reads "   -   -   -  ".
    campos->EdtCPF->setInputMask(QStringLiteral("999-999-999-99; "));

    ui->EdtChave->installEventFilter(this);
    campos->EdtNome->installEventFilter(this);
    connect(ui->BtnChave, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui->BtnSair, &QPushButton::clicked, this, &QWidget::close);
    m_foco = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *a, QWidget *n) { aoMudarFoco(a, n); });
}

TFrmCadastroCNSProfissional::~TFrmCadastroCNSProfissional()
{
    // The children go after this object's parts: their last focus moves must
    // not reach the checks.
    disconnect(m_foco);
}

// --- Exit checks ----------------------------------------------------------------

void TFrmCadastroCNSProfissional::aoMudarFoco(QWidget *antigo, QWidget *novo)
{
    if (focoProgramado() || !antigo || !novo || !isVisible() || antigo->window() != this || novo->window() != this)
        return;
    // Going to Limpar or Sair gives the entry up: nothing is checked.
    if (novo == ui->BtnLimpar || novo == ui->BtnSair)
        return;
    // The key is checked on leaving only while a new professional is being
    // entered: in the idle window a blank key would otherwise hold the focus
    // against every command.
    if (antigo == ui->EdtChave && estado() == Estado::Incluindo)
        BitBtn1Click();
    else if (antigo == campos->EdtCPF)
        EdtCPFExit();
}

void TFrmCadastroCNSProfissional::avisar(const QString &texto, QWidget *foco)
{
    const FocoProgramado programado(*this);
    base::MsgAviso(m_notifier, texto);
    foco->setFocus(Qt::OtherFocusReason);
}

bool TFrmCadastroCNSProfissional::BitBtn1Click()
{
    const FocoProgramado programado(*this);
    const QString chave = ui->EdtChave->text();
    if (chave.trimmed().isEmpty()) {
        avisar(QStringLiteral("CNS é campo obrigatório"), ui->EdtChave);
        return false;
    }
    bool cadastrado = false;
    try {
        cadastrado = LocalizarChave(chave);
    } catch (const db::DbError &e) {
        base::MostrarMensagem(m_notifier, e.text(), QString(), 5);
        ui->EdtChave->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (cadastrado) {
        avisar(QStringLiteral("CNS já está cadastrado para o profissional ") + m_gravado.nome
                   + QStringLiteral(" CPF : ") + m_gravado.cpf,
               ui->EdtChave);
        return false;
    }
    if (!registry::CnsProfissionalValido(chave)) {
        avisar(QStringLiteral("CNS inválido"), ui->EdtChave);
        return false;
    }
    ui->PnlChave->setEnabled(false);
    ui->PnlCadastro->setEnabled(true);
    campos->EdtNome->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TFrmCadastroCNSProfissional::EdtCPFExit()
{
    // The CPF is optional: the empty mask passes.
    const QString texto = campos->EdtCPF->displayText();
    if (texto.trimmed() == kCpfVazio || domain::CpfValido(domain::RetirarMascaraCpf(texto)))
        return true;
    avisar(QStringLiteral("CPF Inválido"), campos->EdtCPF);
    return false;
}

bool TFrmCadastroCNSProfissional::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(event);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        if (watched == ui->EdtChave) {
            if (enter) {
                BitBtn1Click();
                return true;
            }
            if (teclaRecusadaNaChave(tecla))
                return true;
        } else if (watched == campos->EdtNome && enter) {
            campos->EdtCPF->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return TFrmCadastroPadrao::eventFilter(watched, event);
}

// --- The registry's operations -----------------------------------------------------

bool TFrmCadastroCNSProfissional::ValidarCampos()
{
    if (ui->EdtChave->text().trimmed().isEmpty()) {
        avisar(QStringLiteral("CNS é campo obrigatório"), ui->EdtChave);
        return false;
    }
    if (campos->EdtNome->text().trimmed().isEmpty()) {
        avisar(QStringLiteral("Nome é campo obrigatório"), campos->EdtNome);
        return false;
    }
    return true;
}

void TFrmCadastroCNSProfissional::LimparCadastro()
{
    TFrmCadastroPadrao::LimparCadastro();
    const FocoProgramado programado(*this);
    ui->EdtChave->clear();
    campos->EdtNome->clear();
    campos->EdtCPF->clear();
    ui->EdtChave->setEnabled(true);
    m_escolhido.reset();
}

registry::Profissional TFrmCadastroCNSProfissional::profissional() const
{
    registry::Profissional p;
    p.cns = ui->EdtChave->text().trimmed();
    p.nome = campos->EdtNome->text();
    p.cpf = registry::CpfDoCampo(campos->EdtCPF->displayText());
    return p;
}

bool TFrmCadastroCNSProfissional::gravar(const std::function<base::Resultado()> &operacao)
{
    try {
        return ExecutarOperacao(operacao());
    } catch (const db::DbError &e) {
        base::MostrarMensagem(m_notifier, e.text(), QString(), 5);
        return false;
    }
}

void TFrmCadastroCNSProfissional::ConfirmarInclusao()
{
    // "OK" before the key was accepted checks the key; nothing is stored
    // until the next "OK".
    if (ui->PnlChave->isEnabled()) {
        BitBtn1Click();
        return;
    }
    if (!ValidarCampos())
        return;
    const registry::Profissional p = profissional();
    if (gravar([&] { return registry::IncluirProfissional(m_dm.connection(), p); }))
        LimparCadastro();
}

void TFrmCadastroCNSProfissional::ConfirmarAlteracao()
{
    if (!ValidarCampos()) {
        m_validacaoRecusou = true;
        return;
    }
    const registry::Profissional p = profissional();
    if (gravar([&] { return registry::AlterarProfissional(m_dm.connection(), p); }))
        LimparCadastro();
}

void TFrmCadastroCNSProfissional::ExcluirRegistro()
{
    const QString cns = ui->EdtChave->text();
    gravar([&] { return registry::ExcluirProfissional(m_dm.connection(), cns); });
    // A delete leaves nothing to correct: the window is idle again either way.
    LimparCadastro();
}

bool TFrmCadastroCNSProfissional::LocalizarChave(const QString &chave)
{
    const std::optional<registry::Profissional> p = registry::LocalizarProfissional(m_dm.connection(), chave);
    if (!p)
        return false;
    m_gravado = *p;
    return true;
}

void TFrmCadastroCNSProfissional::AbrirLocalizar()
{
    m_escolhido.reset();
    try {
        TFrmLocalizar janela(m_dm.connection(), m_notifier, this);
        janela.IniciarConsulta(7, reference::ContextoConsulta());
        janela.exec();
        const QString cns = janela.CodigoSelecionado().trimmed();
        if (cns.isEmpty())
            return;
        // The row as stored: the list shows names upper-cased, and a change
        // must keep the name as it was typed.
        if (const auto p = registry::LocalizarProfissional(m_dm.connection(), cns))
            m_escolhido = *p;
        else
            m_escolhido = registry::Profissional{cns, janela.DescricaoSelecionada(),
                                                 janela.ValoresSelecionados().value(QStringLiteral("CPF"))};
    } catch (const db::DbError &e) {
        m_escolhido.reset();
        base::MostrarMensagem(m_notifier, e.text(), QString(), 5);
    }
}

void TFrmCadastroCNSProfissional::mostrar(const registry::Profissional &p)
{
    const FocoProgramado programado(*this);
    ui->EdtChave->setText(p.cns);
    campos->EdtNome->setText(p.nome);
    // A professional stored without CPF (eleven blanks) shows the empty mask.
    if (p.cpf.trimmed().isEmpty())
        campos->EdtCPF->clear();
    else
        campos->EdtCPF->setText(domain::FormatarCpf(p.cpf));
}

bool TFrmCadastroCNSProfissional::BtnAlterarClick()
{
    const bool abrindo = estado() == Estado::Ocioso;
    m_validacaoRecusou = false;
    if (!TFrmCadastroPadrao::BtnAlterarClick())
        return false;
    // Stored (already idle), or nothing chosen in the lookup.
    if (estado() != Estado::Alterando || !m_escolhido) {
        LimparCadastro();
        return true;
    }
    // Fresh from the lookup, or a confirmation the field check refused: the
    // chosen professional is shown again. A failed store keeps what was typed.
    if (abrindo || m_validacaoRecusou) {
        mostrar(*m_escolhido);
        const FocoProgramado programado(*this);
        campos->EdtNome->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

bool TFrmCadastroCNSProfissional::BtnExcluirClick()
{
    if (!TFrmCadastroPadrao::BtnExcluirClick())
        return false;
    if (!m_escolhido) {
        LimparCadastro();
        return true;
    }
    mostrar(*m_escolhido);
    ui->EdtChave->setEnabled(false);
    const QString cns = m_escolhido->cns;
    if (base::MsgPergunta(m_notifier, QStringLiteral("Confirmação de Exclusão"),
                          QStringLiteral("Confirma a exclusão do CNS : ") + cns + u'?')
        == base::Answer::Yes)
        ExcluirRegistro();
    else
        LimparCadastro();
    return true;
}

/*
 * Base of the registry windows: the constructor wires the six command buttons and the F2 to F6
 * shortcuts, and both paths end in the same virtual handlers. A click passes through aceitarClique
 * before its handler runs. A function key goes through acionar, which focuses and clicks the
 * button, so it reaches the handler the same way. The handlers set the enabled pattern with
 * HabilitarBotoes and keep Inserindo for descendants to read, and keyPressEvent keeps Enter from
 * pressing the default button.
 */
#include "ui/registry/FrmPadraoCadastro.h"
#include "ui_FrmPadraoCadastro.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QShortcut>

TFrmPadraoCadastro::TFrmPadraoCadastro(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmPadraoCadastro>())
{
    ui->setupUi(this);

    // The action is a pointer to a virtual member, so (this->*acao)() reaches a descendant's
    // override and not only the base handler.
    const auto ligar = [this](QPushButton *botao, void (TFrmPadraoCadastro::*acao)()) {
        connect(botao, &QPushButton::clicked, this, [this, botao, acao] {
            if (aceitarClique(botao))
                (this->*acao)();
        });
    };
    ligar(ui->BtnNovo, &TFrmPadraoCadastro::BtnNovoClick);
    ligar(ui->BtnGravar, &TFrmPadraoCadastro::BtnGravarClick);
    ligar(ui->BtnCancelar, &TFrmPadraoCadastro::BtnCancelarClick);
    ligar(ui->BtnExcluir, &TFrmPadraoCadastro::BtnExcluirClick);
    ligar(ui->BtnLocalizar, &TFrmPadraoCadastro::BtnLocalizarClick);
    ligar(ui->BtnFechar, &TFrmPadraoCadastro::BtnFecharClick);

    // The keys work from any control of the window, the grid and the
    // drop-down list included (which would otherwise take F2 and F4).
    const auto tecla = [this](Qt::Key k, QPushButton *botao) {
        auto *atalho = new QShortcut(QKeySequence(k), this);
        atalho->setContext(Qt::WindowShortcut);
        // Without auto-repeat, holding a key down presses the button once.
        atalho->setAutoRepeat(false);
        connect(atalho, &QShortcut::activated, this, [this, botao] { acionar(botao); });
    };
    tecla(Qt::Key_F2, ui->BtnNovo);
    tecla(Qt::Key_F5, ui->BtnGravar);
    tecla(Qt::Key_F6, ui->BtnCancelar);
    tecla(Qt::Key_F4, ui->BtnExcluir);
    tecla(Qt::Key_F3, ui->BtnLocalizar);

    HabilitarBotoes(true, true, true, false, true, true);
}

TFrmPadraoCadastro::~TFrmPadraoCadastro() = default;

QWidget *TFrmPadraoCadastro::areaCadastro() const { return ui->areaCadastro; }
QPushButton *TFrmPadraoCadastro::btnNovo() const { return ui->BtnNovo; }
QPushButton *TFrmPadraoCadastro::btnGravar() const { return ui->BtnGravar; }
QPushButton *TFrmPadraoCadastro::btnCancelar() const { return ui->BtnCancelar; }
QPushButton *TFrmPadraoCadastro::btnExcluir() const { return ui->BtnExcluir; }
QPushButton *TFrmPadraoCadastro::btnLocalizar() const { return ui->BtnLocalizar; }
QPushButton *TFrmPadraoCadastro::btnFechar() const { return ui->BtnFechar; }

void TFrmPadraoCadastro::HabilitarBotoes(bool novo, bool gravar, bool cancelar, bool excluir, bool localizar,
                                         bool fechar)
{
    ui->BtnNovo->setEnabled(novo);
    ui->BtnGravar->setEnabled(gravar);
    ui->BtnCancelar->setEnabled(cancelar);
    ui->BtnExcluir->setEnabled(excluir);
    ui->BtnLocalizar->setEnabled(localizar);
    ui->BtnFechar->setEnabled(fechar);
}

void TFrmPadraoCadastro::BtnNovoClick()
{
    HabilitarBotoes(false, true, true, false, true, true);
    Inserindo = true;
}

void TFrmPadraoCadastro::BtnGravarClick()
{
    HabilitarBotoes(true, false, false, false, true, true);
    // The qualified call runs the base's Novo, not a descendant's override, so after Gravar the
    // buttons end as 0 1 1 0 1 1 and Inserindo is true; the state set just above is replaced at
    // once.
    TFrmPadraoCadastro::BtnNovoClick();
}

void TFrmPadraoCadastro::BtnCancelarClick()
{
    HabilitarBotoes(true, false, true, false, true, true);
    Inserindo = false;
}

void TFrmPadraoCadastro::BtnExcluirClick() {}

void TFrmPadraoCadastro::BtnLocalizarClick()
{
    HabilitarBotoes(true, false, true, false, true, true);
    Inserindo = false;
}

void TFrmPadraoCadastro::BtnFecharClick() { close(); }

bool TFrmPadraoCadastro::aceitarClique(QPushButton *) { return true; }

void TFrmPadraoCadastro::acionar(QPushButton *botao)
{
    // A disabled or hidden button ignores its key, so a key can do only what a click could.
    if (!botao->isEnabled() || !botao->isVisible())
        return;
    // The focus moves first, so the field being left loses it as it would on a mouse click;
    // click() then emits clicked, which still passes through aceitarClique.
    botao->setFocus(Qt::ShortcutFocusReason);
    botao->click();
}

void TFrmPadraoCadastro::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows, after a hide, keep the captions already set.
    if (m_teclasMostradas)
        return;
    // The captions announce the keys once the window is up.
    m_teclasMostradas = true;
    ui->BtnNovo->setText(QStringLiteral("Novo\n[F2]"));
    ui->BtnGravar->setText(QStringLiteral("Gravar\n[F5]"));
    ui->BtnCancelar->setText(QStringLiteral("Cancelar\n[F6]"));
    ui->BtnExcluir->setText(QStringLiteral("Excluir\n[F4]"));
    ui->BtnLocalizar->setText(QStringLiteral("Localizar\n[F3]"));
}

void TFrmPadraoCadastro::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused push button takes Enter itself; anywhere else Enter only
        // moves on, never pressing the default button.
        if (auto *botao = qobject_cast<QAbstractButton *>(focusWidget()); botao && botao->isEnabled()) {
            botao->click();
        } else {
            focusNextChild();
        }
        // Once accepted here, the key never reaches QDialog, which would press the default button.
        event->accept();
        return;
    default: QDialog::keyPressEvent(event);
    }
}

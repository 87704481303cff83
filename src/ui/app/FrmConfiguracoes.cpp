/*
 * Shows the two instrument switches from the session on the first show. OK refuses to proceed when
 * both are off. It writes them with GravarConfiguracao, reloads the session and emits
 * configuracaoGravada, so the main window can apply the switches.
 */
#include "ui/app/FrmConfiguracoes.h"
#include "ui_FrmConfiguracoes.h"

#include "core/app/Configuration.h"
#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/db/Error.h"

TFrmConfiguracoes::TFrmConfiguracoes(app::DmPrincipal &dm, app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmConfiguracoes>())
{
    ui->setupUi(this);
    connect(ui->BtnOk, &QPushButton::clicked, this, &TFrmConfiguracoes::BtnOkClick);
    connect(ui->BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmConfiguracoes::~TFrmConfiguracoes() = default;

void TFrmConfiguracoes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_carregado) {
        m_carregado = true;
        carregar();
    }
}

void TFrmConfiguracoes::carregar()
{
    // A switch the session holds as unset (nullopt) is shown unchecked.
    ui->CkeckAD->setChecked(m_session.instrumentos.ad.value_or(false));
    ui->CkeckPSI->setChecked(m_session.instrumentos.psi.value_or(false));
}

void TFrmConfiguracoes::BtnOkClick()
{
    const bool ad = ui->CkeckAD->isChecked();
    const bool psi = ui->CkeckPSI->isChecked();
    if (!ad && !psi) {
        base::MostrarMensagem(m_dm.notifier(), QStringLiteral("SELECIONE PELO MENOS UMA OPÇÃO!"),
                              QStringLiteral("AVISO"), 1);
        return;
    }
    try {
        // When the write fails the dialog stays open and no signal is sent.
        app::GravarConfiguracao(m_dm.connection(), ad, psi);
    } catch (const db::DbError &e) {
        base::MostrarErro(m_dm.notifier(),
                          QStringLiteral("Erro ao atualizar a tabela S_CONFIG ") + QLatin1Char('\n') + e.text());
        return;
    }
    try {
        // A reload error is reported, but the signal and accept() still follow, because the table
        // has already been written.
        app::CarregarSessao(m_dm.connection(), m_session);
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
    // The signal carries the checkbox states, not values read back from the session.
    emit configuracaoGravada(ad, psi);
    accept();
}

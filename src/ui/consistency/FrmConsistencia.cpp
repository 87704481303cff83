#include "ui/consistency/FrmConsistencia.h"
#include "ui_FrmConsistencia.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/consistency/Engine.h"
#include "ui/reports/FrmRel_RelacaoErrosConsistencia.h"
#include "ui/widgets/ProgressoJanela.h"

#include <QCloseEvent>

TFrmConsistencia::TFrmConsistencia(app::DmPrincipal &dm, app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmConsistencia>())
{
    ui->setupUi(this);
    ui->LblProgresso->hide();
    connect(ui->BtnConsistir, &QPushButton::clicked, this, &TFrmConsistencia::ConsistirClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
}

TFrmConsistencia::~TFrmConsistencia() = default;

void TFrmConsistencia::ConsistirClick()
{
    // Once per opening of the window, whatever the outcome.
    ui->BtnConsistir->setEnabled(false);
    ui->BtnFechar->setEnabled(false);
    m_executando = true;
    consistency::ResumoConsistencia r;
    {
        ProgressoJanela progresso(ui->ProgressBar1, ui->LblProgresso);
        consistency::ClsConsistencia engine(m_dm.connection(), m_dm.notifier(), m_session.CompetenciaMovimento,
                                            &progresso);
        // The run empties the error table itself, inside its own all-or-nothing
        // work: a run that fails keeps the previous rows.
        r = engine.ConsistirProducao();
        if (r.concluido())
            progresso.completar();
    }
    m_executando = false;
    ui->BtnFechar->setEnabled(true);
    ui->BtnFechar->setFocus();

    if (r.limpo()) {
        base::MostrarMensagem(m_dm.notifier(), QStringLiteral("CONSISTÊNCIA CONCLUÍDA COM SUCESSO!"),
                              QStringLiteral("SUCESSO"), 3);
    } else if (r.concluido()) {
        base::MostrarMensagem(m_dm.notifier(),
                              QStringLiteral("CONSISTÊNCIA CONCLUÍDA COM SUCESSO!\nVERIFIQUE O RELATÓRIO DE ERROS."),
                              QStringLiteral("SUCESSO"), 3);
        // The report of every row, without its filter window.
        TFrmRel_RelacaoErrosConsistencia relatorio(m_dm, m_session, this);
        relatorio.ImprimirClick();
    } else if (r.motivo == consistency::InterrompidaPeloOperador) {
        base::MostrarMensagem(m_dm.notifier(), r.mensagem, QStringLiteral("AVISO"), 1);
    }
    // A database failure was shown by the run itself.
}

void TFrmConsistencia::closeEvent(QCloseEvent *e)
{
    // The window stays while the run goes.
    if (m_executando) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmConsistencia::reject()
{
    if (!m_executando)
        QDialog::reject();
}

/*
 * Advances the processing month by one. The constructor shows a warning text and the current and
 * next months computed from the session. "Mudar competência" asks for confirmation, disables
 * itself and calls AvancarCompetencia. Only on success does it store the new month in the session.
 * The caller rereads the panel afterwards; this window's labels are not updated.
 */
#include "ui/app/FrmNovaCompetencia.h"
#include "ui_FrmNovaCompetencia.h"

#include "core/app/DataModule.h"
#include "core/app/Manager.h"
#include "core/app/Session.h"
#include "core/db/Error.h"
#include "core/domain/ValueRules.h"

namespace {

// The warning is built as separate lines joined with newlines; the empty entries give blank lines
// in the memo.
QString textoAviso()
{
    return QStringList{
        QStringLiteral("                 ATENÇÃO !!!"),
        QString(),
        QString(),
        QStringLiteral("Antes de mudar a competência certifique-se de que a EXPORTAÇÃO PARA O XUF e o BACKUP (cópia "),
        QStringLiteral("de segurança) do banco de dados, já tenham sido feitos, pois qualquer alteração/correção em "
                       "registros "),
        QStringLiteral("de competência anterior deverá ser feita através da restauração da cópia de segurança."),
        QString(),
        QStringLiteral("Selecione o Botão MUDAR COMPETÊNCIA, para iniciar o processo ou Selecione o botão "),
        QStringLiteral("SAIR para abandonar a operação. "),
    }
        .join(QLatin1Char('\n'));
}

}  // namespace

TFrmNovaCompetencia::TFrmNovaCompetencia(app::DmPrincipal &dm, app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmNovaCompetencia>())
{
    ui->setupUi(this);
    // Dropping the close box, together with the empty reject(), leaves "Sair" as the only way to
    // close the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->Memo1->setPlainText(textoAviso());
    // Both labels are computed from the session's month, not read from the database. The new month
    // is that month plus one, from SomarMesesCompetencia.
    const QString atual = session.CompetenciaMovimento;
    ui->LblCompetenciaAtual->setText(QStringLiteral("Competência Atual: ") + domain::FormatarCompetencia(atual));
    ui->LblNovaCompetencia->setText(QStringLiteral("Nova Competência: ")
                                    + domain::FormatarCompetencia(domain::SomarMesesCompetencia(atual, 1)));
    connect(ui->btnGravar, &QPushButton::clicked, this, &TFrmNovaCompetencia::GravarClick);
    // done(Rejected) is called directly because the overridden reject() does nothing.
    connect(ui->BtnSair, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

TFrmNovaCompetencia::~TFrmNovaCompetencia() = default;

void TFrmNovaCompetencia::GravarClick()
{
    if (base::MsgPergunta(m_dm.notifier(), QStringLiteral("Mudar competência"),
                          QStringLiteral("Tem certeza que deseja mudar a competência"))
        != base::Answer::Yes)
        return;
    // Once per opening, whatever the outcome.
    ui->btnGravar->setEnabled(false);

    // The advance starts from the month held in the session.
    const app::ResultadoNovaCompetencia r = app::AvancarCompetencia(m_dm.connection(), m_session.CompetenciaMovimento);
    // A refusal is told in the system's error box, as a failure is.
    if (!r.concluido()) {
        base::MsgErro(m_dm.notifier(), r.mensagem);
        return;
    }
    // The session takes the month returned by AvancarCompetencia, so later windows work in the new
    // month.
    m_session.CompetenciaMovimento = r.competencia;
    base::MostrarMensagem(m_dm.notifier(), r.mensagem, QStringLiteral("Aviso"), 3);
}

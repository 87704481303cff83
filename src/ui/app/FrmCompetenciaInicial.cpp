/*
 * Shows a masked month field and validates its displayed text with ValidarCompetenciaInicial. The
 * dialog closes only through accept() on an Ok result, which first stores the month for
 * competencia().
 */
#include "ui/app/FrmCompetenciaInicial.h"
#include "ui_FrmCompetenciaInicial.h"

#include "core/app/Manager.h"
#include "core/base/Notifier.h"

TFrmCompetenciaInicial::TFrmCompetenciaInicial(base::Notifier &notifier, QWidget *parent)
    : QDialog(parent), m_notifier(notifier), ui(std::make_unique<Ui::TFrmCompetenciaInicial>())
{
    ui->setupUi(this);
    // With only the title hint kept, the frame has no close box. Together with the empty reject(),
    // accept() is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(ui->BtnOk, &QPushButton::clicked, this, &TFrmCompetenciaInicial::OkClick);
}

TFrmCompetenciaInicial::~TFrmCompetenciaInicial() = default;

void TFrmCompetenciaInicial::OkClick()
{
    // The field as shown: unfilled mask positions are blanks around the "/".
    const app::ResultadoCompetenciaInicial r = app::ValidarCompetenciaInicial(ui->EdtCompetencia->displayText());
    switch (r.tipo) {
    // An Invalida result returns with no message from this window and leaves the dialog open.
    case app::ResultadoCompetenciaInicial::Invalida: return;
    case app::ResultadoCompetenciaInicial::Vazia:
    case app::ResultadoCompetenciaInicial::Anterior:
        base::MsgAviso(m_notifier, r.mensagem);
        ui->EdtCompetencia->setFocus();
        return;
    case app::ResultadoCompetenciaInicial::Ok: break;
    }
    // The month is stored before accept(), so competencia() holds it once exec() has returned
    // Accepted.
    m_competencia = r.competencia;
    base::MsgAviso(m_notifier, QStringLiteral("Competência definida com sucesso !!!"));
    accept();
}

#include "ui/reports/FrmRel_RelacaoErrosConsistencia.h"
#include "ui_FrmRel_RelacaoErrosConsistencia.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/db/Error.h"
#include "core/domain/ValueRules.h"
#include "ui/reports/Visualizacao.h"
#include "ui/widgets/CamposTexto.h"

#include <QDate>

namespace {

const QString kTodas = QStringLiteral("TODAS");
const QString kTodos = QStringLiteral("TODOS");

// A masked date as "YYYYMMDD": empty when nothing was typed, nullopt when
// it is partial or not a real day.
std::optional<QString> dataDigitada(const QString &texto)
{
    // Only digits count, so the mask's separators and blanks fall away: "05/03/2024" gives
    // "05032024" and so "20240305", and an untouched mask gives an empty string.
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    if (digitos.isEmpty())
        return QString();
    const QDate d = QDate::fromString(digitos, QStringLiteral("ddMMyyyy"));
    // Six digits, as in "05/03/20", or a day that does not exist, as in "31/02/2024", give
    // nullopt.
    if (digitos.size() != 8 || !d.isValid())
        return std::nullopt;
    return d.toString(QStringLiteral("yyyyMMdd"));
}

}  // namespace

TFrmRel_RelacaoErrosConsistencia::TFrmRel_RelacaoErrosConsistencia(app::DmPrincipal &dm, app::Session &session,
                                                                   QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmRel_RelacaoErrosConsistencia>())
{
    ui->setupUi(this);
    PrepararCampoMaiusculo(ui->EdtCns, 15);
    ui->CmbCompetencia->addItem(kTodas);
    ui->CmbQuex->addItem(kTodos);
    try {
        for (const QString &c : reports::CompetenciasDoMovimento(dm.connection(), session.CompetenciaMovimento))
            ui->CmbCompetencia->addItem(domain::FormatarCompetencia(c));
        for (const QString &q : reports::EstabelecimentosDoMovimento(dm.connection(), session.CompetenciaMovimento))
            ui->CmbQuex->addItem(q);
    } catch (const db::DbError &e) {
        base::MsgErro(dm.notifier(), e.text());
    }
    connect(ui->BtnImprimir, &QPushButton::clicked, this, &TFrmRel_RelacaoErrosConsistencia::ImprimirClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::close);
}

TFrmRel_RelacaoErrosConsistencia::~TFrmRel_RelacaoErrosConsistencia() = default;

std::optional<reports::FiltroErros> TFrmRel_RelacaoErrosConsistencia::filtro()
{
    reports::FiltroErros f;
    f.movimento = m_session.CompetenciaMovimento;
    const QString competencia = ui->CmbCompetencia->currentText().trimmed();
    if (competencia != kTodas)
        f.competencia = domain::DesformatarCompetencia(competencia);
    const QString quex = ui->CmbQuex->currentText().trimmed();
    if (quex != kTodos)
        f.quex = quex;
    // As typed: a short CNS is not completed, and so finds nothing.
    if (!ui->EdtCns->text().trimmed().isEmpty())
        f.paciente = ui->EdtCns->text().trimmed();
    switch (ui->CmbRegistros->currentIndex()) {
    case 1: f.registros = reports::FiltroErros::Registros::Importados; break;
    case 2: f.registros = reports::FiltroErros::Registros::Digitados; break;
    default: break;
    }
    // The initial date is checked first, so when both dates are wrong only it is reported; the
    // fields set above are dropped along with the filter.
    const std::optional<QString> de = dataDigitada(ui->MskDataInicial->text());
    if (!de) {
        base::MostrarMensagem(m_dm.notifier(), QStringLiteral("DATA INICIAL INVÁLIDA!"), QStringLiteral("AVISO"), 1);
        ui->MskDataInicial->setFocus();
        return std::nullopt;
    }
    const std::optional<QString> ate = dataDigitada(ui->MskDataFinal->text());
    if (!ate) {
        base::MostrarMensagem(m_dm.notifier(), QStringLiteral("DATA FINAL INVÁLIDA!"), QStringLiteral("AVISO"), 1);
        ui->MskDataFinal->setFocus();
        return std::nullopt;
    }
    // An empty date is passed as an empty string.
    f.admissaoDe = *de;
    f.admissaoAte = *ate;
    return f;
}

void TFrmRel_RelacaoErrosConsistencia::ImprimirClick()
{
    const std::optional<reports::FiltroErros> f = filtro();
    if (!f)
        return;
    db::Connection &c = m_dm.connection();
    try {
        // Opening the rows here both tests for matches and gives the preview its first painting.
        auto primeira = std::make_unique<reports::LinhasErros>(c, *f);
        if (!primeira->temLinhas()) {
            base::MostrarMensagem(m_dm.notifier(), QStringLiteral("O FILTRO SELECIONADO NÃO RETORNOU INFORMAÇÃO!"),
                                  QStringLiteral("AVISO"), 1);
            return;
        }
        const reports::Relatorio r =
            reports::RelatorioErros(reports::LerCabecalhoErros(c, m_session.CompetenciaMovimento));
        // The rows already opened serve the first painting; a print from the
        // preview reads them again.
        const reports::FiltroErros filtro = *f;
        // Opened by the consistency window without showing itself, it lends
        // the preview the window the operator sees.
        QWidget *pai = isVisible() || !parentWidget() ? this : parentWidget();
        VisualizarRelatorio(
            pai, r,
            [&]() -> std::unique_ptr<reports::FonteDeLinhas> {
                if (primeira)
                    return std::move(primeira);
                return std::make_unique<reports::LinhasErros>(c, filtro);
            },
            m_dm.notifier());
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
}

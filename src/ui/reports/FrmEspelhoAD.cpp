/*
 * Filter window for the attendance mirror. The instrument list is filled once, and each change of
 * instrument refills the six filter lists from the database for that instrument and the session's
 * processing month. ImprimirClick turns the lists into a filter, checks that it matches something
 * and hands the rows already opened to the preview, which opens the source again for later reads.
 */
#include "ui/reports/FrmEspelhoAD.h"
#include "ui_FrmEspelhoAD.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "core/reports/AttendanceMirror.h"
#include "ui/reports/ListasDeFiltro.h"
#include "ui/reports/Visualizacao.h"

TFrmEspelhoAD::TFrmEspelhoAD(app::DmPrincipal &dm, const app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmEspelhoAD>())
{
    ui->setupUi(this);
    // Built once: rebuilding it at each activation would undo the choice
    // whenever a message box closes.
    PreencherInstrumentos(ui->CbInstrumento, session);
    // An empty instrument loads the lists before any instrument is chosen.
    carregarCombos(QString());

    connect(ui->CbInstrumento, &QComboBox::currentIndexChanged, this, &TFrmEspelhoAD::CbInstrumentoChange);
    connect(ui->BtnImprimir, &QPushButton::clicked, this, &TFrmEspelhoAD::ImprimirClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
}

TFrmEspelhoAD::~TFrmEspelhoAD() = default;

void TFrmEspelhoAD::CbInstrumentoChange()
{
    carregarCombos(reports::InstrumentoDoItem(ui->CbInstrumento->currentText()));
}

void TFrmEspelhoAD::carregarCombos(const QString &instrumento)
{
    reports::ListasFiltro listas;
    try {
        listas = reports::ListasDoEspelho(m_dm.connection(), instrumento, m_session.CompetenciaMovimento);
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
    MostrarListas(listasDaJanela(), listas, false);
}

ListasDaJanela TFrmEspelhoAD::listasDaJanela() const
{
    return {ui->QUEX_ComboBox,      ui->CMP_ComboBox,    ui->Equipe_ComboBox,
            ui->TP_Equipe_ComboBox, ui->Origem_ComboBox, ui->Destino_ComboBox};
}

void TFrmEspelhoAD::ImprimirClick()
{
    base::Notifier &n = m_dm.notifier();
    const QString instrumento = reports::InstrumentoDoItem(ui->CbInstrumento->currentText());
    // An empty instrument stops here with a warning and puts the focus back on its list.
    if (instrumento.isEmpty()) {
        base::MsgAviso(n, reports::kMsgInformeInstrumento);
        ui->CbInstrumento->setFocus();
        return;
    }
    const reports::FiltroAtendimentos f =
        FiltroDasListas(listasDaJanela(), instrumento, m_session.CompetenciaMovimento);
    db::Connection &c = m_dm.connection();
    try {
        std::unique_ptr<reports::LinhasEspelho> primeira = reports::FonteEspelho(c, f);
        if (!primeira->temLinhas()) {
            base::MsgAviso(n, reports::kMsgFiltroVazio);
            return;
        }
        // The rows already opened serve the first painting; a print from the
        // preview reads them again.
        VisualizarRelatorio(
            this, reports::RelatorioEspelho(instrumento),
            [&]() -> std::unique_ptr<reports::FonteDeLinhas> {
                // The first call takes the rows opened above. primeira is null after the move, so
                // every later call opens a new source with the same filter.
                if (primeira)
                    return std::move(primeira);
                return reports::FonteEspelho(c, f);
            },
            n);
    } catch (const db::DbError &e) {
        // A db::DbError escaping the check or the preview call ends in one error message.
        base::MsgErro(n, e.text());
    }
}

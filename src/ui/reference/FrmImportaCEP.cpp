#include "ui/reference/FrmImportaCEP.h"
#include "ui_FrmImportaCEP.h"

#include "core/app/DataModule.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// Label3 stands while the old table is being cleared, which is before the
// first line is read.
class ProgressoCep : public ProgressoJanela {
public:
    ProgressoCep(QProgressBar *gauge, QLabel *apagando) : ProgressoJanela(gauge), m_apagando(apagando)
    {
        m_apagando->show();
        QCoreApplication::processEvents();
    }
    ~ProgressoCep() override { m_apagando->hide(); }

    void setPosition(qint64 position) override
    {
        m_apagando->hide();
        ProgressoJanela::setPosition(position);
    }

private:
    QLabel *m_apagando;
};

}  // namespace

TFrmImportaCEP::TFrmImportaCEP(app::DmPrincipal &dm, QWidget *parent)
    : TFrmPadraoPesquisa(parent), m_dm(dm), ui(std::make_unique<Ui::TFrmImportaCEP>())
{
    ui->setupUi(areaPesquisa());
    prepararImportacao();
    connect(ui->btnPesqArq, &QPushButton::clicked, this, [this] { escolherArquivoZip(ui->edtArq); });
}

TFrmImportaCEP::~TFrmImportaCEP() = default;

void TFrmImportaCEP::BtnSelecionarClick()
{
    const QString arquivo = ui->edtArq->text().trimmed();
    if (!confirmarImportacao(m_dm.notifier(), arquivo))
        return;

    ProgressoCep progresso(ui->Gauge1, ui->Label3);
    const reference::ResultadoImportacao r =
        executarImportacao([&] { return reference::ImportarCep(m_dm.connection(), arquivo, &progresso); });
    progresso.zerar();

    mostrarImportacao(m_dm.notifier(), r, QStringLiteral("ARQUIVO IMPORTADO COM SUCESSO!"), QStringLiteral("SUCESSO"));
}

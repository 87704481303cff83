/*
 * Looks up a patient through the search window and shows the chosen patient's stored data,
 * read-only, with descriptions for nationality, race/colour, ethnicity and postal code. BitBtn2
 * runs the search, copies the selected values into m_paciente and then calls mostrar. BitBtn3
 * clears the fields and the held patient, and BtnFechar closes with accept. The held patient is
 * the only state shared by Localizar, mostrar and Limpar.
 */
#include "ui/capture/Frm_QOX_AD_CONSULTA.h"
#include "ui_Frm_QOX_AD_CONSULTA.h"

#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"
#include "ui/reference/FrmLocalizar.h"

using namespace domain;

namespace {

// A code padded with zeros, or empty when it is all zeros or blank.
QString codigo(const QString &valor, int n)
{
    // For example, "5" with n = 3 gives "005". An all-zero result is treated as no code, so no
    // description lookup is made.
    const QString t = CompletarAEsquerda(valor.trimmed(), n, QStringLiteral("0"));
    return t == QString(n, u'0') ? QString() : t;
}

}  // namespace

TFrm_QOX_AD_CONSULTA::TFrm_QOX_AD_CONSULTA(db::Connection &c, base::Notifier &n, QWidget *parent)
    : QDialog(parent), m_c(c), m_n(n), ui(std::make_unique<Ui::TFrm_QOX_AD_CONSULTA>())
{
    ui->setupUi(this);
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { Localizar(); });
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { Limpar(); });
    connect(ui->BtnFechar, &QPushButton::clicked, this, [this] { accept(); });
}

TFrm_QOX_AD_CONSULTA::~TFrm_QOX_AD_CONSULTA() = default;

void TFrm_QOX_AD_CONSULTA::Localizar()
{
    // Stops a second search window from opening while one is still open. The flag is cleared again
    // after both the normal and the database-error path.
    if (m_localizarAberto)
        return;
    m_localizarAberto = true;
    try {
        TFrmLocalizar janela(m_c, m_n, this);
        janela.IniciarConsulta(20, {});
        janela.exec();
        const QString escolhido = janela.CodigoSelecionado().trimmed();
        // An empty or cancelled choice keeps the patient already shown.
        if (!escolhido.isEmpty()) {
            const QHash<QString, QString> v = janela.ValoresSelecionados();
            RegistroAtendimento &p = m_paciente;
            // The record is reset first, so values missing from the hash do not carry over from
            // the previous patient. Codes and dates are trimmed, while names and address texts are
            // kept as returned.
            p = {};
            p.CO_CNS_PACIENTE = v.value(QStringLiteral("CNS")).trimmed();
            p.CO_CPF_PACIENTE = v.value(QStringLiteral("CPF")).trimmed();
            p.NM_PACIENTE = v.value(QStringLiteral("NOME"));
            p.SG_SEXO = v.value(QStringLiteral("SEXO"));
            p.DT_NASC = v.value(QStringLiteral("DTNASC")).trimmed();
            p.CO_NACIONALIDADE = v.value(QStringLiteral("NACIONALIDADE")).trimmed();
            p.CO_RACA_COR = v.value(QStringLiteral("RACA")).trimmed();
            p.CO_ETNIA = v.value(QStringLiteral("ETNIA")).trimmed();
            p.CO_CEP = v.value(QStringLiteral("CEP")).trimmed();
            p.NM_MAE = v.value(QStringLiteral("MAEPCN"));
            p.NM_RESPONSAVEL = v.value(QStringLiteral("NMRES"));
            p.DS_LOGRADOURO = v.value(QStringLiteral("LOGPCN"));
            p.NO_LOGRADOURO = v.value(QStringLiteral("NUMPCN"));
            p.DS_COMPLEMENTO = v.value(QStringLiteral("CPLPCN"));
            p.NO_TEL_CEL = v.value(QStringLiteral("TEL_CEL")).trimmed();
            p.NO_TEL_RES = v.value(QStringLiteral("TEL_RES")).trimmed();
            mostrar(escolhido);
        }
    } catch (const db::DbError &e) {
        base::MsgErro(m_n, e.text());
    }
    m_localizarAberto = false;
}

void TFrm_QOX_AD_CONSULTA::mostrar(const QString &escolhido)
{
    const RegistroAtendimento &p = m_paciente;
    // The panels are cleared first, so a code that is now blank does not keep the previous
    // patient's description.
    for (QLabel *l :
         {ui->PnlNacionalidadePaciente, ui->PnlRacaCor, ui->PnlEtiniaPaciente, ui->PnlUF, ui->PnlMunicipioPaciente})
        l->clear();
    // A chosen key shorter than 12 characters is treated as a CPF and shows the CPF; a longer one
    // shows the CNS.
    ui->EdtCNSCPF->setText(escolhido.size() < 12 ? p.CO_CPF_PACIENTE : p.CO_CNS_PACIENTE);
    ui->EdtNomePaciente->setText(p.NM_PACIENTE);
    ui->EdtSexo->setText(p.SG_SEXO);
    ui->EdtDtNascimentoPaciente->setText(DataParaDiaMesAno(p.DT_NASC));
    ui->EdtNacionalidadePaciente->setText(p.CO_NACIONALIDADE);
    if (const QString c = codigo(p.CO_NACIONALIDADE, 3); !c.isEmpty())
        ui->PnlNacionalidadePaciente->setText(ObterDescricaoCdn31(m_c, c));
    ui->EdtRacaCor->setText(p.CO_RACA_COR);
    if (const QString c = codigo(p.CO_RACA_COR, 2); !c.isEmpty())
        ui->PnlRacaCor->setText(ObterDescricaoCdn54(m_c, c));
    ui->EdtEtiniaPaciente->setText(p.CO_ETNIA);
    if (const QString c = codigo(p.CO_ETNIA, 4); !c.isEmpty())
        ui->PnlEtiniaPaciente->setText(ObterDescricaoCdn58(m_c, c));
    ui->EdtCepPaciente->setText(RetirarMascaraCep(p.CO_CEP));
    // Without a postal-code match, UF and municipality stay blank. The municipality is shown as
    // the IBGE code, a dash and the name found from its first 6 digits.
    if (const std::optional<CepEncontrado> cep = LerCep(m_c, p.CO_CEP)) {
        ui->PnlUF->setText(cep->uf);
        ui->PnlMunicipioPaciente->setText(cep->ibge + u'-' + ObterMunicipio(m_c, cep->ibge.left(6)));
    }
    ui->EdtMaePaciente->setText(p.NM_MAE);
    ui->EdtRespPaciente->setText(p.NM_RESPONSAVEL);
    ui->EdtEnderecoPaciente->setText(p.DS_LOGRADOURO);
    ui->EdtNumeroPaciente->setText(p.NO_LOGRADOURO);
    ui->EdtComplPaciente->setText(p.DS_COMPLEMENTO);
    ui->EdtTelCelPaciente->setText(p.NO_TEL_CEL);
    ui->EdtTelResPaciente->setText(p.NO_TEL_RES);
}

void TFrm_QOX_AD_CONSULTA::Limpar()
{
    // Clears every line edit in the dialog, not only the patient fields named in mostrar.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->clear();
    for (QLabel *l :
         {ui->PnlNacionalidadePaciente, ui->PnlRacaCor, ui->PnlEtiniaPaciente, ui->PnlUF, ui->PnlMunicipioPaciente})
        l->clear();
    m_paciente = {};
}

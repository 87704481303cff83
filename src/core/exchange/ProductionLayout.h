#pragma once

// The production file, line by line: every field at its position and width,
// as the national system and other installations read it. The builders are
// pure (stored values in, bytes out) so a file is byte-exact whoever reads
// the rows; values arrive as the database stores them, in Windows-1252.

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <unordered_set>

namespace exchange {

// Line lengths and the months from which the longer layouts apply.
inline constexpr int kTamanhoCabecalho = 144;
inline constexpr int kTamanhoAtendimentoAd = 377, kTamanhoAtendimentoAdCurto = 304;
inline constexpr int kTamanhoAcaoAd = 124, kTamanhoAcaoAdCurto = 114;
inline constexpr int kTamanhoAtendimentoPsi = 406, kTamanhoAtendimentoPsiCurto = 322;
inline constexpr int kTamanhoAcaoPsi = 110;
inline const QString kUltimoMesSemEndereco = QStringLiteral("201304");  // the address block comes after it
inline const QString kPrimeiroMesComIne = QStringLiteral("201508");

// What every line of one file shares.
struct FormatoArquivo {
    QString movimento;  // processing month "YYYYMM"
    QByteArray uf;      // two-digit state code

    // The district, street type and e-mail block (and the PSI CPF).
    bool comEndereco() const { return movimento > kUltimoMesSemEndereco; }
    // The action line's team code after its control.
    bool comIne() const { return movimento >= kPrimeiroMesComIne; }
};

// The header values (the delivery protocol reads them too).
struct CabecalhoArquivo {
    QString movimento, nome, sigla, cgc, nmss, tipo, uf, controle;
};

// The stored columns a record line carries. Empty for NULL.
struct CamposAtendimento {
    QByteArrayView DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, DT_INICIO, DT_FIM, NM_PACIENTE, NO_PRONTUARIO,
        NM_MAE, DS_LOGRADOURO, NO_LOGRADOURO, DS_COMPLEMENTO, CO_CEP, CO_MUNICIPIO, DT_NASC, SG_SEXO, CO_RACA_COR,
        NM_RESPONSAVEL, CO_NACIONALIDADE, CO_ETNIA, NO_TEL_RES, NO_TEL_CEL, CO_MOTIVO_SAIDA_PERMANENCIA, DT_OBITO_ALTA,
        CO_CID_PRINCIPAL, CO_CID_SECUNDARIO1, CO_CID_SECUNDARIO2, CO_CID_SECUNDARIO3, CO_CID_CAUSAS,
        CO_CARACT_ATENDIMENTO, CO_ORIGEM_PACIENTE, FL_COB_EST_SAUDE_FAMILIA, CO_QUEX_ESF, CO_DESTINO_PACIENTE,
        DS_SIS_ORIGEM, DS_BAIRRO, CO_CDN_IT_LOGRADOURO, DS_EMAIL, FL_SITUACAO_RUA, FL_USUARIO_DROGA, NO_AUTORIZACAO,
        CO_CPF_PACIENTE;
};

// The stored columns an action line carries (the key columns are the action row's own).
struct CamposAcao {
    QByteArrayView DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, DT_INICIO, CO_ACAO, CO_CBO, CO_CNS_MEDICO,
        DT_REALIZACAO, CO_SERVICO, CO_CLASSIFICACAO, CO_EQUIPE, NO_QUANTIDADE, DS_SIS_ORIGEM, CO_CID_PRINCIPAL, CO_INE,
        FL_LOCAL_REALIZACAO, CO_CPF_PACIENTE;
};

// The header line ("01", no control). `registros` and the control are the
// caller's; `versao` is the program's version label ("Versão 02.35").
QByteArray LinhaCabecalho(const CabecalhoArquivo &cab, qint64 registros, const QString &dataGeracao,
                          const QString &versao, const QString &versaoTabelas);

// Record lines ("04" home care, "15" psychosocial), `acoes` the count of the
// record's stored actions; and action lines ("05", "16"). Each is appended
// to `saida` with its control and CRLF.
void AcrescentarAtendimentoAd(QByteArray &saida, const FormatoArquivo &f, const CamposAtendimento &r, qint64 acoes);
void AcrescentarAtendimentoPsi(QByteArray &saida, const FormatoArquivo &f, const CamposAtendimento &r, qint64 acoes);
void AcrescentarAcaoAd(QByteArray &saida, const FormatoArquivo &f, const CamposAcao &a);
void AcrescentarAcaoPsi(QByteArray &saida, const FormatoArquivo &f, const CamposAcao &a);

// The scrambled control of a line's bytes: the control-field sum
// (1111..2221) through the operators' character shift, whose constants are
// therefore part of the file format.
QByteArray ControleDaLinha(QByteArrayView linha);

// A trimmed text of digits only, as a number reduced mod 1111 (exact for any
// length); -1 for anything else, which adds nothing to a control.
int ModuloControle(QByteArrayView valor);

// The header's batch control, and the count of records a file holds. The
// writer feeds it the rows of its join (every action of a record without
// errors whose work month is the processing month, both instruments); the
// import feeds it every line it reads, of which the action lines of the
// header's month are the same rows, so a file cut short or changed on the
// way no longer matches its header. Each pair (establishment, patient CNS)
// adds both once; every action adds its procedure and quantity; each read
// as a number, a text that is not one adding nothing; then (sum mod 1111) +
// 1111. The order of the rows does not matter.
class ControleRemessa {
public:
    void somarAcao(QByteArrayView estabelecimento, QByteArrayView cns, QByteArrayView procedimento,
                   QByteArrayView quantidade);
    // Any line of a file, without its end: the header gives the month, "04"
    // and "15" lines are counted, "05" and "16" lines of that month summed.
    void acrescentar(QByteArrayView linha);
    qint64 registros() const { return m_registros; }
    // The count as the header's positions 14-19 hold it, and the control (20-23).
    QByteArray campoRegistros() const;
    QByteArray controle() const;

private:
    struct ParNumerico {
        quint64 cns;
        quint32 estabelecimento;
        bool operator==(const ParNumerico &o) const { return cns == o.cns && estabelecimento == o.estabelecimento; }
    };
    struct HashPar {
        size_t operator()(const ParNumerico &p) const { return std::hash<quint64>()(p.cns * 31 + p.estabelecimento); }
    };
    qint64 m_registros = 0;
    int m_soma = 0;  // mod 1111
    QByteArray m_mes;
    std::unordered_set<ParNumerico, HashPar> m_paresNumericos;
    QSet<QByteArray> m_paresTexto;
};

}  // namespace exchange

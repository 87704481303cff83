/*
 * Builds the fixed-width lines of the production file from stored bytes, and keeps the batch
 * control that both the writer and the import compare with the header. Each builder appends its
 * fields in layout order through texto, numero and the other padders, so a line's width is the sum
 * of its field widths. fecharLinha then appends the scrambled control of the bytes written since
 * the line began, followed by CRLF. ControleRemessa takes lines or rows in any order and reduces
 * them to a record count and a sum mod 1111. LinhaCabecalho writes both into the header, which has
 * no control of its own.
 */
#include "core/exchange/ProductionLayout.h"

#include "core/app/Operators.h"
#include "core/base/Win1252.h"
#include "core/domain/ValueRules.h"

#include <array>

namespace exchange {
namespace {

// Only the space byte is stripped, from both ends: "  ab " gives "ab", and a field of only blanks
// gives an empty view.
QByteArrayView aparar(QByteArrayView v)
{
    qsizetype i = 0, j = v.size();
    while (i < j && v[i] == ' ')
        ++i;
    while (j > i && v[j - 1] == ' ')
        --j;
    return v.sliced(i, j - i);
}

// True only for a non-empty run of ASCII digits, so an empty field never passes as a number.
bool soDigitos(QByteArrayView v)
{
    if (v.isEmpty())
        return false;
    for (char ch : v)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

// Text: left-justified, blank-padded, cut to the width.
void texto(QByteArray &out, QByteArrayView v, int n)
{
    // The value is cut to n and the rest is blank-filled, so the field is always exactly n bytes:
    // "abc" at width 5 gives "abc  ".
    const qsizetype k = qMin<qsizetype>(v.size(), n);
    out.append(v.first(k));
    out.append(n - k, ' ');
}

// Counts and quantities: trimmed, right-justified, zero-filled; a longer
// value keeps its first characters.
void numero(QByteArray &out, QByteArrayView v, int n)
{
    // Trimming first keeps blanks out of the width: "42" at width 6 gives "000042", and "1234567"
    // gives "123456".
    v = aparar(v);
    const qsizetype k = qMin<qsizetype>(v.size(), n);
    out.append(n - k, '0');
    out.append(v.first(k));
}

// The count goes out in decimal through the same zero-fill, so 37 at width 5 gives "00037".
void contagem(QByteArray &out, qint64 valor, int n) { numero(out, QByteArray::number(valor), n); }

// Names and addresses go out in plain letters.
void semAcentos(QByteArray &out, QByteArrayView v, int n)
{
    // Accents are stripped only when some byte lies outside ASCII; a plain value is written as it
    // is, with no trip through decode and encode.
    bool acentuado = false;
    for (char ch : v)
        acentuado = acentuado || static_cast<unsigned char>(ch) >= 0x80;
    if (!acentuado)
        return texto(out, v, n);
    // The bytes are read as Windows-1252, stripped by RemoverAcentos and encoded back before
    // padding, so the width still counts output bytes.
    texto(out, win1252::encode(domain::RemoverAcentos(win1252::decode(v.data(), v.size()))), n);
}

// A code written only when it is a number other than zero.
void codigoNaoZero(QByteArray &out, QByteArrayView v, int n)
{
    // "0000", an empty value and "12A" all come out as n blanks; " 15 " comes out as "15" padded
    // to n.
    const QByteArrayView t = aparar(v);
    bool zero = true;
    for (char ch : t)
        zero = zero && ch == '0';
    if (soDigitos(t) && !zero)
        texto(out, t, n);
    else
        out.append(n, ' ');
}

void sistemaOrigem(QByteArray &out, QByteArrayView v)
{
    // A blank source field is written as the literal "QOX", so these three positions are never
    // empty.
    if (aparar(v).isEmpty())
        texto(out, "QOX", 3);
    else
        texto(out, v, 3);
}

void fecharLinha(QByteArray &out, qsizetype inicio);

// Positions 1 to 300, the same on "04" and "15" lines.
void inicioAtendimento(QByteArray &out, const char *tipo, const FormatoArquivo &f, const CamposAtendimento &r,
                       qint64 acoes)
{
    // The widths below add up to 300, so the psychosocial fields and the address block start at
    // 301.
    out.append(tipo, 2);
    texto(out, f.uf, 2);
    texto(out, r.DT_COMPETENCIA, 6);
    texto(out, r.CO_QUEX_EXECUTANTE, 7);
    texto(out, r.CO_CNS_PACIENTE, 15);
    texto(out, r.DT_INICIO, 8);
    texto(out, r.DT_FIM, 8);
    semAcentos(out, r.NM_PACIENTE, 30);
    texto(out, r.NO_PRONTUARIO, 10);
    semAcentos(out, r.NM_MAE, 30);
    semAcentos(out, r.DS_LOGRADOURO, 30);
    texto(out, r.NO_LOGRADOURO, 5);
    semAcentos(out, r.DS_COMPLEMENTO, 10);
    texto(out, r.CO_CEP, 8);
    texto(out, r.CO_MUNICIPIO, 7);
    texto(out, r.DT_NASC, 8);
    texto(out, r.SG_SEXO, 1);
    texto(out, r.CO_RACA_COR, 2);
    texto(out, r.NM_RESPONSAVEL, 30);
    texto(out, r.CO_NACIONALIDADE, 3);
    codigoNaoZero(out, r.CO_ETNIA, 4);
    texto(out, r.NO_TEL_RES, 11);
    texto(out, r.NO_TEL_CEL, 11);
    texto(out, r.CO_MOTIVO_SAIDA_PERMANENCIA, 2);
    texto(out, r.DT_OBITO_ALTA, 8);
    texto(out, r.CO_CID_PRINCIPAL, 4);
    texto(out, r.CO_CID_SECUNDARIO1, 4);
    texto(out, r.CO_CID_SECUNDARIO2, 4);
    texto(out, r.CO_CID_SECUNDARIO3, 4);
    texto(out, r.CO_CID_CAUSAS, 4);
    texto(out, r.CO_CARACT_ATENDIMENTO, 2);
    texto(out, r.CO_ORIGEM_PACIENTE, 2);
    texto(out, r.FL_COB_EST_SAUDE_FAMILIA, 1);
    codigoNaoZero(out, r.CO_QUEX_ESF, 7);
    // The action count comes from the caller, not from r, and is zero-filled to five digits.
    contagem(out, acoes, 5);
    texto(out, r.CO_DESTINO_PACIENTE, 2);
    sistemaOrigem(out, r.DS_SIS_ORIGEM);
}

void blocoEndereco(QByteArray &out, const CamposAtendimento &r)
{
    // This block is 73 bytes (30 + 3 + 40) and is written only when the file's month is after
    // kUltimoMesSemEndereco.
    texto(out, r.DS_BAIRRO, 30);
    texto(out, r.CO_CDN_IT_LOGRADOURO, 3);
    texto(out, r.DS_EMAIL, 40);
}

// Positions 1 to 85, the same on "05" and "16" lines.
void inicioAcao(QByteArray &out, const char *tipo, const FormatoArquivo &f, const CamposAcao &a)
{
    // The widths below add up to 85, so each type's own fields start at 86.
    out.append(tipo, 2);
    texto(out, f.uf, 2);
    texto(out, a.DT_COMPETENCIA, 6);
    texto(out, a.CO_QUEX_EXECUTANTE, 7);
    texto(out, a.CO_CNS_PACIENTE, 15);
    texto(out, a.DT_INICIO, 8);
    texto(out, a.CO_ACAO, 10);
    texto(out, a.CO_CBO, 6);
    texto(out, a.CO_CNS_MEDICO, 15);
    texto(out, a.DT_REALIZACAO, 8);
    texto(out, a.CO_SERVICO, 3);
    texto(out, a.CO_CLASSIFICACAO, 3);
}

QByteArray codificar(const QString &t) { return win1252::encode(t); }

quint64 soma(QByteArrayView v)
{
    // Each byte counts as unsigned 0..255, so accented Windows-1252 bytes add their full value.
    quint64 s = 0;
    for (char ch : v)
        s += static_cast<unsigned char>(ch);
    return s;
}

const QByteArray &controleDaSoma(quint64 s)
{
    // The 1111 possible controls, scrambled once.
    static const std::array<QByteArray, 1111> tabela = [] {
        // Built once, on first use. Entry i holds the encoded CifrarSenha text of the number 1111
        // + i, so the index is the residue and the plain control runs from 1111 to 2221.
        std::array<QByteArray, 1111> t;
        for (int i = 0; i < 1111; ++i)
            t[size_t(i)] = win1252::encode(app::CifrarSenha(QString::number(1111 + i)));
        return t;
    }();
    // A sum of 1115 gives index 4, the entry built from 1115.
    return tabela[size_t(s % 1111)];
}

void fecharLinha(QByteArray &out, qsizetype inicio)
{
    // Only the bytes from inicio count, so lines already in out do not change this line's control.
    out.append(controleDaSoma(soma(QByteArrayView(out).sliced(inicio))));
    out.append("\r\n", 2);
}

}  // namespace

// Gives the control that fecharLinha would append for these bytes.
QByteArray ControleDaLinha(QByteArrayView linha) { return controleDaSoma(soma(linha)); }

int ModuloControle(QByteArrayView valor)
{
    // The value is trimmed first; an empty or non-digit value yields -1.
    const QByteArrayView t = aparar(valor);
    if (!soDigitos(t))
        return -1;
    int r = 0;
    // Reducing at every digit keeps any length within an int: "12345" runs 1, 12, 123, 123, 124,
    // and 12345 mod 1111 is 124.
    for (char ch : t)
        r = (r * 10 + (ch - '0')) % 1111;
    return r;
}

void ControleRemessa::somarAcao(QByteArrayView estabelecimento, QByteArrayView cns, QByteArrayView procedimento,
                                QByteArrayView quantidade)
{
    // A value that is not a number (-1) leaves the sum unchanged.
    auto somar = [this](QByteArrayView v) {
        const int m = ModuloControle(v);
        if (m >= 0)
            m_soma = (m_soma + m) % 1111;
    };
    // Each pair once, whatever the order of the rows.
    const QByteArrayView e = aparar(estabelecimento), c = aparar(cns);
    bool novo;
    // A digit-only pair that fits (up to 9 establishment digits and 18 CNS digits) goes into the
    // numeric set, where leading zeros do not tell pairs apart, just as they do not in
    // ModuloControle. Any other pair is keyed as the text "establishment|cns".
    if (!e.isEmpty() && !c.isEmpty() && soDigitos(e) && soDigitos(c) && e.size() <= 9 && c.size() <= 18) {
        novo = m_paresNumericos.insert({c.toULongLong(), e.toUInt()}).second;
    } else {
        const QByteArray par = e.toByteArray() + '|' + c.toByteArray();
        novo = !m_paresTexto.contains(par);
        if (novo)
            m_paresTexto.insert(par);
    }
    if (novo) {
        // The raw values are summed; ModuloControle trims them itself.
        somar(estabelecimento);
        somar(cns);
    }
    somar(procedimento);
    somar(quantidade);
}

void ControleRemessa::acrescentar(QByteArrayView linha)
{
    // A line shorter than its type field is ignored.
    if (linha.size() < 2)
        return;
    auto campo = [&linha](int de, int n) {
        const qsizetype i = de - 1;
        return i >= linha.size() ? QByteArrayView() : linha.sliced(i, qMin<qsizetype>(n, linha.size() - i));
    };
    const QByteArrayView tipo = linha.first(2);
    // The header has to be fed before the action lines, because only it sets the month they are
    // compared with.
    if (tipo == "01") {
        m_mes = campo(8, 6).toByteArray();
        return;
    }
    if (tipo == "04" || tipo == "15") {
        ++m_registros;
        return;
    }
    // Only "05" and "16" lines go on; any other type is ignored here.
    const bool ad = tipo == "05";
    if (!ad && tipo != "16")
        return;
    // The writer's join takes the actions of the header's month only.
    if (campo(5, 6) != m_mes)
        return;
    // The establishment is at 11, the CNS at 18 and the procedure at 41. The quantity sits at 98
    // on a home-care line (after the team code) and at 86 on a psychosocial one.
    somarAcao(campo(11, 7), campo(18, 15), campo(41, 10), ad ? campo(98, 6) : campo(86, 6));
}

QByteArray ControleRemessa::campoRegistros() const
{
    QByteArray out;
    // The count is zero-filled to six digits: 37 records give "000037".
    contagem(out, m_registros, 6);
    return out;
}

// The sum plus 1111: a sum of 5 gives "1116".
QByteArray ControleRemessa::controle() const { return QByteArray::number(m_soma + 1111); }

QByteArray LinhaCabecalho(const CabecalhoArquivo &cab, qint64 registros, const QString &dataGeracao,
                          const QString &versao, const QString &versaoTabelas)
{
    QByteArray out;
    out.reserve(kTamanhoCabecalho + 2);
    // "01#QOX#" fills positions 1-7. Then come the month (8-13), count (14-19), control (20-23),
    // name, abbreviation, CGC, secretariat, type (114), generation date (115-122) and version
    // (123-137), with the table version at 138-144.
    out.append("01#QOX#");
    texto(out, codificar(cab.movimento), 6);
    contagem(out, registros, 6);
    texto(out, codificar(cab.controle), 4);
    texto(out, codificar(cab.nome), 30);
    texto(out, codificar(cab.sigla), 6);
    texto(out, codificar(cab.cgc), 14);
    texto(out, codificar(cab.nmss), 40);
    texto(out, codificar(cab.tipo), 1);
    texto(out, codificar(dataGeracao), 8);
    // "Versão 02.35" loses its label and its blanks, and is written as "02.35" padded to 15.
    texto(out, codificar(domain::SubstituirPrimeira(versao, QStringLiteral("Versão"), QString()).trimmed()), 15);
    out.append(codificar(domain::CompletarAEsquerda(versaoTabelas, 7, QStringLiteral(" "))));
    out.append("\r\n", 2);
    return out;
}

void AcrescentarAtendimentoAd(QByteArray &saida, const FormatoArquivo &f, const CamposAtendimento &r, qint64 acoes)
{
    // The start is kept so that fecharLinha sums this line's bytes only.
    const qsizetype inicio = saida.size();
    inicioAtendimento(saida, "04", f, r, acoes);
    // Without the block, the line is 300 bytes before its control.
    if (f.comEndereco())
        blocoEndereco(saida, r);
    fecharLinha(saida, inicio);
}

void AcrescentarAtendimentoPsi(QByteArray &saida, const FormatoArquivo &f, const CamposAtendimento &r, qint64 acoes)
{
    const qsizetype inicio = saida.size();
    inicioAtendimento(saida, "15", f, r, acoes);
    // The psychosocial fields fill 301-318; with the block, the CPF ends at 402.
    texto(saida, r.FL_SITUACAO_RUA, 1);
    texto(saida, r.FL_USUARIO_DROGA, 4);
    texto(saida, r.NO_AUTORIZACAO, 13);
    if (f.comEndereco()) {
        blocoEndereco(saida, r);
        texto(saida, r.CO_CPF_PACIENTE, 11);
    }
    fecharLinha(saida, inicio);
}

void AcrescentarAcaoAd(QByteArray &saida, const FormatoArquivo &f, const CamposAcao &a)
{
    const qsizetype inicio = saida.size();
    inicioAcao(saida, "05", f, a);
    texto(saida, a.CO_EQUIPE, 12);
    numero(saida, a.NO_QUANTIDADE, 6);
    sistemaOrigem(saida, a.DS_SIS_ORIGEM);
    texto(saida, a.CO_CID_PRINCIPAL, 4);
    if (!f.comIne())
        return fecharLinha(saida, inicio);
    // The control covers the team code that follows it.
    QByteArray ine;
    // The team code is built apart so that its bytes join the sum even though it is written after
    // the control.
    texto(ine, a.CO_INE, 10);
    saida.append(controleDaSoma(soma(QByteArrayView(saida).sliced(inicio)) + soma(ine)));
    saida.append(ine);
    saida.append("\r\n", 2);
}

void AcrescentarAcaoPsi(QByteArray &saida, const FormatoArquivo &f, const CamposAcao &a)
{
    const qsizetype inicio = saida.size();
    inicioAcao(saida, "16", f, a);
    // Quantity at 86-91, origin at 92-94, place at 95, and the CPF at 96-106, zero-filled as a
    // number.
    numero(saida, a.NO_QUANTIDADE, 6);
    sistemaOrigem(saida, a.DS_SIS_ORIGEM);
    texto(saida, a.FL_LOCAL_REALIZACAO, 1);
    numero(saida, a.CO_CPF_PACIENTE, 11);
    fecharLinha(saida, inicio);
}

}  // namespace exchange

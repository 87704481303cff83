/*
 * Reads the production file back. It opens only regular files, counts and digests their lines,
 * checks the header and each line's bytes, type and length, and turns record and action lines into
 * column lists for the database. Positions are 1-based as in the layout, and bytes() clips every
 * field to the line, so a short line reads as empty fields instead of failing. LerArquivoEscolhido
 * is the first look at a chosen file. ValidarCabecalho and ConferirLinha judge lines before
 * LerAtendimento, LerAcao or PacienteDaLinha read them, and AcaoDoRegistro ties an action line to
 * its record line by key.
 */
#include "core/exchange/ProductionReader.h"

#include "core/base/Win1252.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ValueRules.h"
#include "core/exchange/ProductionLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exchange {
namespace {

using Colunas = QList<std::pair<const char *, QString>>;

// These zeroed document values are what a line without a CNS or CPF carries, and the key
// comparisons below test against them.
const QString kZerosCns = domain::kCnsZerado;
const QString kZerosCpf = domain::kCpfZerado;

// --- Reading a line by position ------------------------------------------------------

// Positions are 1-based and inclusive, as the layout gives them; what lies
// past the line's end reads as empty.
QByteArrayView bytes(QByteArrayView l, int de, int n)
{
    // A start past the end gives an empty view; a field cut off by the line's end gives what
    // remains, so a short line is never read out of range.
    const qsizetype i = de - 1;
    if (i >= l.size())
        return {};
    return l.sliced(i, qMin<qsizetype>(n, l.size() - i));
}

QString texto(QByteArrayView l, int de, int n)
{
    // Only trailing blanks go, leading ones stay, and the bytes decode as Windows-1252.
    QByteArrayView v = bytes(l, de, n);
    while (!v.isEmpty() && v.back() == ' ')
        v.chop(1);
    return win1252::decode(v.data(), v.size());
}

QString aparado(QByteArrayView l, int de, int n) { return texto(l, de, n).trimmed(); }

QString zeros(QByteArrayView l, int de, int n)
{
    // The value is trimmed, then left-filled with '0' to the field width through
    // CompletarAEsquerda, so a CNS written short or with blanks reads in one form.
    return domain::CompletarAEsquerda(aparado(l, de, n), n, QStringLiteral("0"));
}

bool competenciaValida(const QString &c)
{
    // Six digits with a month from 01 to 12: "202413" and "20241A" fail, and the year is not
    // checked.
    if (c.size() != 6 || !domain::SomenteDigitos(c))
        return false;
    const int mes = c.mid(4).toInt();
    return mes >= 1 && mes <= 12;
}

// Six-digit months compare as strings in date order. From "201305" on, lines carry the address
// block, and this is decided by each line's own competência.
bool comBloco(const QString &competencia) { return competencia >= QLatin1String("201305"); }

// A line shorter than two bytes gives a shorter, possibly empty, type.
QString tipo(QByteArrayView l) { return QString::fromLatin1(l.first(qMin<qsizetype>(2, l.size()))); }

// A line's text for the messages: at most 406 characters.
QString textoDaLinha(QByteArrayView l)
{
    // The text is capped at 406 bytes, the longest record line, so an overlong line does not flood
    // a message.
    const QByteArrayView v = l.first(qMin<qsizetype>(l.size(), 406));
    return win1252::decode(v.data(), v.size());
}

// The key columns every record and action line starts with (5-40); the CPF
// is the caller's, as each type carries it elsewhere.
ChaveLida chaveDaLinha(QByteArrayView l)
{
    // Competência at 5-10, establishment at 11-17, CNS at 18-32 zero-filled, and start date at
    // 33-40.
    ChaveLida k;
    k.competencia = texto(l, 5, 6);
    k.estabelecimento = texto(l, 11, 7);
    k.cns = zeros(l, 18, 15);
    k.inicio = texto(l, 33, 8);
    return k;
}

}  // namespace

QByteArrayView BytesNaPosicao(QByteArrayView linha, int de, int n) { return bytes(linha, de, n); }
QString TextoNaPosicao(QByteArrayView linha, int de, int n) { return texto(linha, de, n); }
QString TipoDaLinha(QByteArrayView linha) { return tipo(linha); }

bool LeitorLinhas::proxima(QByteArray &linha, bool &longa)
{
    // readLine stores at most sizeof buf - 1 bytes, so a line longer than kMaximoLinha plus its
    // end arrives in pieces.
    char buf[kMaximoLinha + 2];
    const qint64 n = m_f.readLine(buf, sizeof buf);
    if (n <= 0)
        return false;
    // The digest receives the raw bytes, line ends included, in the order they are read.
    if (m_resumo)
        m_resumo->addData(QByteArrayView(buf, n));
    ++m_numero;
    linha = QByteArray(buf, n);
    longa = false;
    // An LF or a CRLF is removed. A lone CR stays, and ConferirLinha then refuses it as a control
    // character.
    if (linha.endsWith('\n')) {
        linha.chop(1);
        if (linha.endsWith('\r'))
            linha.chop(1);
    } else if (!m_f.atEnd()) {
        longa = true;
    }
    return true;
}

// --- Messages and names ------------------------------------------------------------

QString MensagemErroLinha(qint64 numero, QByteArrayView linha)
{
    // The message holds the line number, a CR, then the line's text cut to 406 bytes.
    return QStringLiteral("Erro ao ler a linha: ") + QString::number(numero) + u'\r' + textoDaLinha(linha);
}

QString NomeListagemErros(const QString &arquivo)
{
    const QFileInfo f(arquivo);
    const QString sufixo = f.suffix();
    // "/d/prod.txt" gives "/d/prod_ERRO.txt" and "/d/prod" gives "/d/prod_ERRO"; for "a.b.txt" the
    // base is "a.b".
    const QString base = sufixo.isEmpty() ? f.fileName() : f.completeBaseName();
    const QString nome = base + QStringLiteral("_ERRO") + (sufixo.isEmpty() ? QString() : u'.' + sufixo);
    // The folder exactly as given.
    return arquivo.left(arquivo.size() - f.fileName().size()) + nome;
}

// --- The file chosen ------------------------------------------------------------------

bool AbrirArquivoComum(QFile &f, const QString &arquivo, bool &comum)
{
    // comum stays true for failures that have nothing to do with the kind of file, so the caller
    // can tell a read failure from a folder or device.
    comum = true;
    const QByteArray nome = QFile::encodeName(arquivo);
    struct stat st;
    // A name that cannot be looked up is a plain failure.
    if (::stat(nome.constData(), &st) != 0)
        return false;
    // Folders, FIFOs and devices are refused here without being opened.
    comum = S_ISREG(st.st_mode);
    if (!comum)
        return false;
    // Should the name change hands after the look, the open still does not
    // wait, and what it opened is judged again.
    const int fd = ::open(nome.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        comum = false;
        ::close(fd);
        return false;
    }
    // QFile takes over the descriptor and closes it itself; the code closes it only when QFile
    // refuses it.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QString MensagemArquivoNaoComum(const QString &arquivo)
{
    return arquivo
           + QStringLiteral(" NÃO É UM ARQUIVO COMUM (É UMA PASTA, UM DISPOSITIVO OU UMA FILA).\n"
                            "NÃO HÁ NADA A IMPORTAR!");
}

ArquivoEscolhido LerArquivoEscolhido(const QString &arquivo)
{
    ArquivoEscolhido r;
    QFile f(arquivo);
    bool comum = true;
    // A file that is not regular is a refusal with its own message; any other failure to open is a
    // failure.
    if (!AbrirArquivoComum(f, arquivo, comum)) {
        if (comum)
            r.falhar(QStringLiteral("Não foi possível ler o arquivo ") + arquivo + u'.');
        else
            r.recusar(MensagemArquivoNaoComum(arquivo));
        return r;
    }
    LeitorLinhas leitor(f);
    QByteArray linha, primeira;
    bool longa = false;
    while (leitor.proxima(linha, longa)) {
        // Counting stops at the first blank line, and nothing after it is counted.
        if (linha.trimmed().isEmpty())
            break;
        if (r.linhas == 0)
            primeira = linha;
        // A long line counts once; the loop below reads and drops its remaining pieces.
        ++r.linhas;
        // The rest of a line too long to be one counts with it.
        while (longa && leitor.proxima(linha, longa)) {
        }
    }
    if (r.linhas == 0) {
        r.recusar(QStringLiteral("Arquivo ") + arquivo + QStringLiteral(" vazio!\r\rNão há nada a importar!"));
        return r;
    }
    // The first line has to carry "#QOX#" at 3-7, as LinhaCabecalho writes it.
    if (bytes(primeira, 3, 5) != "#QOX#") {
        r.recusar(QStringLiteral("Não existe o header padrão do JAVU.\r\rNão há nada a importar!"));
        return r;
    }
    // Header fields by position: month 8-13, name 24-53, abbreviation 54-59, CNPJ 60-73,
    // secretariat 74-113, type 114, generation date 115-122.
    r.competencia = texto(primeira, 8, 6);
    r.dataGeracao = texto(primeira, 115, 8);
    r.nome = texto(primeira, 24, 30);
    r.sigla = texto(primeira, 54, 6);
    r.cnpj = texto(primeira, 60, 14);
    r.secretaria = texto(primeira, 74, 40);
    r.orgao = texto(primeira, 114, 1);
    r.concluir();
    return r;
}

bool ValidarCabecalho(QByteArrayView linha, const QString &movimentoLocal)
{
    if (bytes(linha, 3, 5) != "#QOX#")
        return false;
    const QString mes = texto(linha, 8, 6);
    const QString local = movimentoLocal.trimmed();
    // The month has to be valid and within the four months up to the local one. With a local
    // "202405", that is "202401" through "202405". String comparison works because both are
    // six-digit months.
    if (!competenciaValida(mes) || mes > local || mes < domain::SomarMesesCompetencia(local, -4))
        return false;
    bool ok = false;
    // The five bytes at 123, where the version field starts, have to read as a number above 234
    // once their punctuation is removed.
    const int versao = domain::RetirarPontuacao(texto(linha, 123, 5)).toInt(&ok);
    return ok && versao > 234;
}

// --- Lines ------------------------------------------------------------------------------

QString ConferirLinha(QByteArrayView linha, bool primeira)
{
    // Any byte below 0x20, tab and CR included, refuses the line, which is reported with the
    // byte's 1-based position.
    for (qsizetype i = 0; i < linha.size(); ++i)
        if (static_cast<unsigned char>(linha[i]) < 0x20)
            return QStringLiteral("caractere de controle na posição %1").arg(i + 1);
    const QString t = tipo(linha);
    // The first line has to be "01", and no later line may be.
    if (primeira != (t == QLatin1String("01")))
        return primeira ? QStringLiteral("a primeira linha não é o cabeçalho") : QStringLiteral("um segundo cabeçalho");
    const qsizetype n = linha.size();
    auto tamanho = [&](std::initializer_list<int> validos) {
        for (int v : validos)
            if (n == v)
                return QString();
        return QStringLiteral("tamanho %1 inválido para uma linha do tipo %2").arg(n).arg(t);
    };
    QString problema;
    // Each known type has its accepted lengths, the short layout and the long one; a type not
    // listed here gets no length check.
    if (t == QLatin1String("01"))
        problema = tamanho({kTamanhoCabecalho});
    else if (t == QLatin1String("04"))
        problema = tamanho({kTamanhoAtendimentoAdCurto, kTamanhoAtendimentoAd});
    else if (t == QLatin1String("05"))
        problema = tamanho({kTamanhoAcaoAdCurto, kTamanhoAcaoAd});
    else if (t == QLatin1String("15"))
        problema = tamanho({kTamanhoAtendimentoPsiCurto, kTamanhoAtendimentoPsi});
    else if (t == QLatin1String("16"))
        problema = tamanho({kTamanhoAcaoPsi});
    // Only record lines have their competência checked, and only once their length has passed, so
    // the message names the first problem.
    if (problema.isEmpty() && (t == QLatin1String("04") || t == QLatin1String("15"))
        && !competenciaValida(texto(linha, 5, 6)))
        problema = QStringLiteral("competência inválida");
    return problema;
}

AtendimentoLido LerAtendimento(QByteArrayView l)
{
    AtendimentoLido r;
    // Only "15" is psychosocial; any other type reads as home care.
    const bool psi = tipo(l) == QLatin1String("15");
    r.instrumento = psi ? QStringLiteral("PSI") : QStringLiteral("AD");
    ChaveLida &k = r.chave;
    k = chaveDaLinha(l);
    const bool bloco = comBloco(k.competencia);
    // The CPF exists only on psychosocial lines that carry the block, at 392-402; every other line
    // gets the zeroed CPF.
    k.cpf = psi && bloco ? zeros(l, 392, 11) : kZerosCpf;
    k.nome = aparado(l, 49, 30);
    k.nascimento = texto(l, 179, 8);

    Colunas &c = r.colunas;
    // clang-format off
    c = {{"DT_COMPETENCIA", k.competencia}, {"CO_QUEX_EXECUTANTE", k.estabelecimento}, {"CO_CNS_PACIENTE", k.cns},
         {"DT_INICIO", k.inicio}, {"DT_FIM", texto(l, 41, 8)}, {"NM_PACIENTE", k.nome},
         {"NO_PRONTUARIO", aparado(l, 79, 10)}, {"NM_MAE", aparado(l, 89, 30)}, {"DS_LOGRADOURO", aparado(l, 119, 30)},
         {"NO_LOGRADOURO", texto(l, 149, 5)}, {"DS_COMPLEMENTO", texto(l, 154, 10)}, {"CO_CEP", texto(l, 164, 8)},
         // A home-care line's municipality is read with six characters, a psychosocial one's with seven.
         {"CO_MUNICIPIO", texto(l, 172, psi ? 7 : 6)}, {"DT_NASC", k.nascimento}, {"SG_SEXO", texto(l, 187, 1)},
         {"CO_RACA_COR", texto(l, 188, 2)}, {"NM_RESPONSAVEL", aparado(l, 190, 30)},
         {"CO_NACIONALIDADE", texto(l, 220, 3)}, {"CO_ETNIA", texto(l, 223, 4)}, {"NO_TEL_RES", texto(l, 227, 11)},
         {"NO_TEL_CEL", texto(l, 238, 11)}, {"CO_MOTIVO_SAIDA_PERMANENCIA", texto(l, 249, 2)},
         {"DT_OBITO_ALTA", texto(l, 251, 8)}, {"CO_CID_PRINCIPAL", texto(l, 259, 4)},
         {"CO_CID_SECUNDARIO1", texto(l, 263, 4)}, {"CO_CID_SECUNDARIO2", texto(l, 267, 4)},
         {"CO_CID_SECUNDARIO3", texto(l, 271, 4)}, {"CO_CID_CAUSAS", texto(l, 275, 4)},
         {"CO_CARACT_ATENDIMENTO", texto(l, 279, 2)}, {"CO_ORIGEM_PACIENTE", texto(l, 281, 2)},
         {"FL_COB_EST_SAUDE_FAMILIA", texto(l, 283, 1)}, {"CO_QUEX_ESF", texto(l, 284, 7)},
         {"CO_DESTINO_PACIENTE", texto(l, 296, 2)}, {"DS_SIS_ORIGEM", texto(l, 298, 3)}};
    // clang-format on
    if (psi)
        c << std::pair{"FL_SITUACAO_RUA", texto(l, 301, 1)} << std::pair{"FL_USUARIO_DROGA", texto(l, 302, 4)}
          << std::pair{"NO_AUTORIZACAO", texto(l, 306, 13)};
    if (bloco) {
        // On psychosocial lines the block follows their own fields (301-318) and starts at 319; on
        // home-care lines it starts at 301.
        const int b = psi ? 319 : 301;
        c << std::pair{"DS_BAIRRO", texto(l, b, 30)} << std::pair{"CO_CDN_IT_LOGRADOURO", texto(l, b + 30, 3)}
          << std::pair{"DS_EMAIL", texto(l, b + 33, 40)};
    }
    // FL_ERRO is set to "N" for psychosocial records and to "S" for home-care ones.
    c << std::pair{"CO_CPF_PACIENTE", k.cpf} << std::pair{"FL_ERRO", psi ? QStringLiteral("N") : QStringLiteral("S")}
      << std::pair{"TP_INSTRUMENTO", r.instrumento};
    return r;
}

domain::RegistroAtendimento PacienteDaLinha(QByteArrayView l)
{
    // Unlike LerAtendimento, this reads the block positions whatever the month; on a line without
    // the block they fall past its end and read as empty.
    const bool psi = tipo(l) == QLatin1String("15");
    domain::RegistroAtendimento p;
    p.CO_CNS_PACIENTE = zeros(l, 18, 15);
    // The CPF is taken only when the line reaches 402, the end of the CPF field.
    p.CO_CPF_PACIENTE = psi && l.size() >= 402 ? zeros(l, 392, 11) : kZerosCpf;
    p.NM_PACIENTE = aparado(l, 49, 30);
    p.NM_MAE = aparado(l, 89, 30);
    p.DS_LOGRADOURO = aparado(l, 119, 30);
    p.NO_LOGRADOURO = texto(l, 149, 5);
    p.DS_COMPLEMENTO = texto(l, 154, 10);
    p.NM_RESPONSAVEL = aparado(l, 190, 30);
    p.CO_ETNIA = texto(l, 223, 4);
    p.CO_NACIONALIDADE = texto(l, 220, 3);
    p.DT_NASC = texto(l, 179, 8);
    p.SG_SEXO = texto(l, 187, 1);
    p.CO_RACA_COR = texto(l, 188, 2);
    p.CO_MUNICIPIO = texto(l, 172, 7);
    p.CO_CEP = texto(l, 164, 8);
    const int b = psi ? 319 : 301;
    p.DS_BAIRRO = texto(l, b, 30);
    p.DS_EMAIL = texto(l, b + 33, 40);
    p.CO_CDN_IT_LOGRADOURO = texto(l, b + 30, 3);
    p.NO_TEL_RES = texto(l, 227, 11);
    p.NO_TEL_CEL = texto(l, 238, 11);
    if (psi)
        p.FL_SITUACAO_RUA = texto(l, 301, 1);
    return p;
}

AcaoLida LerAcao(QByteArrayView l)
{
    AcaoLida a;
    const bool psi = tipo(l) == QLatin1String("16");
    a.instrumento = psi ? QStringLiteral("PSI") : QStringLiteral("AD");
    ChaveLida &k = a.chave;
    k = chaveDaLinha(l);
    // Psychosocial action lines carry the CPF at 96-106; home-care ones get the zeroed CPF.
    k.cpf = psi ? zeros(l, 96, 11) : kZerosCpf;
    const QByteArrayView p = bytes(l, 41, 10);
    // procedimento keeps all ten bytes, trailing blanks included, unlike the CO_ACAO column.
    a.procedimento = win1252::decode(p.data(), p.size());
    Colunas &c = a.colunas;
    // clang-format off
    c = {{"DT_COMPETENCIA", k.competencia}, {"CO_QUEX_EXECUTANTE", k.estabelecimento}, {"CO_CNS_PACIENTE", k.cns},
         {"DT_INICIO", k.inicio}, {"CO_ACAO", texto(l, 41, 10)}, {"CO_CBO", texto(l, 51, 6)},
         {"CO_CNS_MEDICO", texto(l, 57, 15)}, {"DT_REALIZACAO", texto(l, 72, 8)}, {"CO_SERVICO", texto(l, 80, 3)},
         {"CO_CLASSIFICACAO", texto(l, 83, 3)}};
    // clang-format on
    if (psi) {
        // Psychosocial: quantity at 86-91, origin at 92-94, place at 95; CO_INE is stored as an
        // empty value.
        c << std::pair{"NO_QUANTIDADE", texto(l, 86, 6)} << std::pair{"DS_SIS_ORIGEM", texto(l, 92, 3)}
          << std::pair{"FL_LOCAL_REALIZACAO", texto(l, 95, 1)} << std::pair{"CO_INE", QString()};
    } else {
        // Home care: team at 86-97, quantity at 98-103, origin at 104-106, CID at 107-110, and the
        // INE at 115-124, after the control at 111-114.
        c << std::pair{"CO_EQUIPE", texto(l, 86, 12)} << std::pair{"NO_QUANTIDADE", texto(l, 98, 6)}
          << std::pair{"DS_SIS_ORIGEM", texto(l, 104, 3)} << std::pair{"CO_CID_PRINCIPAL", texto(l, 107, 4)}
          << std::pair{"CO_INE", texto(l, 115, 10)} << std::pair{"FL_ERRO", QString()};
    }
    c << std::pair{"CO_CPF_PACIENTE", k.cpf} << std::pair{"TP_INSTRUMENTO", a.instrumento};
    return a;
}

// A line without a document has both its CNS and its CPF zeroed.
bool ChaveLida::semDocumento() const { return cns == kZerosCns && cpf == kZerosCpf; }

bool AcaoDoRegistro(const ChaveLida &registro, const ChaveLida &acao)
{
    // Competência, establishment and start date have to match, and a record with an empty
    // competência matches no action.
    if (registro.competencia.isEmpty() || acao.competencia != registro.competencia
        || acao.estabelecimento != registro.estabelecimento || acao.inicio != registro.inicio)
        return false;
    // When the record has a CNS, the CNS alone decides; otherwise the CPF does.
    if (registro.cns != kZerosCns)
        return acao.cns == registro.cns;
    if (registro.cpf != kZerosCpf)
        return acao.cpf == registro.cpf;
    // A patient the record line could not name (a home-care CPF patient):
    // its actions carry the same zeros.
    return acao.cns == kZerosCns;
}

}  // namespace exchange

#include "core/exchange/Import.h"

#include "core/base/Interrupcao.h"
#include "core/base/Notifier.h"
#include "core/base/SafeOutput.h"
#include "core/base/Win1252.h"
#include "core/consistency/References.h"
#include "core/db/Connection.h"
#include "core/db/Error.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/CareRecordStore.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"
#include "core/exchange/ProductionLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace exchange {
namespace {

using Colunas = QList<std::pair<const char *, QString>>;

// A line refused on the way; the import keeps nothing.
struct LinhaRecusadaErro {
    qint64 numero;
    QByteArray linha;
    QString motivo;
};
// The bytes stored are not the bytes checked; the import keeps nothing.
struct ArquivoMudouErro {};

// Tells whether the file read for storing is the one checked: a 256-bit
// digest, the quickest of those at hand (about three times SHA-256's speed).
constexpr QCryptographicHash::Algorithm kResumo = QCryptographicHash::Blake2b_256;

QString sqlInsercao(const char *tabela, const Colunas &colunas)
{
    QStringList nomes, valores;
    for (const auto &[nome, valor] : colunas) {
        nomes << QString::fromLatin1(nome);
        valores << QStringLiteral(":v") + QString::fromLatin1(nome);
    }
    return QStringLiteral("INSERT INTO ") + QString::fromLatin1(tabela) + QStringLiteral(" (")
           + nomes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + valores.join(QStringLiteral(", "))
           + u')';
}

// The insert of a set of columns, its text built once per set: the set is
// known by its column names, which are the same literals every time.
void executar(db::Connection &c, QHash<QByteArray, QString> &textos, const char *tabela, const Colunas &colunas)
{
    QByteArray conjunto(reinterpret_cast<const char *>(&tabela), sizeof tabela);
    for (const auto &coluna : colunas)
        conjunto.append(reinterpret_cast<const char *>(&coluna.first), sizeof coluna.first);
    auto it = textos.constFind(conjunto);
    if (it == textos.cend())
        it = textos.insert(conjunto, sqlInsercao(tabela, colunas));
    db::Comando s(c, *it);
    // Each column's parameter appears once, in the columns' order.
    for (int i = 0; i < colunas.size(); ++i)
        s->bindAt(i, colunas[i].second);
    s->execute();
}

// The listing of what was not imported, created at its first line. It takes
// its name before the import commits (an earlier listing kept aside) and is
// confirmed after: rows are never kept without the listing that names what
// was left out.
class Listagem {
public:
    explicit Listagem(QString arquivo) : m_arquivo(std::move(arquivo)) {}

    void escrever(const QString &linha)
    {
        if (!m_saida) {
            m_saida.emplace(m_arquivo);
            if (!m_saida->abrir())
                throw std::runtime_error("listagem");
            for (const char *l : {"LISTAGEM DOS ATENDIMENTOS QUE NÃO FORAM IMPORTADOS", "",
                                  "COMPETENCIA QUEX    CNS PACIENTE    DT.INICIO", ""})
                gravar(QString::fromUtf8(l));
        }
        gravar(linha);
        ++m_itens;
    }
    qint64 itens() const { return m_itens; }
    QString erro() const { return m_saida ? m_saida->erro() : QString(); }
    bool recusado() const { return m_saida && m_saida->recusado(); }
    // Written whole, flushed and in place (before the commit).
    bool colocar() { return !m_saida || (m_saida->terminar() && m_saida->colocar()); }
    // After the commit; an import with nothing to list removes the listing
    // of an earlier one.
    bool confirmar()
    {
        if (!m_saida)
            return !QFileInfo::exists(m_arquivo) || QFile::remove(m_arquivo);
        m_saida->confirmar();
        return true;
    }

private:
    void gravar(const QString &l)
    {
        if (!m_saida->gravar(win1252::encode(l) + "\r\n"))
            throw std::runtime_error("listagem");
    }

    QString m_arquivo;
    std::optional<base::SaidaSegura> m_saida;
    qint64 m_itens = 0;
};

QString inicioItem(const ChaveLida &k)
{
    return QStringLiteral("  ") + domain::FormatarCompetencia(k.competencia) + QStringLiteral("   ") + k.estabelecimento
           + u' ' + domain::CompletarADireita(k.cns, 15, QStringLiteral(" "));
}

// Every item ends with the patient as the record line names it, after the
// columns the listing has always had: the name, then the document the line
// carries or, with none, the birth date that told the patient apart.
QString paciente(const ChaveLida &k)
{
    QString documento;
    if (k.cpf != domain::kCpfZerado)
        documento = QStringLiteral("CPF ") + k.cpf;
    else if (k.cns != domain::kCnsZerado)
        documento = QStringLiteral("CNS ") + k.cns;
    else
        documento = QStringLiteral("SEM DOCUMENTO, NASC. ") + domain::DataParaDiaMesAno(k.nascimento);
    return QStringLiteral("  PACIENTE: ") + k.nome + QStringLiteral("  ") + documento;
}

QString linhaRegistro(const ChaveLida &k, const QString &motivo)
{
    return inicioItem(k) + QStringLiteral("  ") + domain::CompletarADireita(k.cpf, 11, QStringLiteral(" ")) + u' '
           + domain::DataParaDiaMesAno(k.inicio) + u'-' + motivo + paciente(k);
}

QString linhaJaExiste(const ChaveLida &k) { return linhaRegistro(k, QStringLiteral("JA EXISTE NO BANCO")); }
// A second line of a record this import stored from the same file.
QString linhaRepetido(const ChaveLida &k) { return linhaRegistro(k, QStringLiteral("REPETIDO NO ARQUIVO")); }

QString linhaNaoPermitido(const ChaveLida &k, QByteArrayView acao)
{
    const QByteArrayView p = BytesNaPosicao(acao, 41, 10);
    return inicioItem(k) + u' ' + domain::DataParaDiaMesAno(k.inicio) + QStringLiteral("-PROCEDIMENTO ")
           + win1252::decode(p.data(), p.size()) + QStringLiteral(" NAO PERMITIDO PARA O QUIRAL") + paciente(k);
}

}  // namespace

// --- Messages ------------------------------------------------------------------------

QString MensagemNaoImportados(const QString &listagem)
{
    return QStringLiteral("Alguns registros não foram importados \rVerifique o arquivo : ") + listagem
           + QStringLiteral(".\rExecute a rotina de consistência !!!");
}

QString ConferirTotais(QByteArrayView cabecalho, const ControleRemessa &lido)
{
    const QByteArrayView registros = BytesNaPosicao(cabecalho, 14, 6), controle = BytesNaPosicao(cabecalho, 20, 4);
    QString m;
    if (registros != lido.campoRegistros())
        m += QStringLiteral("\nO CABEÇALHO ANUNCIA %1 ATENDIMENTOS E O ARQUIVO TRAZ %2.")
                 .arg(win1252::decode(registros.data(), registros.size()))
                 .arg(lido.registros());
    if (controle != lido.controle())
        m += QStringLiteral("\nO CAMPO DE CONTROLE DO CABEÇALHO É %1 E O DOS REGISTROS LIDOS É %2.")
                 .arg(win1252::decode(controle.data(), controle.size()), QString::fromLatin1(lido.controle()));
    return m.isEmpty() ? m : QStringLiteral("ARQUIVO INCOMPLETO OU ALTERADO: NADA FOI IMPORTADO.") + m;
}

QString MensagemArquivoMudou(const QString &arquivo)
{
    return QStringLiteral("O ARQUIVO ") + arquivo
           + QStringLiteral(" MUDOU DURANTE A IMPORTAÇÃO (A CÓPIA AINDA NÃO TERMINOU?): NADA FOI IMPORTADO.\n"
                            "IMPORTE-O DE NOVO QUANDO ELE ESTIVER COMPLETO.");
}

QString MensagemImportadoPorOutroPosto(qint64 linha)
{
    return QStringLiteral("LINHA %1: ").arg(linha) + domain::kMsgAtendimentoRepetido
           + QStringLiteral("\rNADA FOI IMPORTADO. IMPORTE O ARQUIVO DE NOVO QUANDO O OUTRO POSTO TERMINAR: O QUE "
                            "ELE JÁ GRAVOU SERÁ LISTADO COMO EXISTENTE.");
}

// --- The import ---------------------------------------------------------------------------

namespace {

// What the check of the whole file found out.
struct Conferencia {
    qint64 linhas = 0;
    // Record lines per establishment and year, for the blocks of numbers.
    QHash<QString, int> registros;
};

QString chaveNumeracao(const QString &estabelecimento, const QString &ano) { return estabelecimento + u'|' + ano; }

}  // namespace

struct tClsImportar::Estado {
    std::optional<db::Connection> numeracao;  // draws the record numbers
    struct Bloco {
        int proximo = 0, fim = 0;  // [proximo, fim)
    };
    QHash<QString, Bloco> blocos;
    QHash<QString, int> restantes;
    // Every block drawn, by establishment and year: a record found with a
    // number among them was stored by this import, from an earlier line.
    QHash<QString, QList<Bloco>> tirados;

    bool desteArquivo(const QString &chaveNum, const QString &numero) const
    {
        bool ok = false;
        const int n = numero.trimmed().toInt(&ok);
        if (!ok)
            return false;
        for (const Bloco &b : tirados.value(chaveNum))
            if (n >= b.proximo && n < b.fim)
                return true;
        return false;
    }
};

tClsImportar::tClsImportar(db::Connection &c, const db::ConnectionParams &banco, base::Notifier &n,
                           const QString &movimentoLocal, base::Progress *progresso)
    : m_c(c), m_banco(banco), m_n(n), m_movimento(movimentoLocal.trimmed()), m_progresso(progresso),
      m_referencias(std::make_unique<consistency::Referencias>(c, n, m_movimento))
{
}

tClsImportar::~tClsImportar() = default;

bool tClsImportar::AtendimentoNaoExiste(const ChaveLida &chave, const QString &instrumento)
{
    return NumeroExistente(chave, instrumento).isEmpty();
}

QString tClsImportar::NumeroExistente(const ChaveLida &chave, const QString &instrumento)
{
    QList<db::Param> params;
    const QString paciente =
        domain::CondicaoPacienteDaLinha(chave.cns, chave.cpf, chave.nome, chave.nascimento, params);
    db::Comando s(m_c, QStringLiteral("SELECT NU_ATENDIMENTO FROM S_QOX_AD WHERE DT_COMPETENCIA = :vDT_COMPETENCIA"
                                      " AND CO_QUEX_EXECUTANTE = :vCO_QUEX_EXECUTANTE AND ")
                           + paciente
                           + QStringLiteral(" AND DT_INICIO = :vDT_INICIO AND TP_INSTRUMENTO = :vTP_INSTRUMENTO"
                                            " PLAN (S_QOX_AD INDEX (S_QOX_AD_CHAVE))"));
    params.append({QStringLiteral("vDT_COMPETENCIA"), chave.competencia});
    params.append({QStringLiteral("vCO_QUEX_EXECUTANTE"), chave.estabelecimento});
    params.append({QStringLiteral("vDT_INICIO"), chave.inicio});
    params.append({QStringLiteral("vTP_INSTRUMENTO"), instrumento});
    s->bind(params).execute();
    if (!s->next())
        return {};
    const QString numero = s->text(0).trimmed();
    // Never empty for a row that is there.
    return numero.isEmpty() ? QStringLiteral("?") : numero;
}

void tClsImportar::ImportarAtendimento(QByteArrayView linha, const AtendimentoLido &registro, const QString &numero)
{
    Colunas colunas = registro.colunas;
    colunas.prepend({"NU_ATENDIMENTO", numero});
    colunas.append({"DT_MOVIMENTO", m_movimento});
    executar(m_c, m_insercoes, "S_QOX_AD", colunas);

    // The registry follows the record; a patient without a document has no row to keep.
    const domain::RegistroAtendimento p = PacienteDaLinha(linha);
    if (p.CO_CPF_PACIENTE != domain::kCpfZerado) {
        if (domain::PacienteExistePorCpf(m_c, p.CO_CPF_PACIENTE))
            domain::AtualizarPacienteCadcns(m_c, p);
        else
            domain::IncluirPacienteCadcns(m_c, p);
    } else if (p.CO_CNS_PACIENTE != domain::kCnsZerado) {
        if (domain::PacienteExistePorCns(m_c, p.CO_CNS_PACIENTE))
            domain::AtualizarPacienteCadcns(m_c, p);
        else
            domain::IncluirPacienteCadcns(m_c, p);
    }
}

void tClsImportar::ImportarAcao(const AcaoLida &acao, const QString &numero)
{
    Colunas colunas = acao.colunas;
    colunas.prepend({"NU_ATENDIMENTO", numero});
    executar(m_c, m_insercoes, "S_QOX_AD_ACOES", colunas);
}

ResultadoImportacao tClsImportar::ImportarArquivo(const QString &arquivo)
{
    ResultadoImportacao r;
    if (!domain::TabelaProcedimentosCarregada(m_c, m_n)) {
        r.recusar(kMsgKitNaoImportado, SemKit);
        return r;
    }
    QFile f(arquivo);
    bool comum = true;
    if (!AbrirArquivoComum(f, arquivo, comum)) {
        if (comum)
            r.falhar(QStringLiteral("Não foi possível ler o arquivo ") + arquivo + u'.', FalhaNaImportacao);
        else
            r.recusar(MensagemArquivoNaoComum(arquivo), ArquivoNaoComum);
        return r;
    }

    // Every line is checked before anything is written, and the bytes checked
    // are the bytes stored: both passes digest what they read, and the
    // storing is kept only when the digests agree.
    Conferencia conf;
    QByteArray resumoConferido;
    {
        QCryptographicHash resumo(kResumo);
        LeitorLinhas leitor(f, &resumo);
        ControleRemessa lido;
        QByteArray linha, cabecalho;
        bool longa = false;
        while (leitor.proxima(linha, longa)) {
            const qint64 n = leitor.numero();
            const QString problema = longa ? QStringLiteral("linha longa demais") : ConferirLinha(linha, n == 1);
            if (n == 1 && (!problema.isEmpty() || !ValidarCabecalho(linha, m_movimento))) {
                r.recusar(kMsgCabecalhoInvalido, CabecalhoInvalido);
                r.linha = 1;
                return r;
            }
            if (!problema.isEmpty()) {
                r.recusar(MensagemErroLinha(n, linha), LinhaRecusada);
                r.linha = n;
                r.detalhe = problema;
                return r;
            }
            if (n == 1)
                cabecalho = linha;
            lido.acrescentar(linha);
            const QString t = TipoDaLinha(linha);
            if (t == QLatin1String("04") || t == QLatin1String("15"))
                ++conf.registros[chaveNumeracao(TextoNaPosicao(linha, 11, 7), TextoNaPosicao(linha, 5, 4))];
        }
        conf.linhas = leitor.numero();
        if (conf.linhas == 0) {
            r.recusar(kMsgCabecalhoInvalido, CabecalhoInvalido);
            r.linha = 1;
            return r;
        }
        // A file cut at a line's end, or lines added or changed, no longer
        // match what the header says of them.
        const QString totais = ConferirTotais(cabecalho, lido);
        if (!totais.isEmpty()) {
            r.recusar(totais, ArquivoIncompleto);
            return r;
        }
        resumoConferido = resumo.result();
    }
    if (!f.seek(0)) {
        r.falhar(QStringLiteral("Não foi possível ler o arquivo ") + arquivo + u'.', FalhaNaImportacao);
        return r;
    }

    Estado e;
    e.restantes = conf.registros;
    Listagem listagem(NomeListagemErros(arquivo));
    base::ProgressoLimitado progresso(m_progresso);
    progresso.total(conf.linhas);
    progresso.avancar(0, {}, true);

    QCryptographicHash resumo(kResumo);
    LeitorLinhas leitor(f, &resumo);
    // Whether what the storing pass read differs from what was checked: the
    // rest of the file is digested too, so a refusal on the way can tell a
    // file that changed under it.
    auto mudou = [&] {
        QByteArray bloco;
        while (!(bloco = f.read(1 << 16)).isEmpty())
            resumo.addData(bloco);
        return resumo.result() != resumoConferido;
    };
    QByteArray linha;
    try {
        db::ReusoDeComandos reuso(m_c);
        db::Work work(m_c);
        ChaveLida atual;             // the record imported last; empty after one that was not
        bool aposExistente = false;  // the last record was already in the database
        QString numero;
        bool longa = false;
        while (leitor.proxima(linha, longa)) {
            const QString t = TipoDaLinha(linha);
            if (t == QLatin1String("04") || t == QLatin1String("15")) {
                const AtendimentoLido registro = LerAtendimento(linha);
                const QString chaveNum = chaveNumeracao(registro.chave.estabelecimento, TextoNaPosicao(linha, 5, 4));
                int &restantes = e.restantes[chaveNum];
                const QString existente = NumeroExistente(registro.chave, registro.instrumento);
                if (existente.isEmpty()) {
                    Estado::Bloco &bloco = e.blocos[chaveNum];
                    if (bloco.proximo >= bloco.fim) {
                        if (!e.numeracao) {
                            e.numeracao.emplace();
                            e.numeracao->attach(m_banco);
                        }
                        const int n = qMax(1, restantes);
                        bloco.proximo = domain::ReservarSequenciais(*e.numeracao, registro.chave.estabelecimento,
                                                                    TextoNaPosicao(linha, 5, 4), n);
                        bloco.fim = bloco.proximo + n;
                        e.tirados[chaveNum].append(bloco);
                    }
                    numero = QString::number(bloco.proximo++);
                    ImportarAtendimento(linha, registro, numero);
                    atual = registro.chave;
                    aposExistente = false;
                    ++r.registros;
                } else {
                    listagem.escrever(e.desteArquivo(chaveNum, existente) ? linhaRepetido(registro.chave)
                                                                          : linhaJaExiste(registro.chave));
                    atual = {};
                    aposExistente = true;
                }
                --restantes;
            } else if (t == QLatin1String("05") || t == QLatin1String("16")) {
                const AcaoLida acao = LerAcao(linha);
                if (!AcaoDoRegistro(atual, acao.chave)) {
                    // The actions of a record already here go with it; any other stray line is refused.
                    if (aposExistente)
                        continue;
                    throw LinhaRecusadaErro{leitor.numero(), linha,
                                            QStringLiteral("ação que não pertence ao atendimento anterior")};
                }
                const bool admitida =
                    m_referencias->documentoProcedimento(acao.instrumento, acao.procedimento) == QLatin1String("0");
                if (admitida) {
                    ImportarAcao(acao, numero);
                    ++r.acoes;
                } else {
                    listagem.escrever(linhaNaoPermitido(atual, linha));
                }
            }
            progresso.avancar(leitor.numero());
        }
        if (mudou())
            throw ArquivoMudouErro{};
        if (!listagem.colocar())
            throw std::runtime_error("listagem");
        work.commit();
    } catch (const ArquivoMudouErro &) {
        r = {};
        r.recusar(MensagemArquivoMudou(arquivo), ArquivoMudou);
        return r;
    } catch (const LinhaRecusadaErro &x) {
        r = {};
        if (mudou()) {
            r.recusar(MensagemArquivoMudou(arquivo), ArquivoMudou);
            return r;
        }
        r.recusar(MensagemErroLinha(x.numero, x.linha), LinhaRecusada);
        r.linha = x.numero;
        r.detalhe = x.motivo;
        return r;
    } catch (const base::Interrompido &) {
        r = {};
        r.falhar(base::Interrompido::texto(), FalhaNaImportacao);
        return r;
    } catch (const db::DbError &x) {
        const qint64 n = leitor.numero();
        r = {};
        if (mudou()) {
            r.recusar(MensagemArquivoMudou(arquivo), ArquivoMudou);
            return r;
        }
        r.falhar(domain::AtendimentoRepetido(x) ? MensagemImportadoPorOutroPosto(n) : MensagemErroLinha(n, linha),
                 FalhaNaImportacao);
        r.linha = n;
        r.detalhe = x.text();
        return r;
    } catch (const std::exception &) {
        r = {};
        const QString texto = QStringLiteral("NÃO FOI POSSÍVEL GRAVAR A LISTAGEM ") + NomeListagemErros(arquivo) + u'.';
        if (listagem.recusado())
            r.recusar(texto, FalhaNaImportacao);
        else
            r.falhar(texto, FalhaNaImportacao);
        r.detalhe = listagem.erro();
        return r;
    }

    r.listados = listagem.itens();
    if (r.listados > 0)
        r.listagem = NomeListagemErros(arquivo);
    const bool listagemNoLugar = listagem.confirmar();
    progresso.avancar(conf.linhas, {}, true);
    r.concluir();
    if (!listagemNoLugar)
        base::MsgErro(m_n, QStringLiteral("A listagem ") + NomeListagemErros(arquivo)
                               + QStringLiteral(" não pôde ser gravada; o arquivo foi importado."));
    if (r.listados > 0)
        base::MsgErro(m_n, MensagemNaoImportados(r.listagem));
    else
        base::MsgAviso(m_n, kMsgImportado);
    return r;
}

}  // namespace exchange

/*
 * Searches, pages through, validates, saves and deletes the patients of CADCNS. LerPacientes and
 * ContarPacientes share one optional search condition built by condicao, so a page and its count
 * cover the same matches. Each row read carries its RDB$DB_KEY in Paciente::linha. GravarPaciente
 * and ExcluirPaciente bind that key back with the CNS and CPF as read, so a change or delete
 * reaches the row only while those still match. When no row is affected, the result is the
 * modified-by-another-user refusal. Writes run inside one database work and turn database errors
 * into a base::Resultado with an operator text and a code.
 */
#include "core/registry/PatientRegistry.h"

#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/CareRecordStore.h"
#include "core/domain/ValueRules.h"

namespace registry {
namespace {

using domain::kCnsZerado;
using domain::kCpfZerado;

// The order of these columns is the order of the indices LerPacientes reads, from 0 for the row
// key to 21 for FL_SITUACAO_RUA; adding or moving one means changing both.
const QString kColunas = QStringLiteral(
    "RDB$DB_KEY, CNS, CPF, NOME, SEXO, DTNASC, NACIONALIDADE, RACA, ETNIA, CEP, IBGE, MAEPCN, NMRES, "
    "CO_CDN_IT_LOGRADOURO, LOGPCN, NUMPCN, CPLPCN, DS_BAIRRO, TEL_CEL, TEL_RES, DS_EMAIL, FL_SITUACAO_RUA");

QString nomeDaColuna(ColunaPesquisa coluna)
{
    // Nome, and any value outside the listed ones, searches by NOME.
    switch (coluna) {
    case ColunaPesquisa::Cpf: return QStringLiteral("CPF");
    case ColunaPesquisa::Cns: return QStringLiteral("CNS");
    case ColunaPesquisa::Nome: break;
    }
    return QStringLiteral("NOME");
}

// The search condition and its parameter; empty for an empty text. The
// column takes the Portuguese collation that ignores accents and case, as the
// lookups compare descriptions, and the text loses its accents the same way
// the typed search always did.
QString condicao(ColunaPesquisa coluna, const QString &texto, QList<db::Param> &params)
{
    // A text that is empty or only spaces gives no condition and no parameter, so every patient
    // matches.
    const QString t = domain::RemoverAcentosMaiusculas(texto).trimmed();
    if (t.isEmpty())
        return {};
    params.append({QStringLiteral("vTEXTO"), t});
    return QStringLiteral(" WHERE ") + domain::SemAcentosNoBanco(nomeDaColuna(coluna))
           + QStringLiteral(" CONTAINING :vTEXTO");
}

// The row's identity as the statements bind it back: the key's bytes as
// Windows-1252 text, which keeps every byte.
QString textoDaLinha(const QByteArray &linha) { return win1252::decode(linha); }

// Empty text, spaces or only zeros count as no document: "" and "000 " do, "0001" does not.
bool documentoVazio(const QString &documento)
{
    for (QChar ch : documento.trimmed())
        if (ch != u'0')
            return false;
    return true;
}

// A date such as "  /  /    " has no digit and counts as not filled in.
bool temDigito(const QString &texto)
{
    for (QChar ch : texto)
        if (ch.isDigit())
            return true;
    return false;
}

// An empty text is stored as NULL rather than as an empty string.
db::Value textoOuNulo(const QString &texto) { return texto.isEmpty() ? db::Value() : db::Value(texto); }

// The columns an insert and a change both write, in stored forms.
QList<db::Param> valores(const Paciente &p)
{
    // A birth date without any digit is stored as NULL; otherwise DataParaAnoMesDia gives its
    // stored form. IBGE is NULL when empty, the CEP loses its punctuation, and both documents take
    // their canonical forms.
    const QString nascimento = p.dtNasc.trimmed();
    return {
        {QStringLiteral("vCNS"), domain::CnsCanonico(p.cns)},
        {QStringLiteral("vCPF"), domain::CpfCanonico(p.cpf)},
        {QStringLiteral("vNOME"), p.nome.trimmed()},
        {QStringLiteral("vMAE"), p.mae.trimmed()},
        {QStringLiteral("vLOGR"), p.logradouro.trimmed()},
        {QStringLiteral("vNUM"), p.numero.trimmed()},
        {QStringLiteral("vCOMPL"), p.complemento.trimmed()},
        {QStringLiteral("vRESP"), p.responsavel.trimmed()},
        {QStringLiteral("vETN"), p.etnia.trimmed()},
        {QStringLiteral("vNAC"), p.nacionalidade.trimmed()},
        {QStringLiteral("vNASC"),
         textoOuNulo(temDigito(nascimento) ? domain::DataParaAnoMesDia(nascimento) : QString())},
        {QStringLiteral("vSEXO"), p.sexo.trimmed()},
        {QStringLiteral("vRACA"), p.raca.trimmed()},
        {QStringLiteral("vIBGE"), textoOuNulo(p.ibge.trimmed())},
        {QStringLiteral("vCEP"), domain::RetirarPontuacao(p.cep).trimmed()},
        {QStringLiteral("vBAIRRO"), p.bairro.trimmed()},
        {QStringLiteral("vCODLOG"), p.tipoLogradouro.trimmed()},
        {QStringLiteral("vEMAIL"), p.email.trimmed()},
        {QStringLiteral("vCEL"), p.telCel.trimmed()},
        {QStringLiteral("vRES"), p.telRes.trimmed()},
        {QStringLiteral("vRUA"), p.situacaoRua.trimmed()},
    };
}

// The row as it was read, so that a change or a delete reaches it only while
// its documents are still the ones read: a NULL CPF (rows from before the CPF
// column) compares as an empty one.
const QString kMesmaLinha =
    QStringLiteral(" WHERE RDB$DB_KEY = :vLINHA AND CNS = :vCNS_ANTERIOR AND COALESCE(CPF, '') = :vCPF_ANTERIOR");

// The documents are bound as they were read, not in canonical form, because kMesmaLinha compares
// them with the stored values.
void identidade(const QByteArray &linha, const Paciente &lido, QList<db::Param> &params)
{
    params.append({QStringLiteral("vLINHA"), textoDaLinha(linha)});
    params.append({QStringLiteral("vCNS_ANTERIOR"), lido.cns});
    params.append({QStringLiteral("vCPF_ANTERIOR"), lido.cpf});
}

base::Resultado falhaAoGravar(const db::DbError &e)
{
    // Each class from ClassificarErroBanco picks a text and a code; any other class gives the
    // generic update text with PacienteErroBanco.
    const int classe = db::ClassificarErroBanco(e);
    switch (classe) {
    case 0: return base::Resultado::Falhou(QStringLiteral("INFORMAÇÕES OBRIGATÓRIAS NÃO FORAM PREENCHIDAS!"), 0);
    case 1: return base::Resultado::Falhou(kMsgJaCadastrado, PacienteDuplicado);
    case 2: return base::Resultado::Falhou(QStringLiteral("NÃO FOI POSSÍVEL EXCLUIR O REGISTRO!"), 2);
    case 3: return base::Resultado::Falhou(kMsgModificado, PacienteModificado);
    default: break;
    }
    return base::Resultado::Falhou(QStringLiteral("ERRO AO ATUALIZAR DADOS DO PACIENTE!"), PacienteErroBanco);
}

// The delete's own texts for the same classes, as the operator has always read them.
base::Resultado falhaAoExcluir(const db::DbError &e)
{
    // The same classes map to the same codes as in falhaAoGravar, but with the delete's own texts.
    const int classe = db::ClassificarErroBanco(e);
    switch (classe) {
    case 0: return base::Resultado::Falhou(QStringLiteral("INFORMAÇÕES OBRIGATÓRIAS NÃO FORAM PREENCHIDAS!"), 0);
    case 1: return base::Resultado::Falhou(QStringLiteral("PACIENTE JÁ CADASTRADA!"), PacienteDuplicado);
    case 2:
        return base::Resultado::Falhou(
            QStringLiteral("NÃO FOI POSSÍVEL EXCLUIR O REGISTRO!\r\nPOIS ESTÁ VINCLUADO A OUTRO DADO."), 2);
    case 3:
        return base::Resultado::Falhou(QStringLiteral("O REGITRO FOI MODIFICADO OU ALTERADO POR OUTRO USUÁRIO!\r\n"
                                                      "O SISTEMA ATUALIZARÁ OS DADOS PARA POSSÍVEL CORREÇÃO."),
                                       PacienteModificado);
    default: break;
    }
    return base::Resultado::Falhou(QStringLiteral("HOUVE UM ERRO QUE NÃO FOI PREVISTO PELO SISTEMA!"),
                                   PacienteErroBanco);
}

}  // namespace

ColunaPesquisa ColunaDoItem(const QString &item)
{
    // The item is trimmed and upper-cased, so " cpf " selects Cpf; any other item, including an
    // empty one, searches by name.
    const QString t = item.trimmed().toUpper();
    if (t == QLatin1String("CPF"))
        return ColunaPesquisa::Cpf;
    if (t == QLatin1String("CNS"))
        return ColunaPesquisa::Cns;
    return ColunaPesquisa::Nome;
}

QList<Paciente> LerPacientes(db::Connection &c, ColunaPesquisa coluna, const QString &texto, qint64 inicio,
                             int quantidade)
{
    // A page of no rows returns empty without querying.
    if (quantidade <= 0)
        return {};
    // ROWS counts from 1 and includes both ends: inicio 0 and quantidade 50 give rows 1 to 50, and
    // inicio 50 gives 51 to 100; a negative inicio counts as 0.
    const qint64 de = qMax<qint64>(0, inicio) + 1;
    QList<db::Param> params;
    const QString onde = condicao(coluna, texto, params);
    params.append({QStringLiteral("vDE"), de});
    params.append({QStringLiteral("vATE"), de + quantidade - 1});
    // Ordered by the column alone, so the engine walks its index and stops at
    // the screen instead of sorting every match; the index keeps equal values
    // in row order, so screens read one after another neither repeat nor skip
    // a patient.
    db::Comando s(c, QStringLiteral("SELECT ") + kColunas + QStringLiteral(" FROM CADCNS") + onde
                         + QStringLiteral(" ORDER BY ") + nomeDaColuna(coluna) + QStringLiteral(" ROWS :vDE TO :vATE"));
    s->bind(params).execute();
    QList<Paciente> out;
    while (s->next()) {
        const db::Statement &r = *s;
        Paciente p;
        // The key is kept as raw bytes; textoDaLinha turns it into text only when it is bound
        // back.
        p.linha = r.bytes(0).toByteArray();
        p.cns = r.text(1);
        p.cpf = r.text(2);
        p.nome = r.text(3);
        p.sexo = r.text(4);
        p.dtNasc = r.text(5);
        p.nacionalidade = r.text(6);
        p.raca = r.text(7);
        p.etnia = r.text(8);
        p.cep = r.text(9);
        p.ibge = r.text(10);
        p.mae = r.text(11);
        p.responsavel = r.text(12);
        p.tipoLogradouro = r.text(13);
        p.logradouro = r.text(14);
        p.numero = r.text(15);
        p.complemento = r.text(16);
        p.bairro = r.text(17);
        p.telCel = r.text(18);
        p.telRes = r.text(19);
        p.email = r.text(20);
        p.situacaoRua = r.text(21);
        out.append(p);
    }
    return out;
}

qint64 ContarPacientes(db::Connection &c, ColunaPesquisa coluna, const QString &texto)
{
    QList<db::Param> params;
    const QString onde = condicao(coluna, texto, params);
    db::Comando s(c, QStringLiteral("SELECT COUNT(*) FROM CADCNS") + onde);
    s->bind(params).execute();
    // An empty result counts as zero.
    return s->next() ? s->integer(0) : 0;
}

Faltas ValidarObrigatorios(const Paciente &p)
{
    Faltas f;
    // Each missing field adds a numbered line and becomes ultimo: with no documents and no name,
    // the lines are "01) CPF NÃO PREENCHIDO" and "02) NOME NÃO PREENCHIDO", and ultimo is Nome.
    auto faltou = [&f](CampoPaciente campo, const char *texto) {
        f.linhas << QString::number(f.linhas.size() + 1).rightJustified(2, u'0') + QStringLiteral(") ")
                        + QString::fromUtf8(texto);
        f.ultimo = campo;
    };
    // The CPF line appears only when neither CPF nor CNS is given; either one alone is enough.
    if (documentoVazio(p.cpf) && documentoVazio(p.cns))
        faltou(CampoPaciente::Cpf, "CPF NÃO PREENCHIDO");
    if (p.nome.trimmed().isEmpty())
        faltou(CampoPaciente::Nome, "NOME NÃO PREENCHIDO");
    if (p.sexo.trimmed().isEmpty())
        faltou(CampoPaciente::Sexo, "SEXO NÃO PREENCHIDO");
    if (!temDigito(p.dtNasc))
        faltou(CampoPaciente::Nascimento, "DATA DE NASCIMENTO NÃO PREENCHIDA");
    return f;
}

base::Resultado GravarPaciente(db::Connection &c, const Paciente &p, const Paciente &anterior)
{
    // The window lists what is missing before it saves; a caller that did not
    // gets the required-fields text and nothing is stored.
    if (!ValidarObrigatorios(p).vazia())
        return base::Resultado::Recusado(QStringLiteral("INFORMAÇÕES OBRIGATÓRIAS NÃO FORAM PREENCHIDAS!"), 0);
    // A patient without a row key is inserted; one with a key updates that row.
    const bool novo = p.linha.isEmpty();
    const QString cns = domain::CnsCanonico(p.cns), cpf = domain::CpfCanonico(p.cpf);
    if (!novo) {
        // A change may not clear a document the row had: a non-empty CNS or CPF as read that is
        // now in its zeroed form is refused before any database work.
        if (!documentoVazio(anterior.cns) && cns == kCnsZerado)
            return base::Resultado::Recusado(kMsgCnsApagado, DocumentoApagado);
        if (!documentoVazio(anterior.cpf) && cpf == kCpfZerado)
            return base::Resultado::Recusado(kMsgCpfApagado, DocumentoApagado);
    }
    try {
        db::Work work(c);
        // This call runs inside the same work, before the duplicate check and any write.
        domain::TravarCadastroPacientes(c);
        // A change is checked only for the documents it gives: rows that
        // already shared one (from before this check) can still be edited.
        const QString cnsNovo = (novo || cns != domain::CnsCanonico(anterior.cns)) ? cns : QString();
        const QString cpfNovo = (novo || cpf != domain::CpfCanonico(anterior.cpf)) ? cpf : QString();
        // p.linha is passed with the documents, so the row being edited is not counted as another
        // patient; for a new patient it is empty.
        if (domain::OutroPacienteComDocumento(c, cnsNovo, cpfNovo, p.linha))
            return base::Resultado::Recusado(kMsgJaCadastrado, PacienteDuplicado);
        QList<db::Param> params = valores(p);
        if (novo) {
            db::Comando s(c, QStringLiteral(
                                 "INSERT INTO CADCNS (CNS, NOME, MAEPCN, LOGPCN, NUMPCN, CPLPCN, NMRES, ETNIA, "
                                 "NACIONALIDADE, DTNASC, SEXO, RACA, IBGE, CEP, DS_BAIRRO, CO_CDN_IT_LOGRADOURO, "
                                 "DS_EMAIL, TEL_CEL, TEL_RES, FL_SITUACAO_RUA, CPF) VALUES (:vCNS, :vNOME, :vMAE, "
                                 ":vLOGR, :vNUM, :vCOMPL, :vRESP, :vETN, :vNAC, :vNASC, :vSEXO, :vRACA, :vIBGE, :vCEP, "
                                 ":vBAIRRO, :vCODLOG, :vEMAIL, :vCEL, :vRES, :vRUA, :vCPF)"));
            s->bind(params).execute();
        } else {
            identidade(p.linha, anterior, params);
            db::Comando s(c, QStringLiteral("UPDATE CADCNS SET CNS = :vCNS, NOME = :vNOME, MAEPCN = :vMAE, "
                                            "LOGPCN = :vLOGR, NUMPCN = :vNUM, CPLPCN = :vCOMPL, NMRES = :vRESP, "
                                            "ETNIA = :vETN, NACIONALIDADE = :vNAC, DTNASC = :vNASC, SEXO = :vSEXO, "
                                            "RACA = :vRACA, IBGE = :vIBGE, CEP = :vCEP, DS_BAIRRO = :vBAIRRO, "
                                            "CO_CDN_IT_LOGRADOURO = :vCODLOG, DS_EMAIL = :vEMAIL, TEL_CEL = :vCEL, "
                                            "TEL_RES = :vRES, FL_SITUACAO_RUA = :vRUA, CPF = :vCPF")
                                 + kMesmaLinha);
            s->bind(params).execute();
            // No row affected means the key, CNS or CPF no longer match what was read; returning
            // before the commit leaves the row as it is.
            if (s->affectedRows() == 0)
                return base::Resultado::Recusado(kMsgModificado, PacienteModificado);
        }
        work.commit();
        return base::Resultado::Concluido(kMsgConcluido);
    } catch (const db::DbError &e) {
        return falhaAoGravar(e);
    }
}

bool PacienteTemAtendimento(db::Connection &c, const Paciente &p)
{
    // Only documents not in their zeroed forms are searched: with a zeroed CNS and a real CPF the
    // condition is the CPF alone, and with both zeroed no query runs and the result is false.
    const QString cns = domain::CnsCanonico(p.cns), cpf = domain::CpfCanonico(p.cpf);
    QStringList documentos;
    QList<db::Param> params;
    if (cns != kCnsZerado) {
        documentos << QStringLiteral("CO_CNS_PACIENTE = :vCNS");
        params.append({QStringLiteral("vCNS"), cns});
    }
    if (cpf != kCpfZerado) {
        documentos << QStringLiteral("CO_CPF_PACIENTE = :vCPF");
        params.append({QStringLiteral("vCPF"), cpf});
    }
    if (documentos.isEmpty())
        return false;
    db::Comando s(c, QStringLiteral("SELECT 1 FROM S_QOX_AD WHERE ") + documentos.join(QStringLiteral(" OR "))
                         + QStringLiteral(" ROWS 1"));
    s->bind(params).execute();
    return s->next();
}

base::Resultado ExcluirPaciente(db::Connection &c, const Paciente &p)
{
    // A patient never saved has no row to delete.
    if (p.linha.isEmpty())
        return base::Resultado::Recusado(QStringLiteral("NÃO EXISTE REGISTRO PARA SER EXCLUÍDO!"), 0);
    try {
        db::Work work(c);
        // The attendance check runs inside the work and before the delete, so a patient whose CNS
        // or CPF appears in S_QOX_AD is refused.
        if (PacienteTemAtendimento(c, p))
            return base::Resultado::Recusado(
                QStringLiteral("NÃO FOI POSSÍVEL EXCLUIR O REGISTRO!\r\nEXISTE ATENDIMENTO PARA O PACIENTE!"),
                PacienteEmUso);
        QList<db::Param> params;
        // p serves as both the row and its as-read documents, so the delete matches only while the
        // CNS and CPF in p are still those stored.
        identidade(p.linha, p, params);
        db::Comando s(c, QStringLiteral("DELETE FROM CADCNS") + kMesmaLinha);
        s->bind(params).execute();
        if (s->affectedRows() == 0)
            return base::Resultado::Recusado(kMsgModificado, PacienteModificado);
        work.commit();
        return base::Resultado::Concluido();
    } catch (const db::DbError &e) {
        return falhaAoExcluir(e);
    }
}

}  // namespace registry

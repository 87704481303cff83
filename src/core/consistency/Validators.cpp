/*
 * Field-level rules for the patient, the record's admission and exit data, each action and the
 * report. Every method returns 0 when the value passes, or the numeric code of the error row the
 * engine writes. Questions about reference tables go through Referencias, where a lookup answering
 * "0" means accepted, except servicoClassificacao, which accepts an empty answer. The helpers in
 * the anonymous namespace trim text, test for digits and turn dates into "YYYYMMDD" text, so date
 * order is decided by string comparison. A few rules also rewrite their argument or report a side
 * value through a pointer: the cleaned name or number, the CEP's municipality, the admission
 * warning and the authorization skip switch.
 */
#include "core/consistency/Validators.h"

#include "core/domain/ValueRules.h"

namespace consistency {

using namespace domain;

namespace {

// Text made only of blanks counts as empty.
bool vazio(const QString &t) { return t.trimmed().isEmpty(); }

// A whole number written with digits only (blanks around it allowed).
bool numerico(const QString &t)
{
    // " 0123 " passes. "", "12a" and "-1" do not, assuming SomenteDigitos accepts digits only.
    const QString v = t.trimmed();
    return !v.isEmpty() && SomenteDigitos(v);
}

// "000" is zero. An empty string is not, because numerico rejects it.
bool zero(const QString &t) { return numerico(t) && t.trimmed().count(u'0') == t.trimmed().size(); }

bool umDe(const QString &v, std::initializer_list<const char *> opcoes)
{
    // The match is exact and case-sensitive, which is why callers upper-case the value first.
    for (const char *o : opcoes)
        if (v == QLatin1String(o))
            return true;
    return false;
}

// Up to eight characters: "YYYYMMDD"; longer: "DD/MM/YYYY".
QDate lerData(const QString &d) { return d.size() <= 8 ? LerDataAnoMesDia(d) : LerData(d); }

bool dataEmBranco(const QString &d)
{
    const QString t = d.trimmed();
    // The bare masks of an empty date field count as blank.
    return t.isEmpty() || t == QLatin1String("//") || t == QLatin1String("/  /");
}

// A date as "YYYYMMDD" text for ordering, the way the comparisons of the end
// date expect it: a blank date stays "//", which sorts before every date.
QString ordenavel(const QString &d)
{
    const QString t = d.trimmed();
    // "//" sorts before any text starting with a digit, so a blank date compares as earlier than
    // every real date.
    if (dataEmBranco(t))
        return QStringLiteral("//");
    // "05/03/2024" becomes "20240305".
    if (t.size() == 10 && t[2] == u'/' && t[5] == u'/')
        return t.mid(6, 4) + t.mid(3, 2) + t.left(2);
    const QString c = DataParaAnoMesDia(t);
    // If DataParaAnoMesDia cannot convert the text, the trimmed text is returned unchanged and
    // compared as it stands.
    return c.isEmpty() ? t : c;
}

bool cnsAceito(const QString &cns) { return numerico(cns) && CnsValido(cns.trimmed()); }

}  // namespace

// --- ClsPaciente -----------------------------------------------------------------

int ClsPaciente::ValidarCns(const QString &cns) const { return cnsAceito(cns) ? 0 : 1; }

int ClsPaciente::ValidarCpf(const QString &cpf) const { return numerico(cpf) && CpfValido(cpf.trimmed()) ? 0 : 1; }

int ClsPaciente::ValidarNome(const QString &nome) const { return vazio(nome) ? 2 : 0; }

// The value is not trimmed, so "m" passes but " M" fails.
int ClsPaciente::ValidarSexo(const QString &sexo) const { return umDe(sexo.toUpper(), {"M", "F", "I"}) ? 0 : 3; }

int ClsPaciente::ValidarDataNascimento(const QString &nascimento, const QString &inicio,
                                       const QString &competencia) const
{
    const QDate b = lerData(nascimento.trimmed());
    // A date that cannot be read, or a year before 1900, fails.
    if (!b.isValid() || b.year() < 1900)
        return 4;
    // A birth of 15/06/2024 gives "202406", and a work month of "202405" sorts below it, so the
    // result is 4.
    if (competencia.trimmed() < b.toString(QStringLiteral("yyyyMM")))
        return 4;  // born after the work month
    const QDate s = lerData(inicio.trimmed());
    // The start date is compared only when it can be read, so an unreadable start does not fail
    // this rule.
    if (s.isValid() && b > s)
        return 4;
    return 0;
}

int ClsPaciente::ValidarNacionalidade(Referencias &ref, const QString &nacionalidade, const QString &competencia) const
{
    // A code with non-digits fails without querying the database.
    if (!numerico(nacionalidade))
        return 6;
    return ref.nacionalidade(nacionalidade, competencia) == QLatin1String("0") ? 0 : 6;
}

int ClsPaciente::ValidarRacaCor(const QString &racaCor, const QString &competenciaMovimento) const
{
    if (!numerico(racaCor))
        return 7;
    // Leading zeros are accepted: "05" reads as 5.
    const qint64 n = racaCor.trimmed().toLongLong();
    const bool basica = n >= 1 && n <= 5;
    // "Sem informação" (99) was accepted until April 2023.
    if (competenciaMovimento.trimmed() < QLatin1String("202304"))
        return basica || n == 99 ? 0 : 7;
    return basica ? 0 : 7;
}

int ClsPaciente::ValidarEtnia(Referencias &ref, const QString &etnia, const QString &racaCor,
                              const QString &nacionalidade) const
{
    // The lookup is always made with the fixed competência "201010", so the record's month plays
    // no part and equal code triples share one kept answer. The ethnicity is not tested for digits
    // before the lookup.
    return ref.etnia(etnia, QStringLiteral("201010"), racaCor, nacionalidade) == QLatin1String("0") ? 0 : 8;
}

int ClsPaciente::ValidarCep(Referencias &ref, const QString &cep, QString *municipio) const
{
    const QString d = RetirarMascaraCep(cep.trimmed()).trimmed();
    // Once the mask is removed, an all-zero or non-numeric CEP fails without any lookup.
    if (!numerico(d) || zero(d))
        return 13;
    const std::optional<QString> m = ref.cep(d);
    if (!m)
        return 13;
    // The municipality is written only when the CEP is found and the caller passed a pointer.
    if (municipio)
        *municipio = *m;
    return 0;
}

int ClsPaciente::ValidarNomeMae(QString &nomeMae) const
{
    // The caller's string receives the cleaned name even when the rule fails.
    nomeMae = RemoverCaracteresEspeciais(nomeMae);
    return vazio(nomeMae) ? 9 : 0;
}

int ClsPaciente::ValidarLogradouro(const QString &logradouro) const { return vazio(logradouro) ? 11 : 0; }

int ClsPaciente::ValidarNumeroLogradouro(QString &numero) const
{
    // This rule never fails. It only cleans the caller's value in place.
    numero = RemoverCaracteresEspeciais(numero);
    return 0;
}

int ClsPaciente::ValidarTelefones(const QString &celular, const QString &residencial) const
{
    // The rule fails only when both numbers are empty.
    return vazio(celular) && vazio(residencial) ? 17 : 0;
}

int ClsPaciente::ValidarBairro(const QString &bairro, const QString &competenciaMovimento) const
{
    // The rule applies only from movement competência "201306" onward.
    return competenciaMovimento.trimmed() > QLatin1String("201305") && vazio(bairro) ? 27 : 0;
}

int ClsPaciente::ValidarCoberturaEsf(const QString &flag) const { return umDe(flag.toUpper(), {"S", "N"}) ? 0 : 73; }

int ClsPaciente::ValidarSituacaoRua(const QString &flag) const { return umDe(flag.toUpper(), {"S", "N"}) ? 0 : 80; }

int ClsPaciente::ValidarLocalRealizacao(const QString &local) const
{
    // Unlike the S/N flags, this value is trimmed before the match.
    return umDe(local.toUpper().trimmed(), {"C", "T"}) ? 0 : 83;
}

int ClsPaciente::ValidarNomeResponsavel(const QString &nome) const { return TextoVazio(nome.trimmed()) ? 10 : 0; }

int ClsPaciente::ValidarComplemento(const QString &) const { return 0; }

// --- ClsAutorizacao ----------------------------------------------------------------

int ClsAutorizacao::ValidarEstabelecimento(const QString &codigo) const
{
    const QString c = codigo.trimmed();
    // Non-digits, all zeros or a code that fails CodigoEstabelecimentoValido each give 43.
    if (!numerico(c) || zero(c) || !CodigoEstabelecimentoValido(c))
        return 43;
    return 0;
}

int ClsAutorizacao::ValidarDataAdmissao(const QString &inicio, const QString &competencia,
                                        const QString &competenciaMovimento, bool *avisar) const
{
    // A start of "10/07/2024" gives "202407". Under movement "202406" the result is 20.
    const QString mes = DataParaAnoMesDia(inicio.trimmed()).left(6);
    if (mes > competenciaMovimento.trimmed())
        return 20;
    if (avisar)
        *avisar = mes > competencia.trimmed();
    return 0;
}

int ClsAutorizacao::ValidarOrigem(Referencias &ref, const QString &origem, const QString &instrumento) const
{
    if (!numerico(origem))
        return 71;
    return ref.origem(origem, instrumento) == QLatin1String("0") ? 0 : 71;
}

int ClsAutorizacao::ValidarEstabelecimentoEsf(const QString &codigo) const
{
    const QString c = codigo.trimmed();
    if (!numerico(c) || zero(c) || !CodigoEstabelecimentoValido(c))
        return 74;
    return 0;
}

int ClsAutorizacao::ValidarDestino(Referencias &ref, const QString &destino, const QString &instrumento) const
{
    if (!numerico(destino))
        return 70;
    return ref.destino(destino, instrumento) == QLatin1String("0") ? 0 : 70;
}

int ClsAutorizacao::ValidarDataConclusao(const QString &fim, const QString &inicio, const QString &competencia,
                                         const QString &realizacaoMaxima) const
{
    const QString t = fim.trimmed();
    // An end date that is empty, or that sorts before the start, becomes a candidate 72. The two
    // 84 tests below take precedence over it.
    int candidato = t.isEmpty() || fim == QLatin1String("/  /") ? 72 : 0;
    const QString e = ordenavel(fim);
    if (e < ordenavel(inicio))
        candidato = 72;
    // A blank end ("//") sorts below any non-empty realizacaoMaxima that starts with a digit, so
    // it returns 84 here rather than 72.
    if (e < realizacaoMaxima.trimmed())
        return 84;
    const QString w = competencia.trimmed();
    // End "30/04/2024" ("20240430") with competência "202406": "04" < "06" and the years match, so
    // the result is 84. A blank "//" has no year and is skipped here.
    if (e.mid(4, 2) < w.mid(4, 2) && e.left(4) == w.left(4))
        return 84;  // ended in an earlier month of the work month's year
    return candidato;
}

int ClsAutorizacao::ValidarTipoLogradouro(Referencias &ref, const QString &tipo) const
{
    if (!numerico(tipo))
        return 26;
    return ref.tipoLogradouro(tipo) == QLatin1String("0") ? 0 : 26;
}

int ClsAutorizacao::ValidarDataRealizacao(const QString &realizacao, const QString &competencia, const QString &inicio,
                                          const QString &fim) const
{
    // The order of failures is: blank or unreadable (75), month (76), before the start (77), after
    // a given end (85).
    if (dataEmBranco(realizacao))
        return 75;
    const QString r = ordenavel(realizacao);
    if (!LerDataAnoMesDia(r).isValid())
        return 75;
    if (r.mid(4, 2) != competencia.trimmed().mid(4, 2))
        return 76;  // the month only: the year is not compared
    if (r < ordenavel(inicio))
        return 77;
    // With no end date recorded, there is no upper bound.
    if (!dataEmBranco(fim) && r > ordenavel(fim))
        return 85;
    return 0;
}

int ClsAutorizacao::ValidarCnsProfissional(const QString &cns) const { return cnsAceito(cns) ? 0 : 44; }

// --- ClsProcedimento ---------------------------------------------------------------

int ClsProcedimento::ValidarServicoClassificacao(Referencias &ref, const QString &instrumento,
                                                 const QString &competencia, const QString &procedimento,
                                                 const QString &servico, const QString &classificacao) const
{
    if (vazio(procedimento))
        return 120;
    // For this lookup an empty answer means accepted, and any returned text fails.
    return ref.servicoClassificacao(instrumento, competencia, procedimento, servico, classificacao).isEmpty() ? 0 : 120;
}

int ClsProcedimento::ValidarCnsProfissionalPaciente(const QString &cnsProfissional, const QString &cnsPaciente) const
{
    // A patient CNS whose canonical form equals kCnsZerado is accepted. The patient CNS is checked
    // first, then the professional's, then whether the two are equal (compared trimmed).
    if (CnsCanonico(cnsPaciente) != kCnsZerado && !cnsAceito(cnsPaciente))
        return 1;
    if (!cnsAceito(cnsProfissional))
        return 44;
    if (cnsProfissional.trimmed() == cnsPaciente.trimmed())
        return 15;
    return 0;
}

int ClsProcedimento::ValidarProcedimento(Referencias &ref, const QString &procedimento,
                                         const ContextoProcedimento &ctx) const
{
    if (vazio(procedimento))
        return 98;
    const QString p = procedimento.trimmed();
    // A "1" from the document lookup rejects the procedure with 119 before its digit or code is
    // even checked.
    if (ref.documentoProcedimento(ctx.instrumento, p) == QLatin1String("1"))
        return 119;
    // The first failing check decides the code, so at most one code comes back.
    if (ConsistirDigitoProcedimento(p) != QLatin1String("0"))
        return 98;
    if (ConsistirCodigoProcedimento(p) != QLatin1String("0"))
        return 106;
    if (ref.sexoProcedimento(p, ctx.sexo) != QLatin1String("0"))
        return 108;
    if (ref.idadeProcedimento(ctx.idade, p) != QLatin1String("0"))
        return 109;
    if (ctx.instrumento.trimmed() == QLatin1String("PSI")) {
        // Only for PSI, each pair list is checked against the record's other actions, type "01"
        // first and then "98", and the first failing one returns its code.
        for (const auto &[tipo, codigo] : {std::pair{"01", 121}, std::pair{"98", 130}}) {
            const QString t = QString::fromLatin1(tipo);
            const QString r = CompatibilidadeAcoesPsi(p, t, ctx.outrasAcoes, [&](const QString &a, const QString &b) {
                return ref.parListado(ctx.competencia, t, a, b);
            });
            if (r != QLatin1String("0"))
                return codigo;
        }
    }
    return 0;
}

int ClsProcedimento::ValidarCbo(Referencias &ref, const QString &cbo, const QString &procedimento,
                                const QString &competencia) const
{
    if (vazio(procedimento))
        return 93;
    const QString r = ref.cboProcedimento(cbo, procedimento.trimmed().left(9), competencia);
    // Only the answers "093" and "099" fail. Any other answer passes.
    if (r == QLatin1String("093"))
        return 93;
    if (r == QLatin1String("099"))
        return 99;
    return 0;
}

int ClsProcedimento::ValidarAutorizacaoAcao(Referencias &ref, const QString &procedimento, const QString &numero,
                                            const QString &competencia, const ChaveAtendimento &registro,
                                            bool *pular) const
{
    // The procedure needs an authorization when this lookup answers "0".
    const bool exige = ref.exigeAutorizacao(procedimento) == QLatin1String("0");
    const QString n = numero.trimmed();
    if (!exige)
        return n.isEmpty() ? 0 : 125;
    if (n.isEmpty())
        return 122;
    // Well-formedness (digits only and no complaint from ConsistirNumeroAutorizacao) is tested
    // before the switch, so a bad number fails even when the skip is on.
    if (!SomenteDigitos(n) || !ConsistirNumeroAutorizacao(n, competencia).isEmpty())
        return 123;
    if (pular) {
        // The switch is reset as soon as it is read, so it skips the range and usage tests for one
        // call only.
        const bool saltar = *pular;
        *pular = false;
        if (saltar)
            return 0;
    }
    // Inside an issued range fails at once, and the usage query runs only when the number is
    // outside every range.
    return ref.numeroEmFaixa(n) || ref.autorizacaoUtilizada(n, registro) ? 124 : 0;
}

// --- ClsLaudoGeral -------------------------------------------------------------------

int ClsLaudoGeral::ValidarCidCausas(Referencias &ref, const QString &cid, const QString &competencia,
                                    const QString &sexo) const
{
    // Both the causes CID and the secondary CIDs use the non-topographic lookup with no procedure,
    // and both fail with 118.
    return ref.cid(cid, competencia, {}, sexo, false) == QLatin1String("0") ? 0 : 118;
}

int ClsLaudoGeral::ValidarCidSecundario(Referencias &ref, const QString &cid, const QString &competencia,
                                        const QString &sexo) const
{
    return ref.cid(cid, competencia, {}, sexo, false) == QLatin1String("0") ? 0 : 118;
}

int ClsLaudoGeral::ValidarCidPrincipal(Referencias &ref, const QString &cid, const QString &competencia,
                                       const QString &procedimento, const QString &sexo) const
{
    if (vazio(procedimento))
        return !vazio(cid) && ref.cid(cid, competencia, {}, sexo, false) == QLatin1String("0") ? 0 : 141;
    const QString r = ref.cid(cid, competencia, procedimento, sexo, true);
    if (r == QLatin1String("0"))
        return 0;
    // The lookup's "190" answer is passed through as code 190. Any other non-"0" answer becomes
    // 141.
    return r == QLatin1String("190") ? 190 : 141;
}

int ClsLaudoGeral::ValidarEquipe(Referencias &ref, const ConsultaEquipe &consulta) const
{
    // Before 201508 the team is identified by sequence and area, and from then on by INE. An
    // all-zero identifier fails with 78 before the lookup.
    if (consulta.competencia.trimmed() < QLatin1String("201508")) {
        if (CompletarComZeros(8, consulta.sequencia) + CompletarComZeros(4, consulta.area)
            == QLatin1String("000000000000"))
            return 78;
    } else if (CompletarComZeros(10, consulta.ine) == QLatin1String("0000000000")) {
        return 78;
    }
    // Passes only when a candidate team kept for this key matches the consulta's date.
    return ref.equipe(consulta).encontrada ? 0 : 78;
}

}  // namespace consistency

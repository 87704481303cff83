#pragma once

#include "core/consistency/References.h"
#include "core/domain/CareRecordKey.h"

#include <QString>
#include <QStringList>

// The field and action rules. Each answers 0 when the value passes, else the
// catalogue code of its failure; a value that should be a number and is not
// answers the rule's own code, never an exception. The entry windows call the
// same rules with the value of the field being left.
namespace consistency {

class ClsPaciente {
public:
    int ValidarCns(const QString &cns) const;
    int ValidarCpf(const QString &cpf) const;
    int ValidarNome(const QString &nome) const;
    int ValidarSexo(const QString &sexo) const;
    // Birth and start dates "DD/MM/YYYY" (up to eight characters: "YYYYMMDD"),
    // competência "YYYYMM".
    int ValidarDataNascimento(const QString &nascimento, const QString &inicio, const QString &competencia) const;
    int ValidarNacionalidade(Referencias &ref, const QString &nacionalidade, const QString &competencia) const;
    int ValidarRacaCor(const QString &racaCor, const QString &competenciaMovimento) const;
    int ValidarEtnia(Referencias &ref, const QString &etnia, const QString &racaCor,
                     const QString &nacionalidade) const;
    // A known postal code gives its municipality.
    int ValidarCep(Referencias &ref, const QString &cep, QString *municipio = nullptr) const;
    // Cleans the name in place before testing it.
    int ValidarNomeMae(QString &nomeMae) const;
    int ValidarLogradouro(const QString &logradouro) const;
    int ValidarNumeroLogradouro(QString &numero) const;
    int ValidarTelefones(const QString &celular, const QString &residencial) const;
    int ValidarBairro(const QString &bairro, const QString &competenciaMovimento) const;
    int ValidarCoberturaEsf(const QString &flag) const;
    int ValidarSituacaoRua(const QString &flag) const;
    int ValidarLocalRealizacao(const QString &local) const;
    int ValidarNomeResponsavel(const QString &nome) const;
    int ValidarComplemento(const QString &complemento) const;
};

class ClsAutorizacao {
public:
    int ValidarEstabelecimento(const QString &codigo) const;
    // Start "DD/MM/YYYY". 0020 when it falls after the processing month; a
    // start after the work month only sets *avisar (a warning, no error).
    int ValidarDataAdmissao(const QString &inicio, const QString &competencia, const QString &competenciaMovimento,
                            bool *avisar = nullptr) const;
    int ValidarOrigem(Referencias &ref, const QString &origem, const QString &instrumento) const;
    int ValidarEstabelecimentoEsf(const QString &codigo) const;
    int ValidarDestino(Referencias &ref, const QString &destino, const QString &instrumento) const;
    // End and start "DD/MM/YYYY" (a blank end is "//"), the latest realization
    // date of the actions "YYYYMMDD".
    int ValidarDataConclusao(const QString &fim, const QString &inicio, const QString &competencia,
                             const QString &realizacaoMaxima) const;
    int ValidarTipoLogradouro(Referencias &ref, const QString &tipo) const;
    // Realization "YYYYMMDD" (as stored) or "DD/MM/YYYY"; start and end "DD/MM/YYYY".
    int ValidarDataRealizacao(const QString &realizacao, const QString &competencia, const QString &inicio,
                              const QString &fim) const;
    int ValidarCnsProfissional(const QString &cns) const;
};

// What the procedure rule needs to know of the record.
struct ContextoProcedimento {
    QString instrumento;
    QString competencia;  // "YYYYMM"
    QString sexo;
    int idade = 0;
    QStringList outrasAcoes;  // the record's other procedures (psychosocial pairs)
};

class ClsProcedimento {
public:
    int ValidarServicoClassificacao(Referencias &ref, const QString &instrumento, const QString &competencia,
                                    const QString &procedimento, const QString &servico,
                                    const QString &classificacao) const;
    // Code and the CNS it names: the professional's for 0044 and 0015, the patient's for 0001.
    int ValidarCnsProfissionalPaciente(const QString &cnsProfissional, const QString &cnsPaciente) const;
    int ValidarProcedimento(Referencias &ref, const QString &procedimento, const ContextoProcedimento &ctx) const;
    int ValidarCbo(Referencias &ref, const QString &cbo, const QString &procedimento, const QString &competencia) const;
    // The record's authorization number for a psychosocial action. *pular is
    // the entry window's one-shot switch that skips the "already used" test;
    // it is cleared whenever that test is reached.
    int ValidarAutorizacaoAcao(Referencias &ref, const QString &procedimento, const QString &numero,
                               const QString &competencia, const domain::ChaveAtendimento &registro,
                               bool *pular = nullptr) const;
};

class ClsLaudoGeral {
public:
    int ValidarCidCausas(Referencias &ref, const QString &cid, const QString &competencia, const QString &sexo) const;
    int ValidarCidSecundario(Referencias &ref, const QString &cid, const QString &competencia,
                             const QString &sexo) const;
    // Without a procedure (the record's CID): validity and sex only. With one
    // (an action's CID): also the procedure's CID list, and 0190 for a CID
    // without topographic fields.
    int ValidarCidPrincipal(Referencias &ref, const QString &cid, const QString &competencia,
                            const QString &procedimento, const QString &sexo) const;
    // The action's team: area and sequence before 201508, the INE from then.
    int ValidarEquipe(Referencias &ref, const domain::ConsultaEquipe &consulta) const;
};

}  // namespace consistency

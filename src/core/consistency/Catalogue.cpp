/*
 * Turns consistency error codes into the text shown to the operator and stored with error rows,
 * and shows that text in dialog boxes. TextoErro decides the text in a fixed order: codes with a
 * special form first, then reserved ranges that get only a prefix, then the static table, and
 * finally a bare fallback for any other code. ObterMensagem appends the checked value in brackets.
 * The MsgCatalogo* methods join the text, a carriage return and a complement, then hand them to
 * the Notifier with a caption, icon and buttons chosen by kind. The only state is the
 * function-local table, built once.
 */
#include "core/consistency/Catalogue.h"

#include "core/base/Notifier.h"

#include <QHash>

namespace consistency {
namespace {

// The table is a function-local static, so it is built on the first call and reused afterwards.
// Its keys are not contiguous. A code that is missing here and is not caught by the switch or the
// ranges in TextoErro gets "Erro." instead.
const QHash<int, QString> &textos()
{
    // Some codes share one text, for example 91 and 111, 96 and 141, and 212 and 252. Codes 17, 92
    // and 99 have no entry here because TextoErro builds their text itself.
    static const QHash<int, QString> t{
        {1, QStringLiteral("CNS/CPF do paciente invalido!")},
        {2, QStringLiteral("Nome do paciente invalido!")},
        {3, QStringLiteral("Sexo do paciente invalido!")},
        {4, QStringLiteral("Data de nascimento do paciente invalida!")},
        {5, QStringLiteral("Municipio do paciente invalido!")},
        {6, QStringLiteral("Nacionalidade do paciente invalida!")},
        {7, QStringLiteral("Raca/Cor do paciente invalida!")},
        {8, QStringLiteral("Etnia do paciente invalida!")},
        {9, QStringLiteral("Nome da mae do paciente invalida!")},
        {10, QStringLiteral("Nome do responsavel do paciente invalido!")},
        {11, QStringLiteral("Endereco do paciente invalido!")},
        {12, QStringLiteral("Numero do endereco do paciente invalido!")},
        {13, QStringLiteral("CEP do paciente invalido, verifique se a tabela de CEP foi importada corretamente!")},
        {14, QStringLiteral("Complemento do paciente invalido!")},
        {15, QStringLiteral("CNS do paciente igual ao do profissional.")},
        {16, QStringLiteral("CNS do paciente igual ao do autorizador.")},
        {18, QStringLiteral("Numero do prontuário inválido")},
        {19, QStringLiteral("Existe atendimento em aberto de açoes que não podem coexistirem")},
        {20, QStringLiteral("Data de admissão maior que apresentação ou diferente do mês de atendimento")},
        {21, QStringLiteral("Mês da Admissão deve ser igual ou superior ao mês 04 (Abril)")},
        {22, QStringLiteral("Mês da Admissão deve ser inferior ou igual ao mês de atendimento")},
        {23, QStringLiteral("continuidade não permitida, tempo máximo de permanência atingido")},
        {24, QStringLiteral("Atendimento subsequente ou anterior não encotrado (ADVERTÊNCIA)")},
        {25, QStringLiteral("Caracter de Atendimento inválido")},
        {26, QStringLiteral("Tipo de Logradouro")},
        {27, QStringLiteral("Bairro é de Preenchimento Obrigatório")},
        {41, QStringLiteral("Numero de javu anterior invalido!")},
        {42, QStringLiteral("Carater de atendimento invalido!")},
        {43, QStringLiteral("QUEX do estabelecimento solicitante de saude invalido!")},
        {44, QStringLiteral("CNS do Profissional inválido!")},
        {45, QStringLiteral("Nome do solicitante invalido!")},
        {46, QStringLiteral("CPF do solicitante invalido!")},
        {47, QStringLiteral("Data da Solicitacao invalida")},
        {48, QStringLiteral("CNS do autorizador invalido!")},
        {49, QStringLiteral("Nome do autorizador invalido!")},
        {50, QStringLiteral("Orgao emissor do autorizador invalido")},
        {51, QStringLiteral("CPF do autorizador invalido!")},
        {52, QStringLiteral("Data da Autorizacao invalida")},
        {53, QStringLiteral("Tipo de JAVU invalido")},
        {54, QStringLiteral("Data de inicio da Autorizacao invalida")},
        {55, QStringLiteral("Data de fim da Autorizacao invalida")},
        {56, QStringLiteral("QUEX do estabelecimento executante de saude invalido")},
        {57, QStringLiteral("CNS ou CPF do autorizador deve ser preenchido!")},
        {58, QStringLiteral("CNS ou CPF do Solicitacao deve ser preenchido!")},
        {60, QStringLiteral("CPF do autorizador igual ao do solicitante")},
        {61, QStringLiteral("CNS do autorizador igual ao do solicitante")},
        {62, QStringLiteral("Municipio não informado!")},
        {63, QStringLiteral("Sigla do órgão emissor inválida")},
        {64, QStringLiteral("Codigo do município do órgão emissor inválido")},
        {65, QStringLiteral("Orgão emissor inválido")},
        {66, QStringLiteral("UF do órgão emissor inválido")},
        {67, QStringLiteral("Numero do quex do órgão emissor inválido")},
        {68, QStringLiteral("Motivo de Saida/Permanência inválido")},
        {69, QStringLiteral("Data de Obito ou Alta inválida")},
        {70, QStringLiteral("Destino do Paciente")},
        {71, QStringLiteral("Origem do Paciente")},
        {72, QStringLiteral("Data de conclusão deve informada")},
        {73, QStringLiteral("Cobertura Estratégia Saúde da Família dever (S ou N)")},
        {74, QStringLiteral("QUEX ESF inválido")},
        {75, QStringLiteral("Data de Realização inválida")},
        {76, QStringLiteral("Mês de realização diferente do mês de apresentação")},
        {77, QStringLiteral("Data de Realização menor que data de admissão")},
        {78, QStringLiteral("Equipe Inválida")},
        {79, QStringLiteral("Acões não Informadas")},
        {80, QStringLiteral("Campo situação de rua deve ser (S ou N)")},
        {81, QStringLiteral("Campo usuário de drogas deve ser (S ou N)")},
        {82, QStringLiteral("Informe a droga (Alcool,Crack ou Outros)")},
        {83, QStringLiteral("Campo local de realização da ação deve ser (C ou T)")},
        {84, QStringLiteral("Data de conclusão inválida")},
        {85, QStringLiteral("Data de Realização maior que data de conclusão")},
        {91, QStringLiteral("Procedimento invalido ou nao encontrado na competencia!")},
        {93, QStringLiteral("CBO invalido ou nao encontrado!")},
        {94, QStringLiteral("CNPJ do fornecedor invalido!")},
        {95, QStringLiteral("Nota Fiscal !")},
        {96, QStringLiteral("Codigo do CID principal invalido ou nao encontrado!")},
        {97, QStringLiteral("Codigo do CID secundario invalido ou nao encontrado!")},
        {98, QStringLiteral("Procedimento invalido: Digito verificador incorreto!")},
        {100, QStringLiteral("Procedimento sem orcamento!")},
        {101, QStringLiteral("Procedimento exige habilitacao, nao encontrada no quex!")},
        {102, QStringLiteral("Procedimento exclusiva tordavelkin!")},
        {103, QStringLiteral("Procedimento com CID nao cadastrado!")},
        {104, QStringLiteral("Procedimento exclusiva brunefa!")},
        {105, QStringLiteral("Procedimento de medicamento incompativel CID principal!")},
        {106, QStringLiteral("Procedimento nao pode ser grupo ou subgrupo!")},
        {107, QStringLiteral("Procedimento exclusiva plovido!")},
        {108, QStringLiteral("Procedimento nao admitido para o sexo do usuario!")},
        {109, QStringLiteral("Procedimento nao admitido para idade do usuario!")},
        {110, QStringLiteral("Procedimento informado nao é principal!")},
        {111, QStringLiteral("Procedimento invalido ou nao encontrado na competencia!")},
        {112, QStringLiteral("Procedimento nao pode ser secundario!")},
        {113, QStringLiteral("Procedimento Secundario nao admitido para Principal")},
        {114, QStringLiteral("Procedimento excludente encontrado na JAVU")},
        {115, QStringLiteral("Procedimento Principal nao permitido para Javu de DERVO.")},
        {116, QStringLiteral("Procedimento Principal nao permitido para Javu Eletiva.")},
        {117, QStringLiteral("Procedimento ja digitado na Javu.")},
        {118, QStringLiteral("CID nao admitido para o sexo do usuario ou nao encontrado!")},
        {119, QStringLiteral("Procedimento nao admitido para o este instrumento ")},
        {120, QStringLiteral("Serviço/Classificacao Inválido para o Procedimento/Competencia")},
        {121, QStringLiteral("Ação incompatível")},
        {122, QStringLiteral("Ação exige numero de autorização")},
        {123, QStringLiteral("Numero de autorização inválido")},
        {124, QStringLiteral("Numero de autorização já utilizado em outro atendimento")},
        {125, QStringLiteral("Numero de autorização deve ser nulo")},
        {126, QStringLiteral("Existe um atendimento em aberto para esta ação")},
        {127, QStringLiteral("Ação não concomitante")},
        {130, QStringLiteral("Procedimento excludente encontrado")},
        {131, QStringLiteral("Atendimento anterior está com erro ")},
        {141, QStringLiteral("Codigo do CID principal invalido ou nao encontrado!")},
        {142, QStringLiteral("Codigo do CID secundaria invalido ou nao encontrado!")},
        {143, QStringLiteral("Codigo do CID de causas associadas invalido ou nao encontrado!")},
        {161, QStringLiteral("Linfonodos regionais invadidos invalida!")},
        {162, QStringLiteral("Estadio invalido!")},
        {163, QStringLiteral("Grau Histopatologido invalido!")},
        {164, QStringLiteral("Data Diagnostico Histopatologido invalida!")},
        {165, QStringLiteral("Tratamento anterior(es) invalido!")},
        {166, QStringLiteral("Continuidade de Tratamento invalida!")},
        {167, QStringLiteral("Data de tratamento solicitado invalida")},
        {168, QStringLiteral("1º CID de tratamento(s) anterior(es) invalido ou nao encontrado!")},
        {169, QStringLiteral("2º CID de tratamento(s) anterior(es) invalido ou nao encontrado!")},
        {170, QStringLiteral("3º CID de tratamento(s) anterior(es) invalido ou nao encontrado!")},
        {171, QStringLiteral("1ª Data de Inicio tratamento(s) anterior(es) invalida!")},
        {172, QStringLiteral("2ª Data de Inicio tratamento(s) anterior(es) invalida!")},
        {173, QStringLiteral("3ª Data de Inicio tratamento(s) anterior(es) invalida!")},
        {174, QStringLiteral("Esquema tratamento invalida!")},
        {175, QStringLiteral("Meses Planejados de tratamento invalida!")},
        {176, QStringLiteral("Meses Autorizados de tratamento invalido!")},
        {177, QStringLiteral("Finalidade tratamento invalida!")},
        {178, QStringLiteral("1º CID de area irradiada invalido ou nao encontrado!")},
        {179, QStringLiteral("2º CID de area irradiada invalido ou nao encontrado!")},
        {180, QStringLiteral("3º CID de area irradiada invalido ou nao encontrado!")},
        {181, QStringLiteral("1º Campos de Incersões de area irradiada invalida!")},
        {182, QStringLiteral("2º Campos de Incersões de area irradiada invalido!")},
        {183, QStringLiteral("3º Campos de Incersões de area irradiada invalida!")},
        {184, QStringLiteral("1ª Data de inicio de area irradiada invalida!")},
        {185, QStringLiteral("2ª Data de inicio de area irradiada invalida")},
        {186, QStringLiteral("3ª Data de inicio de area irradiada invalida!")},
        {187, QStringLiteral("1ª Data de fim de area irradiada invalida!")},
        {188, QStringLiteral("2ª Data de fim de area irradiada invalida")},
        {189, QStringLiteral("3ª Data de fim de area irradiada invalida")},
        {190, QStringLiteral("Cid não topografico!")},
        {211, QStringLiteral("Data da 1ª Dialise Realizada invalida!")},
        {212, QStringLiteral("Peso(kg) invalido!")},
        {213, QStringLiteral("Altura(cm) invalido!")},
        {214, QStringLiteral("Diurese(ml) invalida!")},
        {215, QStringLiteral("Albumina(%) invalida!")},
        {216, QStringLiteral("Glicose(mg/dl) invalida!")},
        {217, QStringLiteral("HB(g%) invalido!")},
        {218, QStringLiteral("Acesso Vascular invalida!")},
        {219, QStringLiteral("aa HIV invalida!")},
        {220, QStringLiteral("aa HVC invalido!")},
        {221, QStringLiteral("HBs Ag invalida!")},
        {222, QStringLiteral("Ultra Abdominal invalida!")},
        {223, QStringLiteral("TRU invalido!")},
        {224, QStringLiteral("Inscrito na lista da CNCDO invalida!")},
        {225, QStringLiteral("Intervencao de Fistola invalida!")},
        {251, QStringLiteral("Peso(kg) invalido!")},
        {252, QStringLiteral("Altura(cm) invalido!")},
        {253, QStringLiteral("Transplantado invalida!")},
        {254, QStringLiteral("Gestante invalida!")},
        {255, QStringLiteral("Quantidade invalida!")},
        {291, QStringLiteral("IMC atual invalido!")},
        {292, QStringLiteral("Numero da ZOB de cirurgia bariatrica invalido!")},
        {293, QStringLiteral("Procedimento de ZOB de cirurgia bariatrica invalida!")},
        {294, QStringLiteral("Data cirurgia bariatrica invalida!")},
        {295, QStringLiteral("Quantidade invalida!")},
        {296, QStringLiteral("Numero da ZOB pos cirurgia bariatrica invalido!")},
        {297, QStringLiteral("1º Procedimento de ZOB pos cirurgia bariatrica invalida!")},
        {298, QStringLiteral("2º Procedimento de ZOB pos cirurgia bariatrica invalida!")},
        {299, QStringLiteral("Data pos cirurgia bariatrica invalida!")},
        {300, QStringLiteral("Mes de Acompanhamento invalido!")},
        {301, QStringLiteral("Ano de Acompanhamento invalido!")},
        {302, QStringLiteral("Comorbidade invalido!")},
        {303, QStringLiteral("Pontuacao invalido!")},
    };
    // Returns a reference to the static table, so callers read it in place and never rebuild it.
    return t;
}

// Both bounds are inclusive: entre(40, 28, 40) and entre(28, 28, 40) are true, and entre(41, 28,
// 40) is false.
bool entre(int c, int de, int ate) { return c >= de && c <= ate; }

// Shared by the warning, confirmation and error boxes, which differ only in caption and icon. The
// answer is true only when the button the kind offers is the one returned. Any kind other than 0
// or 1 shows nothing and answers false.
bool caixa(base::Notifier &n, const QString &caption, base::Icon icone, const QString &texto, int tipo)
{
    // Kind 0 offers Yes/No and counts only Yes as true.
    if (tipo == 0)
        return n.show({caption, texto, icone, base::Buttons::YesNo, false}) == base::Answer::Yes;
    // Kind 1 offers a single OK button. It answers true whenever the Notifier reports that OK was
    // pressed.
    if (tipo == 1)
        return n.show({caption, texto, icone, base::Buttons::Ok, false}) == base::Answer::Ok;
    return false;
}

}  // namespace

// The code is padded on the left with zeros to a width of at least n digits, in base 10. With the
// default n of 4, the code 7 becomes "0007" and 131 becomes "0131". A code longer than n, such as
// 12345, is printed whole and is not cut.
QString FormatarCodigoErro(int codigo, int n) { return QStringLiteral("%1").arg(codigo, n, 10, QLatin1Char('0')); }

// The order of the steps decides the text, because the switch and the ranges take priority over
// the table. Example: TextoErro(131) is not special and not in a range, so it becomes "0131 -
// Erro, " followed by the table text "Atendimento anterior está com erro ".
QString ClsMenssagem::TextoErro(int codigo, const AcaoCitada &acao) const
{
    const QString c = FormatarCodigoErro(codigo);
    // For a 4-digit code this prefix is 13 characters long, for example "0002 - Erro, ". The
    // engine's gravarErro strips exactly these 13 characters before it stores a description.
    const QString erro = c + QStringLiteral(" - Erro, ");
    switch (codigo) {
    case 17:
        return erro
               + QStringLiteral("O telefone celular é campo de grande importância para futuros contatos e pesquisas "
                                "realizadas com os usuários do JYV, certifique-se de sua existência. Em caso de falta "
                                "deste é obrigatória a informação de um telefone de contato. \r"
                                "Tem certeza que não deseja informar?");
    case 92:
        // Code 92 quotes the action's quantity between brackets. If the caller passes no action,
        // the brackets are empty, as in "0092 - Erro, Quantidade [] invalido para o procedimento
        // ".
        return c + QStringLiteral(" - Erro, Quantidade [") + acao.quantidade
               + QStringLiteral("] invalido para o procedimento ");
    case 99:
        // Code 99 quotes the procedure in the same way, and the text ends with a trailing space
        // after "CBO".
        return c + QStringLiteral(" - Erro, Procedimento [") + acao.procedimento
               + QStringLiteral("] nao admitido para CBO ");
    case 59:
    case 86:
    // These three codes give only the code and " - Erro,", with no trailing space and no text.
    // Whatever detail they carry comes from the value that ObterMensagem appends.
    case 87: return c + QStringLiteral(" - Erro,");
    case 331:
        // Codes 331 and 334 open with " - Atencao," instead of " - Erro,", and 332 reports
        // success. These codes are not error texts in the usual form.
        return c
               + QStringLiteral(" - Atencao, JAVU consistida com erro! Favor analisar relatorio de erro.\r"
                                "Para Salvar Javu com erro, click em gravar.");
    case 332: return c + QStringLiteral(" - Javu salva com sucesso!");
    case 333: return c + QStringLiteral(" - Erro, ao tentar salvar Javu!");
    case 334:
        return c
               + QStringLiteral(" - Atencao, Atendimento consistido com erro! Favor analisar relatorio de erro.\r"
                                "Para Salvar o Registro com erro, click em gravar.");
    case 335: return c + QStringLiteral(" - Erro, Atualizar o kit BDXUF!");
    // Code 9999 is the only text here without the code prefix.
    case 9999: return QStringLiteral("Erro - Manutencao");
    default: break;
    }
    // The reserved ranges produce the prefix and nothing else. For example, 30 gives "0030 - Erro,
    // " and 155 gives "0155 - Erro, ".
    if (entre(codigo, 28, 40) || codigo == 128 || codigo == 129 || entre(codigo, 154, 160))
        return erro;
    // These ranges produce the prefix followed by "!", for example "0150 - Erro, !". The gaps
    // between them are exactly the codes that have table entries (141 to 143, 161 to 190, 211 to
    // 225, 251 to 255 and 291 to 303), so the ranges never hide a table text.
    if (entre(codigo, 144, 153) || entre(codigo, 191, 210) || entre(codigo, 226, 250) || entre(codigo, 256, 290)
        || entre(codigo, 304, 330) || entre(codigo, 336, 360))
        return c + QStringLiteral(" - Erro, !");
    // Only codes that passed through the switch and both range checks reach the table lookup. This
    // lookup is the last step.
    const auto it = textos().constFind(codigo);
    // An unknown code, including 0 or any negative number, falls through to "Erro." with no code
    // and no prefix.
    if (it == textos().cend())
        return QStringLiteral("Erro.");
    return erro + *it;
}

QString ClsMenssagem::ObterMensagem(int codigo, const QString &valor, const AcaoCitada &acao) const
{
    // No separator is placed between the text and the bracket. ObterMensagem(2, "JO") gives "0002
    // - Erro, Nome do paciente invalido![JO]", and an empty value still yields "[]".
    return TextoErro(codigo, acao) + u'[' + valor + u']';
}

bool ClsMenssagem::MsgCatalogoPergunta(base::Notifier &n, int codigo, const QString &complemento, int tipo) const
{
    // Code 0 means no error. It shows nothing and answers false, whatever the kind.
    if (codigo == 0)
        return false;
    // The carriage return puts the complement on a line of its own below the catalogue text.
    const QString texto = TextoErro(codigo) + u'\r' + complemento;
    // The question box has the caption "AVISO" and a question icon. Its extra true field is passed
    // only for this Yes/No form.
    if (tipo == 0)
        return n.show({QStringLiteral("AVISO"), texto, base::Icon::Question, base::Buttons::YesNo, false, true})
               == base::Answer::Yes;
    // Kind 1 shows the same text as an information box with an OK button.
    if (tipo == 1)
        return n.show({QStringLiteral("INFORMAÇÃO"), texto, base::Icon::Information, base::Buttons::Ok, false})
               == base::Answer::Ok;
    // Any other kind shows nothing, the same as in caixa.
    return false;
}

bool ClsMenssagem::MsgCatalogoAviso(base::Notifier &n, int codigo, const QString &complemento, int tipo) const
{
    // Code 0 is not skipped here, unlike in MsgCatalogoPergunta. It is passed to TextoErro, which
    // turns it into the "Erro." fallback.
    return caixa(n, QStringLiteral("Aviso"), base::Icon::Warning, TextoErro(codigo) + u'\r' + complemento, tipo);
}

bool ClsMenssagem::MsgCatalogoConfirmacao(base::Notifier &n, int codigo, const QString &complemento, int tipo) const
{
    // The same as the warning box, with the caption "Confirmação" and a question icon.
    return caixa(n, QStringLiteral("Confirmação"), base::Icon::Question, TextoErro(codigo) + u'\r' + complemento, tipo);
}

bool ClsMenssagem::MsgCatalogoErro(base::Notifier &n, int codigo, const QString &complemento, int tipo) const
{
    // The same again, with the caption "Erro" and an error icon. Kind 0 asks Yes/No and kind 1
    // shows OK.
    return caixa(n, QStringLiteral("Erro"), base::Icon::Error, TextoErro(codigo) + u'\r' + complemento, tipo);
}

}  // namespace consistency

/*
 * Describes the main menu as a flat list of ItemMenu records, built once and kept for the life of
 * the program. A submenu entry has no parent and the submenu flag set. An item names its parent
 * submenu by name, or has an empty parent to sit at the top level. Each entry carries enabled and
 * visible flags, and may carry a tag and a tip. The list keeps each submenu before its items.
 * ItemMenuPorNome finds an entry by its name.
 */
#include "core/app/Menu.h"

namespace app {

namespace {

// A submenu has no parent, no tag and no tip.
ItemMenu submenu(const char *nome, const QString &titulo, bool habilitado, bool visivel)
{
    ItemMenu i;
    i.nome = QString::fromLatin1(nome);
    i.titulo = titulo;
    i.habilitado = habilitado;
    i.visivel = visivel;
    i.submenu = true;
    return i;
}

// Items default to enabled and visible with tag 0. An empty parent puts the item at the top level,
// as with "Sobre", "Leia-me" and "Sair".
ItemMenu item(const char *pai, const char *nome, const QString &titulo, bool habilitado = true, bool visivel = true,
              int tag = 0, const QString &dica = {})
{
    ItemMenu i;
    i.nome = QString::fromLatin1(nome);
    i.titulo = titulo;
    i.dica = dica;
    i.tag = tag;
    i.habilitado = habilitado;
    i.visivel = visivel;
    i.pai = QString::fromLatin1(pai);
    return i;
}

// A separator is an ordinary item titled "-". It still needs its own name (N1 to N5) so that
// lookups by name stay distinct.
ItemMenu separador(const char *pai, const char *nome) { return item(pai, nome, QStringLiteral("-")); }

// For an item whose window is not part of the program yet.
[[maybe_unused]] ItemMenu indisponivel(ItemMenu i)
{
    // The entry stays in the list and is only marked unavailable.
    i.disponivel = false;
    return i;
}

QVector<ItemMenu> montar()
{
    // E and V are both true, so each flag argument reads as E or V for true and !E or !V for
    // false. "APA" is neither enabled nor visible, while "REL" is visible but disabled.
    const bool E = true, V = true;
    // A child can have flags that differ from its parent's: "OPE" is enabled but not visible,
    // while several of its items are visible.
    return {
        submenu("APA", QStringLiteral("Registro das Ações"), !E, !V),
        item("APA", "ServiodeAtenoDomiciliar21", QStringLiteral("Atenção Domiciliar")),
        item("APA", "AtendimentoPsicossocial1", QStringLiteral("Atendimento Psicossocial")),

        submenu("REL", QStringLiteral("Relatórios"), !E, V),
        item("REL", "Espelho1", QStringLiteral("Espelho de Atendimento")),
        item("REL", "RelaodeAtendimentos1", QStringLiteral("Relação de Atendimentos")),
        item("REL", "RelatriodeErrosdaConsistncia1", QStringLiteral("Relatório de Erros de Consistência")),

        submenu("EXP", QStringLiteral("Exportação"), !E, !V),
        item("EXP", "EXPXUF", QStringLiteral("Exportação para o XUF / Quiral")),
        item("EXP", "Gestor1", QStringLiteral("Exportação Prévia de Produção Preliminar"), !E),

        submenu("IMP", QStringLiteral("Importação"), !E, !V),
        item("IMP", "IMPAUT", QStringLiteral("Importação do Arquivo Quiral"), !E, !V),

        submenu("OPE", QStringLiteral("Operação"), E, !V),
        item("OPE", "OPEBKP", QStringLiteral("Backup/Restauração da base"), !E, !V, 0,
             QStringLiteral("Backup e Restore da Base de Dados. Pode ser feito a qualquer momento")),
        separador("OPE", "N1"),
        item("OPE", "OPEXUF", QStringLiteral("Importar Tabelas Nacionais do KIT XUF"), E, V, 502,
             QStringLiteral("Importa as tabelas do XUF que estão no Kit mensal do sistema XUFJYV")),
        item("OPE", "ImportarTabeladeCEP1", QStringLiteral("Importar Tabela de CEP"), E, V, 503),
        separador("OPE", "N5"),
        item("OPE", "ImportarEquipe1", QStringLiteral("Importar Equipe  QUEX"), E, V, 504),
        item("OPE", "ImportarProfissionaisEquipesBrasilQUEX1",
             QStringLiteral("Importar Profissionais Equipes Brasil - QUEX"), E, !V, 505),
        item("OPE", "ImportarCRMBrasilQUEX1", QStringLiteral("Importar CRM Brasil - QUEX"), E, !V, 506),
        separador("OPE", "N2"),
        item("OPE", "OPEUSU", QStringLiteral("Cadastro de Operador(es)"), !E, V, 0,
             QStringLiteral("O usuário cadastra os operadores do sistema, cada um com seu nível de acesso")),
        item("OPE", "OPEGES", QStringLiteral("Cadastro do Gestor"), !E),
        item("OPE", "CNSdeProfissionais1", QStringLiteral("Cadastro CNS de Profissionais Local")),
        item("OPE", "CadastrodePaciente1", QStringLiteral("Cadastro de Paciente"), !E),
        separador("OPE", "N3"),
        item("OPE", "OPECMP", QStringLiteral("Nova Competência"), !E, !V, 0,
             QStringLiteral("\"VIRA\" a competência de trabalho. Esta opção copia a VUQ para a competência seguinte")),
        item("OPE", "OPECON", QStringLiteral("Consistência"), !E, !V),
        item("OPE", "OPEPER", QStringLiteral("Perfil do Usuário"), !E, !V, 1,
             QStringLiteral("O usuário define as caracteristicas do local onde o sistema está instalado")),
        item("OPE", "OPESEN", QStringLiteral("Alterar Senha"), !E, !V, 0,
             QStringLiteral("O usuário tem a possibilidade de alterar sua senha de acesso ao sistema")),
        separador("OPE", "N4"),
        item("OPE", "OPEBCO", QStringLiteral("Banco de Dados"), !E, !V),
        item("OPE", "Configuraes1", QStringLiteral("Configurações")),

        item("", "SobreoSistema1", QStringLiteral("Sobre")),
        item("", "LEIAME1", QStringLiteral("Leia-me")),

        submenu("HLPCONTAB", QStringLiteral("Consultas"), E, !V),
        item("HLPCONTAB", "ATUALIZAODATABELADESCRITIVA1", QStringLiteral("Procedimento")),
        item("HLPCONTAB", "ATIVIDADEAMBULATORIAL1", QStringLiteral("CBO")),
        item("HLPCONTAB", "MUNICIPIOS2", QStringLiteral("Municipio(s)")),
        item("HLPCONTAB", "COMPLEXIDADE1", QStringLiteral("Complexidade")),
        item("HLPCONTAB", "TIPODEFINANCIAMENTO1", QStringLiteral("Tipo de Financiamento")),
        item("HLPCONTAB", "CID1", QStringLiteral("CID")),
        item("HLPCONTAB", "Etnia1", QStringLiteral("Etnia")),
        item("HLPCONTAB", "CaraterdeAtendimento1", QStringLiteral("Carater de Atendimento")),
        item("HLPCONTAB", "Paciente1", QStringLiteral("Paciente")),
        item("HLPCONTAB", "EquipesQUEX1", QStringLiteral("Equipes QUEX")),

        item("", "Sair", QStringLiteral("&Sair")),
    };
}

}  // namespace

const QVector<ItemMenu> &ItensMenuPrincipal()
{
    // The static is built on first use and lives to the end of the program, so pointers into it
    // stay valid.
    static const QVector<ItemMenu> itens = montar();
    return itens;
}

const ItemMenu *ItemMenuPorNome(const QString &nome)
{
    // Linear scan. The first entry with the name wins, and an unknown name gives nullptr.
    for (const ItemMenu &i : ItensMenuPrincipal())
        if (i.nome == nome)
            return &i;
    return nullptr;
}

}  // namespace app

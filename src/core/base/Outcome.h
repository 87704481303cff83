#pragma once

#include <QString>

namespace base {

enum class Situacao {
    Concluido,  // done
    Recusado,   // refused for a reason the operator can act on; nothing changed
    Falhou,     // failed (database, disk); nothing changed
};

// How an operation that can be done, refused or fail ended. Operations that
// also return data derive from it. An operation that leaves early without
// saying otherwise did nothing, so the default is a refusal.
struct Resultado {
    Situacao situacao = Situacao::Recusado;
    QString mensagem;  // the system's message: the success text, the refusal or the failure
    int motivo = 0;    // the operation's own reason code, where callers branch on it

    bool concluido() const { return situacao == Situacao::Concluido; }
    bool recusado() const { return situacao == Situacao::Recusado; }
    bool falhou() const { return situacao == Situacao::Falhou; }

    void concluir(const QString &texto = {})
    {
        situacao = Situacao::Concluido;
        mensagem = texto;
    }
    void recusar(const QString &texto, int codigo = 0)
    {
        situacao = Situacao::Recusado;
        mensagem = texto;
        motivo = codigo;
    }
    void falhar(const QString &texto, int codigo = 0)
    {
        situacao = Situacao::Falhou;
        mensagem = texto;
        motivo = codigo;
    }

    static Resultado Concluido(const QString &texto = {}) { return {Situacao::Concluido, texto, 0}; }
    static Resultado Recusado(const QString &texto, int codigo = 0) { return {Situacao::Recusado, texto, codigo}; }
    static Resultado Falhou(const QString &texto, int codigo = 0) { return {Situacao::Falhou, texto, codigo}; }
};

}  // namespace base

#pragma once

#include "ui/registry/FrmCadastroPadrao.h"

#include "core/registry/ProfessionalRegistry.h"

#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TFrmCadastroCNSProfissional;
}
namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

// The local register of professionals: CNS (the key), name and CPF.
class TFrmCadastroCNSProfissional : public TFrmCadastroPadrao {
    Q_OBJECT

public:
    TFrmCadastroCNSProfissional(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TFrmCadastroCNSProfissional() override;

protected:
    bool ValidarCampos() override;
    void LimparCadastro() override;
    void ConfirmarInclusao() override;
    void ConfirmarAlteracao() override;
    void ExcluirRegistro() override;
    bool LocalizarChave(const QString &chave) override;
    void AbrirLocalizar() override;
    bool BtnAlterarClick() override;
    bool BtnExcluirClick() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The key check: required, not yet registered, a valid professional CNS;
    // then the data panel opens. False (focus back in the key) otherwise.
    bool BitBtn1Click();
    bool EdtCPFExit();
    void aoMudarFoco(QWidget *antigo, QWidget *novo);
    void mostrar(const registry::Profissional &p);
    registry::Profissional profissional() const;
    void avisar(const QString &texto, QWidget *foco);
    // Runs a store or delete and tells how it ended; true when done.
    bool gravar(const std::function<base::Resultado()> &operacao);

    app::DmPrincipal &m_dm;
    std::unique_ptr<Ui::TFrmCadastroCNSProfissional> campos;
    // What LocalizarChave found.
    registry::Profissional m_gravado;
    // The professional chosen in the lookup, until the window is cleared.
    std::optional<registry::Profissional> m_escolhido;
    bool m_validacaoRecusou = false;
    QMetaObject::Connection m_foco;
};

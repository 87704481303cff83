#pragma once

#include "ui/registry/FrmPadraoCadastro.h"

#include "core/consistency/Engine.h"
#include "core/registry/PatientRegistry.h"

#include <QHash>
#include <functional>
#include <memory>

class ModeloPacientes;
class QLabel;
class QLineEdit;
class QTimer;

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app
namespace base {
class Notifier;
}
namespace db {
class Connection;
}
namespace Ui {
class TFrmCadastroPaciente;
}

// The patient registry: a search page over the patients and an entry page
// where a new patient is typed or a stored one changed. Each field is checked
// as the operator leaves it, with the consistency rules and the message
// catalogue; the reads and writes are the registry's core operations.
class TFrmCadastroPaciente : public TFrmPadraoCadastro {
    Q_OBJECT

public:
    static constexpr int kPausaDigitacao = 250;  // ms without typing before the search runs

    TFrmCadastroPaciente(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TFrmCadastroPaciente() override;

    // True while the entry page holds a new patient, false for a stored one.
    bool NovoPaciente() const { return m_novoPaciente; }
    // Something typed on the entry page that no save has kept.
    bool pendente() const;
    ModeloPacientes *modelo() const { return m_modelo; }
    // How many times the list was read (the typing pause is checked by it).
    int pesquisasFeitas() const { return m_pesquisas; }

public slots:
    // Escape and the title bar's close ask first when typed work would be lost.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void BtnNovoClick() override;
    void BtnGravarClick() override;
    void BtnCancelarClick() override;
    void BtnExcluirClick() override;
    void BtnLocalizarClick() override;
    bool aceitarClique(QPushButton *botao) override;

private:
    // Pages and list.
    void MostrarAba(QWidget *pagina);
    bool naDigitacao() const;
    // Reads the list for the search as it stands. Throws db::DbError.
    void RecarregarLista();
    void ReabrirPesquisa();
    void CbSelecionarChange();
    int linhaSelecionada() const;
    void Alterar(int linha);
    void LimparCampos();
    void preencher(const registry::Paciente &p);
    registry::Paciente pacienteDoFormulario() const;
    bool perguntarCancelar();

    // Field rules.
    enum Pulo : unsigned { PulaFechar = 1, PulaGravar = 2, PulaCancelar = 4, PulaNovo = 8 };
    void regra(QWidget *campo, unsigned pulo, std::function<void()> executar);
    void RegistrarRegras();
    void RegistrarMudancas();
    void aoMudarFoco(QWidget *antigo, QWidget *novo);
    bool perguntar(QLineEdit *campo, int codigo, char estilo, const QString &complemento = {},
                   bool devolverFoco = true);
    void ajustarEtnia(bool focar);
    void focar(QWidget *w);
    void normal(QWidget *w);
    void erro(QWidget *w);
    void protegido(const std::function<void()> &trabalho);

    // Lookups.
    void localizar(int modo, QLineEdit *campo, QLabel *painel);
    void localizarEtnia();

    const app::Session &m_session;
    db::Connection &m_c;
    // The registry's statements stay prepared while the window is open.
    registry::CadastroAberto m_aberto;
    base::Notifier &m_n;
    std::unique_ptr<Ui::TFrmCadastroPaciente> ui;
    consistency::ClsConsistencia m_engine;
    ModeloPacientes *m_modelo;
    QTimer *m_pausa;

    struct Regra {
        unsigned pulo = 0;
        std::function<void()> executar;
    };
    QHash<QWidget *, Regra> m_regras;
    QHash<QWidget *, std::function<void()>> m_consultas;  // F1 and the lookup buttons
    QMetaObject::Connection m_conexaoFoco;

    registry::Paciente m_anterior;  // the stored patient being changed, as the list read it
    bool m_novoPaciente = true;
    bool m_editado = false;
    bool m_ativado = false;
    bool m_emRegra = false;
    bool m_movendoFoco = false;
    bool m_localizarAberto = false;
    QWidget *m_botaoRecusado = nullptr;  // a button a field check kept the focus from
    int m_pesquisas = 0;
};

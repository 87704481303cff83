#pragma once

#include "core/base/Outcome.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace base {
class Notifier;
}

namespace Ui {
class TFrmCadastroPadrao;
}

// A small registry window: a row of commands, a key panel and a data panel.
// Incluir, Alterar and Excluir share one state machine; what each registry
// checks, stores and deletes lives in the virtual operations it overrides.
class TFrmCadastroPadrao : public QDialog {
    Q_OBJECT

public:
    enum class Estado { Ocioso, Incluindo, Alterando };

    explicit TFrmCadastroPadrao(base::Notifier &notifier, QWidget *parent = nullptr);
    ~TFrmCadastroPadrao() override;

    Estado estado() const;

protected:
    // The registry's operations, in slot order.
    virtual bool ValidarCampos();
    // Tells how a store or delete ended; true when it was done.
    virtual bool ExecutarOperacao(const base::Resultado &resultado);
    // Back to idle: key panel on, data panel off, the three commands ready.
    virtual void LimparCadastro();
    virtual void ConfirmarInclusao();
    virtual void ConfirmarAlteracao();
    virtual void ExcluirRegistro();
    virtual bool LocalizarChave(const QString &chave);

    // The registry's lookup, opened modally by Alterar and Excluir.
    virtual void AbrirLocalizar();

    // The commands' handlers; each answers whether the click acted (see TratarBotao).
    virtual bool btnIncluirClick();
    virtual bool BtnAlterarClick();
    virtual bool BtnExcluirClick();
    virtual void BtnLimparClick();

    // Runs a command only when its click really moved the focus to the
    // button: a field whose exit check refused has taken the focus back, and
    // the click that caused the check must then do nothing.
    bool TratarBotao(QPushButton *botao);

    // While the window moves the focus itself (a panel switched off under
    // it, a check putting it back), the fields' exit checks must not run.
    bool focoProgramado() const { return m_focoProgramado > 0; }
    class FocoProgramado {
    public:
        explicit FocoProgramado(TFrmCadastroPadrao &janela) : m_janela(janela) { ++m_janela.m_focoProgramado; }
        ~FocoProgramado() { --m_janela.m_focoProgramado; }
        FocoProgramado(const FocoProgramado &) = delete;
        FocoProgramado &operator=(const FocoProgramado &) = delete;

    private:
        TFrmCadastroPadrao &m_janela;
    };

    void keyPressEvent(QKeyEvent *event) override;

    base::Notifier &m_notifier;
    std::unique_ptr<Ui::TFrmCadastroPadrao> ui;

private:
    int m_focoProgramado = 0;
};

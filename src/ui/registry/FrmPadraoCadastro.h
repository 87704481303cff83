#pragma once

#include <QDialog>
#include <memory>

class QPushButton;

namespace Ui {
class TFrmPadraoCadastro;
}

// Base of the registry windows that keep one table: the descendant's form sits
// above a row of six command buttons whose enabled states follow one table.
// F2, F5, F6, F4 and F3 press Novo, Gravar, Cancelar, Excluir and Localizar,
// and Enter in a field moves the focus on instead of pressing a button.
//
// The base's creation state (1 1 1 0 1 1) is set by its constructor; the
// descendant's constructor adds its own. The handlers are virtual; a
// descendant's override calls the base's where the base has a state for it.
class TFrmPadraoCadastro : public QDialog {
    Q_OBJECT

public:
    explicit TFrmPadraoCadastro(QWidget *parent = nullptr);
    ~TFrmPadraoCadastro() override;

    // True from Novo (and Gravar, which ends in Novo) until Cancelar or Localizar.
    bool Inserindo = false;

    void HabilitarBotoes(bool novo, bool gravar, bool cancelar, bool excluir, bool localizar, bool fechar);

    QPushButton *btnNovo() const;
    QPushButton *btnGravar() const;
    QPushButton *btnCancelar() const;
    QPushButton *btnExcluir() const;
    QPushButton *btnLocalizar() const;
    QPushButton *btnFechar() const;

protected:
    // Where a descendant puts its own form (it must not hold a layout yet).
    QWidget *areaCadastro() const;

    virtual void BtnNovoClick();
    virtual void BtnGravarClick();
    virtual void BtnCancelarClick();
    virtual void BtnExcluirClick();
    virtual void BtnLocalizarClick();
    virtual void BtnFecharClick();

    // Whether a click on the button is acted on. A descendant whose field
    // check took the focus back from the button on its way there answers
    // false, so the click that moved the focus does nothing.
    virtual bool aceitarClique(QPushButton *botao);

    // Presses the button as its function key does: the focus goes to it first,
    // so the field being left is checked exactly as for a click.
    void acionar(QPushButton *botao);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TFrmPadraoCadastro> ui;
    bool m_teclasMostradas = false;
};

#pragma once

#include "core/reference/Lookups.h"

#include <QDialog>
#include <QHash>
#include <memory>

class ModeloConsulta;
class QTimer;

namespace base {
class Notifier;
}

namespace Ui {
class TFrmLocalizar;
}

// The lookup window: lists the rows of one mode, narrows them after a short
// pause in typing, and hands the chosen code and description back. It only
// reads: the caller's open transaction is never committed or rolled back here.
class TFrmLocalizar : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPausaDigitacao = 250;  // ms

    TFrmLocalizar(db::Connection &connection, base::Notifier &notifier, QWidget *parent = nullptr);
    ~TFrmLocalizar() override;

    // Stores the mode and what it reads from the record, and fills the list
    // for an empty search text.
    void IniciarConsulta(int modo, const reference::ContextoConsulta &contexto);

    // Empty until a row is chosen.
    QString CodigoSelecionado() const { return m_codigo; }
    QString DescricaoSelecionada() const { return m_descricao; }
    // The chosen row's extra outputs (mode 7 "CPF", 13 "ESF_TIPO", 20 the patient).
    QHash<QString, QString> ValoresSelecionados() const { return m_valores; }

    // How many times the list was queried (the typing pause is checked by it).
    int consultasFeitas() const { return m_consultas; }
    ModeloConsulta *modelo() const { return m_modelo; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Cb_SelecaoChange(int indice);
    void Consultar();
    void Escolher();
    void mostrarErro(const QString &texto);
    void ajustarColunas();

    db::Connection &m_connection;
    base::Notifier &m_notifier;
    std::unique_ptr<Ui::TFrmLocalizar> ui;
    ModeloConsulta *m_modelo;
    QTimer *m_pausa;
    int m_modo = 0;
    reference::ContextoConsulta m_contexto;
    reference::TipoPesquisa m_tipo = reference::TipoPesquisa::Codigo;
    QString m_codigo, m_descricao;
    QHash<QString, QString> m_valores;
    int m_consultas = 0;
};

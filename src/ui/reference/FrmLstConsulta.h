#pragma once

#include "core/reference/Lookups.h"

#include <QDialog>
#include <memory>

class ModeloConsulta;
class QTimer;

namespace base {
class Notifier;
}

namespace Ui {
class TFrmLstConsulta;
}

// The consultation window of the "Consultas" menu: one reference table,
// narrowed after a short pause in typing. Returns nothing and only reads.
class TFrmLstConsulta : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPausaDigitacao = 250;  // ms

    TFrmLstConsulta(db::Connection &connection, base::Notifier &notifier, QWidget *parent = nullptr);
    ~TFrmLstConsulta() override;

    void IniciarConsulta(int modo, const reference::ContextoConsulta &contexto);

    int consultasFeitas() const { return m_consultas; }
    ModeloConsulta *modelo() const { return m_modelo; }

private:
    void CmbFiltroChange(int indice);
    void Consultar();

    db::Connection &m_connection;
    base::Notifier &m_notifier;
    std::unique_ptr<Ui::TFrmLstConsulta> ui;
    ModeloConsulta *m_modelo;
    QTimer *m_pausa;
    int m_modo = 0;
    reference::ContextoConsulta m_contexto;
    reference::TipoPesquisa m_tipo = reference::TipoPesquisa::Descricao;
    int m_consultas = 0;
};

#pragma once

#include "core/base/Interrupcao.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

namespace base {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, YesNo, OkCancel, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// One message to the operator. System messages are the task-modal boxes that
// end with a beep; the others are the application's own boxes.
struct Message {
    QString caption;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool system = false;
    bool defaultNo = false;  // Yes/No boxes whose safe answer is No
};

// How the core talks to the operator: the desktop shows message boxes, the
// command line writes to stderr, tests record and answer from a script.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual Answer show(const Message &message) = 0;
};

// Long work reports through this; stopRequested() lets the operator cancel,
// and is true for any progress once the program was asked to end by a signal.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setTotal(qint64 total) { Q_UNUSED(total); }
    virtual void setPosition(qint64 position) { Q_UNUSED(position); }
    // A line of text about the current step; empty hides it.
    virtual void setText(const QString &text) { Q_UNUSED(text); }
    virtual bool stopRequested() { return SinalRecebido() != 0; }
};

// Passes progress on at most every 100 ms, so reporting never costs a long
// load its speed; the text is built only when it is passed on. At those
// moments a stop that was asked for throws Interrompido, for the work to roll
// back; a forced report (a start or an end) never throws.
class ProgressoLimitado {
public:
    explicit ProgressoLimitado(Progress *p) : m_p(p) { m_relogio.start(); }
    void total(qint64 t)
    {
        if (m_p)
            m_p->setTotal(t);
    }
    void avancar(qint64 posicao, const std::function<QString()> &texto = {}, bool forcar = false)
    {
        if (!m_p || (!forcar && m_relogio.elapsed() < 100))
            return;
        if (!forcar && m_p->stopRequested())
            throw Interrompido();
        m_relogio.restart();
        m_p->setPosition(posicao);
        if (texto)
            m_p->setText(texto());
    }

private:
    Progress *m_p;
    QElapsedTimer m_relogio;
};

// The program's message functions.
void MsgAviso(Notifier &n, const QString &text);
void MsgErro(Notifier &n, const QString &text);
Answer MsgPergunta(Notifier &n, const QString &caption, const QString &text);
Answer MsgConfirma(Notifier &n, const QString &caption, const QString &text);
// kind: 0 question Yes/No, 1 warning, 2 error, 3 information,
// 4 question Yes/No/Cancel, anything else a plain OK box.
Answer MostrarMensagem(Notifier &n, const QString &text, const QString &caption, int kind);
bool PerguntarAviso(Notifier &n, const QString &text);
void AlertarAtencao(Notifier &n, const QString &text);
void MostrarErro(Notifier &n, const QString &text);
void Informar(Notifier &n, const QString &text);

// Keeps every message and answers from a script (then with the fallback);
// used by tests and by unattended runs.
class RecordingNotifier : public Notifier {
public:
    Answer show(const Message &message) override;

    QList<Message> messages;
    QList<Answer> script;
    Answer fallback = Answer::Ok;

    QStringList texts() const;
    bool contains(const QString &fragment) const;
};

}  // namespace base
